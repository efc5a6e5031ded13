// The prompt watch after each read: fed and asked once per read, as the
// command exchange does with --until-prompt. A line that never ends (one
// long run of colour codes) shows the cap at work.

#include <benchmark/benchmark.h>

#include <string>

#include "device/prompt_line.h"
#include "workload.h"

namespace {
const std::string& plain_stream() {
    static const std::string plain = plain_lines(4 << 20);
    return plain;
}

/// Reads of `range(0)` bytes of output that holds no prompt.
void PromptWatchNoPrompt(benchmark::State& state) {
    const std::string& plain = plain_stream();
    auto read_size = static_cast<std::size_t>(state.range(0));
    PromptWatch watch;
    std::size_t from = 0;
    for (auto _ : state) {
        if (from + read_size > plain.size()) from = 0;
        prompt_watch_feed(watch, std::string_view(plain.data() + from, read_size));
        benchmark::DoNotOptimize(watch_ends_with_prompt_line(watch, "bench-rtr"));
        from += read_size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * read_size));
}
BENCHMARK(PromptWatchNoPrompt)->Arg(1)->Arg(80)->Arg(2000)->Arg(65535);

/// Reads of `range(0)` bytes without a line end: the watch keeps at most its cap.
void PromptWatchEndlessLine(benchmark::State& state) {
    auto read_size = static_cast<std::size_t>(state.range(0));
    std::string colours;
    while (colours.size() < read_size) colours += "\x1b[0m";
    colours.resize(read_size);
    PromptWatch watch;
    for (auto _ : state) {
        prompt_watch_feed(watch, colours);
        benchmark::DoNotOptimize(watch_ends_with_prompt_line(watch, "bench-rtr"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * read_size));
}
BENCHMARK(PromptWatchEndlessLine)->Arg(80)->Arg(65535);

/// A last line that is a coloured prompt with a title, as a shell sends it.
void PromptWatchPromptLine(benchmark::State& state) {
    const std::string read =
        "output\r\n\x1b[?2004h\x1b]0;user@host: ~\a\x1b[01;32muser@host\x1b[00m:~$ ";
    const std::string name = prompt_name(read);
    PromptWatch watch;
    for (auto _ : state) {
        prompt_watch_feed(watch, read);
        benchmark::DoNotOptimize(watch_ends_with_prompt_line(watch, name));
    }
}
BENCHMARK(PromptWatchPromptLine);
}   // namespace
