// Reading a script: many ordinary lines, and over-long lines that are read
// to their end and dropped.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "script/script_reader.h"

namespace {
/// A script file in the build directory, removed at the end.
struct ScriptFile {
    std::string path;
    explicit ScriptFile(const std::string& text) {
        mkdir(OSTREL_BENCH_DIR, 0777);   // made by CMake; again in case it was removed
        path = std::string(OSTREL_BENCH_DIR) + "/script-bench-XXXXXX";
        int fd = mkstemp(path.data());
        if (fd < 0) return;
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
    }
    ~ScriptFile() { unlink(path.c_str()); }
};

void read_whole_script(benchmark::State& state, const std::string& text) {
    ScriptFile file(text);
    std::string line;
    for (auto _ : state) {
        ScriptReader script;
        if (!open_script(script, file.path)) {
            state.SkipWithError("cannot open the script");
            break;
        }
        std::size_t lines = 0;
        while (read_script_line(script, line) != ScriptRead::End) ++lines;
        close_script(script);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

/// 100,000 lines of the usual kind, CR LF and LF endings mixed.
void ScriptReaderShortLines(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += i % 2 ? "show interface ethernet0/" + std::to_string(i % 48) + "\r\n"
                      : std::string("  # a comment line\n");
    }
    read_whole_script(state, text);
}
BENCHMARK(ScriptReaderShortLines);

/// Lines of 1 MiB each, every one too long.
void ScriptReaderOverlongLines(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 16; ++i) text += std::string(1 << 20, 'x') + "\n";
    read_whole_script(state, text);
}
BENCHMARK(ScriptReaderOverlongLines);
}   // namespace
