// The telnet byte layer and its replies, one read at a time. Each iteration
// first copies the read into the exchange buffer, as the receive does;
// CopyRead alone is that copy, the floor of the others.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "telnet/responder.h"
#include "workload.h"

namespace {
constexpr std::size_t kStreamSize = 4 << 20;

/// Feeds `stream` through the responder in reads of `read_size`, wrapping
/// around, so every read starts where the last one ended.
void feed_reads(benchmark::State& state, const std::string& stream, std::size_t read_size,
                bool respond) {
    ReplySocket socket;
    NullLog log;
    Connection connection;
    connection.socket = socket.ours;
    std::vector<char> buffer(kExchangeBufferSize);
    std::size_t from = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::size_t n = std::min(read_size, stream.size() - from);
        bytes += static_cast<std::int64_t>(n);
        std::memcpy(buffer.data(), stream.data() + from, n);
        from = from + n == stream.size() ? 0 : from + n;
        if (respond) {
            std::size_t kept = answer_telnet_commands(connection, buffer.data(), n, log.log);
            benchmark::DoNotOptimize(kept);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(bytes);
}

void CopyRead(benchmark::State& state) {
    static const std::string plain = plain_lines(kStreamSize);
    feed_reads(state, plain, kMaxRead, false);
}
BENCHMARK(CopyRead);

void ResponderPlain(benchmark::State& state) {
    static const std::string plain = plain_lines(kStreamSize);
    feed_reads(state, plain, kMaxRead, true);
}
BENCHMARK(ResponderPlain);

/// One telnet sequence every 64 bytes; reads of 65,535 bytes cut through
/// sequences wherever they fall.
void ResponderDense(benchmark::State& state) {
    static const std::string dense = dense_output(kStreamSize).wire;
    feed_reads(state, dense, kMaxRead, true);
}
BENCHMARK(ResponderDense);

/// Dense output in small reads, so that nearly every read ends inside a
/// sequence and the parser carries its place over.
void ResponderSplitReads(benchmark::State& state) {
    static const std::string dense = dense_output(kStreamSize).wire;
    feed_reads(state, dense, static_cast<std::size_t>(state.range(0)), true);
}
BENCHMARK(ResponderSplitReads)->Arg(1)->Arg(2)->Arg(3)->Arg(67)->Arg(1021);

/// Every option request flips the option, so every one is answered in its
/// own send: the worst case for replies.
void ResponderEveryRequestAnswered(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < 256; ++i) {
        stream.append(plain_lines(kDenseSpacing));
        stream.append(i % 2 ? "\xff\xfc\x01" : "\xff\xfb\x01");   // WONT / WILL ECHO
    }
    ReplySocket socket;
    NullLog log;
    Connection connection;
    connection.socket = socket.ours;
    std::vector<char> buffer(stream.size());
    std::vector<char> drain(65536);
    for (auto _ : state) {
        std::memcpy(buffer.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(
            answer_telnet_commands(connection, buffer.data(), stream.size(), log.log));
        state.PauseTiming();
        while (recv(socket.theirs, drain.data(), drain.size(), MSG_DONTWAIT) > 0) {
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["replies/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 256),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(ResponderEveryRequestAnswered);
}   // namespace
