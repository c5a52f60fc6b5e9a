// The chat socket notices a silently vanished server: keep-alive probes and a bound on
// unacknowledged data are on for every socket the client opens, including after a reconnect.

#include "fake_chat_server.h"
#include "link/tcp_client.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int intOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, level, name, &value, &length) != 0) return -1;
    return value;
}

// This process's socket whose peer is 127.0.0.1:port; -1 when there is none.
int socketToPort(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) return fd;
    }
    return -1;
}

}  // namespace

class TestKeepAlive : public QObject {
    Q_OBJECT

private slots:
    void everyConnectionCarriesTheOptions() {
        LoopbackListener listener;
        CTcpClient client;
        for (int round = 0; round < 2; ++round) {  // the second round is a reconnect
            client.connect("127.0.0.1", listener.port());
            const int accepted = listener.accept(5000);
            QVERIFY(accepted >= 0);
            QTRY_VERIFY_WITH_TIMEOUT((client.process(), client.state() == CTcpClient::kConnected),
                                     5000);
            const int fd = socketToPort(listener.port());
            QVERIFY(fd >= 0);
            QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
            QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), kKeepAliveIdleSeconds);
            QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), kKeepAliveIntervalSeconds);
            QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), kKeepAliveProbes);
            QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT),
                     static_cast<int>(kUnacknowledgedTimeoutMs));
            ::close(accepted);
        }
    }
};

QTEST_GUILESS_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
