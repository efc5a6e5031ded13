// The pager window after each read, and the whole per-read path of a
// command's output (responder, pager window, reply guard, one log write).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "device/pager.h"
#include "telnet/responder.h"
#include "workload.h"

namespace {
const std::string& plain_stream() {
    static const std::string plain = plain_lines(4 << 20);
    return plain;
}

/// Reads of `range(0)` bytes of output without a prompt.
void PagerWindowNoPrompt(benchmark::State& state) {
    const std::string& plain = plain_stream();
    auto read_size = static_cast<std::size_t>(state.range(0));
    PagerWindow window;
    std::size_t from = 0;
    for (auto _ : state) {
        if (from + read_size > plain.size()) from = 0;
        pager_append(window, std::string_view(plain.data() + from, read_size));
        benchmark::DoNotOptimize(pager_answer_for(window));
        from += read_size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * read_size));
}
BENCHMARK(PagerWindowNoPrompt)->Arg(1)->Arg(80)->Arg(2000)->Arg(65535);

/// A page ending in a prompt, recorded, found and answered (the answer's
/// send left out). Two pages take turns, so the guard never sees a repeat.
/// range(0) picks the prompt: the first kind searched for, or later ones.
void PagerPageWithPrompt(benchmark::State& state) {
    static const std::string_view kPrompts[] = {kPagerPrompt, "Press <SPACE> to continue",
                                                "Press any key to continue"};
    std::string_view prompt = kPrompts[state.range(0)];
    std::vector<std::string> pages = paged_output(3);
    for (std::string& page : pages) {
        page.replace(page.size() - kPagerPrompt.size(), kPagerPrompt.size(), prompt);
    }
    PagerWindow window;
    PagerReplies replies;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string& page = pages[1 + turn++ % 2];
        pager_append(window, page);
        pager_record(replies, page);
        if (pager_answer_for(window) != PagerAnswer::None) {
            benchmark::DoNotOptimize(pager_should_answer(replies));
            window.length = 0;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(PagerPageWithPrompt)->Arg(0)->Arg(1)->Arg(2);

/// What a command does with one read of plain output after the receive:
/// the responder, the pager window and one write of the text to /dev/null.
void OutputPathPerRead(benchmark::State& state) {
    const std::string& plain = plain_stream();
    ReplySocket socket;
    NullLog log;
    Connection connection;
    connection.socket = socket.ours;
    PagerWindow window;
    PagerReplies replies;
    std::vector<char> buffer(kExchangeBufferSize);
    std::size_t from = 0;
    for (auto _ : state) {
        if (from + kMaxRead > plain.size()) from = 0;
        std::memcpy(buffer.data(), plain.data() + from, kMaxRead);
        from += kMaxRead;
        std::size_t kept = answer_telnet_commands(connection, buffer.data(), kMaxRead, log.log);
        std::string_view text(buffer.data(), kept);
        pager_append(window, text);
        pager_record(replies, text);
        log_write(log.log, text);
        benchmark::DoNotOptimize(pager_answer_for(window));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMaxRead));
}
BENCHMARK(OutputPathPerRead);
}   // namespace
