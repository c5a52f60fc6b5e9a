#include "link/tcp_link_base.h"

#include "log/console_trace.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace talk {
namespace net {

namespace {
int identity(const void* link) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(link)); }
}  // namespace

TcpLinkBase::TcpLinkBase(ILinkCallback* callback)
    : m_callback(callback), m_client(new CTcpClient), m_receiveArea(kReceiveAreaSize) {}

TcpLinkBase::~TcpLinkBase() {
    StopThread();
    m_client.reset();
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        m_commands.clear();
    }
    ConsoleTrace("[net] del net %d", identity(this));
}

void TcpLinkBase::StartThread() {
    if (!m_worker.start("qx-link", [this] { threadBody(); })) return;
    ConsoleTrace("[net] new net %d", identity(this));
}

void TcpLinkBase::Shutdown() {
    StopThread();
    // A thread that did not stop in time still owns the client.
    if (!m_detached && m_client) m_client->close();
}

void TcpLinkBase::StopThread() {
    if (!m_worker.running()) return;
    ConsoleTrace("[net] tcp thread destroy");
    const bool joined = m_worker.stop(std::chrono::milliseconds(kStopWaitMs));
    ConsoleTrace("[net] tcp thread destroy finish");
    if (!joined) {
        // Never killed: a thread stuck in a handler finishes on its own time.
        ConsoleTrace("[net] net thread stop timeout %d", identity(this));
        m_detached = true;
    }
}

/// Runs on the link thread.
void TcpLinkBase::threadBody() {
    ConsoleTrace("[net] net thread run %d", static_cast<int>(::syscall(SYS_gettid)));
    auto deadline = std::chrono::steady_clock::now();
    while (!m_worker.stopRequested()) {
        Tick();
        // The periodic 10 ms wake-up: the next deadline follows the last one, not the work.
        deadline += std::chrono::milliseconds(kTickMs);
        const auto now = std::chrono::steady_clock::now();
        if (deadline < now) deadline = now;
        m_worker.waitUntil(deadline);
    }
    ConsoleTrace("[net] net thread stop");
}

bool TcpLinkBase::Connect(ConnectParam* param) {
    ConsoleTrace("[net] Connect");
    std::unique_ptr<ConnectParam> owned(param);
    if (!param) return false;
    auto command = std::make_unique<Command>();
    command->type = Command::kConnect;
    command->param = std::move(owned);
    std::lock_guard<std::mutex> lock(m_commandMutex);
    m_commands.push_back(std::move(command));
    return true;
}

void TcpLinkBase::Disconnect() {
    ConsoleTrace("[net] Disconnect");
    if (!m_client) return;
    auto command = std::make_unique<Command>();
    command->type = Command::kDisconnect;
    std::lock_guard<std::mutex> lock(m_commandMutex);
    m_commands.push_back(std::move(command));
}

void TcpLinkBase::Reset() {
    ConsoleTrace("[net] Reset");
    m_ticks = 0;
    if (m_client && m_client->state() != CTcpClient::kClosed) m_client->close();
    m_needRejoin = false;
}

void TcpLinkBase::Tick() {
    runCommands();
    poll();
    OnTimer();
}

void TcpLinkBase::runCommands() {
    for (;;) {
        std::unique_ptr<Command> command;
        {
            std::lock_guard<std::mutex> lock(m_commandMutex);
            if (m_commands.empty()) return;
            command = std::move(m_commands.front());
            m_commands.pop_front();
        }
        if (command->type == Command::kConnect) {
            HandleConnectCommand(*command);
        } else if (command->type == Command::kDisconnect) {
            Reset();
            ConsoleTrace("[net] Do Disconnect");
        }
    }
}

void TcpLinkBase::poll() {
    if (!m_client) return;
    // The state before the step: every change is reported on the tick after the one that made it.
    const int before = m_client->state();
    m_client->process();
    const int reported = m_linkState;
    if (before == CTcpClient::kClosed) {
        m_linkState = CTcpClient::kClosed;
        if (reported == CTcpClient::kConnected) {
            OnDisconnect(0);
        } else if (reported == CTcpClient::kConnecting) {
            OnConnect(false);
        }
    } else if (before == CTcpClient::kConnecting) {
        m_linkState = CTcpClient::kConnecting;
        if (reported == CTcpClient::kConnected) OnDisconnect(1);
    } else if (before == CTcpClient::kConnected && reported != CTcpClient::kConnected) {
        m_linkState = CTcpClient::kConnected;
        OnConnect(true);
    }
    deliverMessages();
}

void TcpLinkBase::deliverMessages() {
    for (;;) {
        const int length = m_client->peek();
        if (length == 0) {
            // A message without payload cannot hold a frame head; drop it so that it does not
            // hold back the messages behind it.
            if (m_client->dropEmptyMessage()) continue;
            return;
        }
        if (length < 0) {
            // An invalid prefix can never be followed; recv closes the connection and the next
            // poll reports it, instead of leaving the link to buffer forever behind it.
            m_client->recv(nullptr, 0);
            return;
        }
        if (static_cast<std::size_t>(length) <= m_receiveArea.size()) {
            const int got = m_client->recv(m_receiveArea.data(), m_receiveArea.size());
            if (got <= 0) return;
            OnRecv(m_receiveArea.data(), got);
            continue;
        }
        std::unique_ptr<char[]> large(new (std::nothrow) char[static_cast<std::size_t>(length)]);
        if (!large) {
            m_client->close();
            return;
        }
        const int got = m_client->recv(large.get(), static_cast<std::size_t>(length));
        if (got <= 0) return;
        OnRecv(large.get(), got);
    }
}

}  // namespace net
}  // namespace talk
