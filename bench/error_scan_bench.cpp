// The device error scan of one command: its first lines looked at, then
// nothing, however much output follows.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "device/error_texts.h"
#include "workload.h"

namespace {
const std::vector<ErrorText> kTexts = built_in_error_texts();

/// A whole command: the scan started, one read of `range(0)` bytes of
/// output without an error text, the end.
void ErrorScanCommand(benchmark::State& state) {
    std::string output = "show running-config\r\n" + plain_lines(state.range(0)) + "R1#";
    for (auto _ : state) {
        ErrorScan scan = error_scan_start("show running-config\r\n");
        error_scan_feed(scan, kTexts, output);
        error_scan_end(scan, kTexts);
        benchmark::DoNotOptimize(scan.found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(ErrorScanCommand)->Arg(80)->Arg(65535);

/// A rejected command, as IOS shows it.
void ErrorScanRejected(benchmark::State& state) {
    const std::string output =
        "show versoin\r\n        ^\r\n% Invalid input detected at '^' marker.\r\n\r\nR1#";
    for (auto _ : state) {
        ErrorScan scan = error_scan_start("show versoin\r\n");
        error_scan_feed(scan, kTexts, output);
        error_scan_end(scan, kTexts);
        benchmark::DoNotOptimize(scan.found);
    }
}
BENCHMARK(ErrorScanRejected);

/// Reads past the first lines: what every further read of a long output costs.
void ErrorScanPastTheFirstLines(benchmark::State& state) {
    const std::string read = plain_lines(65535);
    ErrorScan scan = error_scan_start("show logging\r\n");
    error_scan_feed(scan, kTexts, read);
    for (auto _ : state) {
        error_scan_feed(scan, kTexts, read);
        benchmark::DoNotOptimize(scan.done);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * read.size()));
}
BENCHMARK(ErrorScanPastTheFirstLines);
}   // namespace
