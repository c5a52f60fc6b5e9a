// The receive path without sockets: RC4 decipher -> ring buffer -> whole messages -> frame head ->
// msgpack -> room packets, over a realistic mix of room traffic.
//   build/bin/link_bench

#include "link/tcp_client.h"
#include "link/web_link.h"
#include "netpacket/packet_base.h"
#include "room_traffic.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Counts the packets the link hands over and deletes each one, so every packet it receives is
// freed here; connection changes are ignored.
class CountingCallback : public talk::net::ILinkCallback {
public:
    void OnConnectChange(int) override {}
    void OnPacket(int, int, netpacket::PacketBase* packet) override {
        ++packets;
        delete packet;
    }
    long packets = 0;
};

// Built once, on the first call, and shared by both benchmarks, so making the traffic is never
// part of a timed iteration and every run sees the same bytes.
const RoomTraffic& traffic() {
    static const RoomTraffic t = MakeRoomTraffic(5000, 20261215);
    return t;
}

void setCounters(benchmark::State& state, long frames, std::size_t bytes) {
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // kIsRate divides frames × 1e-9 by the elapsed seconds and kInvert turns that over, giving
    // nanoseconds per frame: 1,000,000 frames in 0.5 s gives 0.002, inverted to 500 ns.
    state.counters["ns/frame"] = benchmark::Counter(
        double(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Delivers messages as the link thread does.
long deliver(CTcpClient& client, talk::net::WebLink& link, std::vector<char>& area) {
    long frames = 0;
    for (;;) {
        // peek gives the size of the next whole message. On zero, the loop goes on only when
        // dropEmptyMessage reports it dropped one. Otherwise, as on a negative value, nothing more
        // is ready in this chunk.
        const int n = client.peek();
        if (n == 0) {
            if (client.dropEmptyMessage()) continue;
            return frames;
        }
        if (n < 0) return frames;
        // A message that fits the reusable area is read into it. A larger one gets a buffer of
        // exactly n bytes, freed once OnRecv returns.
        if (static_cast<std::size_t>(n) <= area.size()) {
            link.OnRecv(area.data(), client.recv(area.data(), area.size()));
        } else {
            std::unique_ptr<char[]> large(new char[static_cast<std::size_t>(n)]);
            link.OnRecv(large.get(), client.recv(large.get(), static_cast<std::size_t>(n)));
        }
        ++frames;
    }
}

void BM_ReceivePath(benchmark::State& state) {
    const RoomTraffic& t = traffic();
    CountingCallback callback;
    talk::net::WebLink link(&callback, false);
    std::vector<char> area(65536);
    long frames = 0;
    for (auto _ : state) {
        // Each iteration uses a fresh client keyed from the start, so the same wire bytes are
        // deciphered in the same way every time.
        CTcpClient client;
        client.setKeys(t.key.data(), t.key.size());
        // Chunks as a socket hands them over, delivering after each like the link's tick.
        for (std::size_t at = 0; at < t.wire.size(); at += 65536) {
            client.acceptReceived(t.wire.data() + at,
                                  std::min<std::size_t>(65536, t.wire.size() - at));
            frames += deliver(client, link, area);
        }
    }
    // Every iteration must hand over exactly t.frames messages; any shortfall marks the whole
    // benchmark as failed.
    if (frames != long(state.iterations()) * t.frames) state.SkipWithError("frames lost");
    setCounters(state, frames, t.wire.size() * state.iterations());
    // Uses max with 1 so the ratio is zero, not a division by zero, when no frame came through.
    state.counters["packets/frame"] =
        benchmark::Counter(double(callback.packets) / double(std::max(frames, 1L)));
}
BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond);

// The cipher and ring buffer alone, for comparison.
void BM_DecipherAndQueue(benchmark::State& state) {
    const RoomTraffic& t = traffic();
    std::vector<char> area(1 << 20);
    for (auto _ : state) {
        CTcpClient client;
        client.setKeys(t.key.data(), t.key.size());
        for (std::size_t at = 0; at < t.wire.size(); at += 65536) {
            client.acceptReceived(t.wire.data() + at,
                                  std::min<std::size_t>(65536, t.wire.size() - at));
            while (client.peek() > 0) client.recv(area.data(), area.size());
        }
    }
    // This loop counts nothing, so the expected frame count stands in for the counted one.
    setCounters(state, long(state.iterations()) * t.frames, t.wire.size() * state.iterations());
}
BENCHMARK(BM_DecipherAndQueue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The link writes a console line for every frame it drops; those go to /dev/null so that the
    // table stays readable on standard output.
    std::fflush(stdout);
    // Keeps a duplicate of standard output for the table, then points descriptor 1 at /dev/null.
    const int table = ::dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::close(devNull);
    __gnu_cxx::stdio_filebuf<char> tableBuffer(table, std::ios::out);
    std::ostream out(&tableBuffer);
    // Writes the saved descriptor through an ostream, flushing after every write so each table
    // line appears at once.
    out << std::unitbuf;
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
