// The --filter rules over a log's lines: reads of plain output through a few
// rules that match no line, the rules file of examples/, and one that masks
// a secret on every line.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include "output/line_filter.h"
#include "script/filter_rules.h"
#include "workload.h"

namespace {
// Built at the first call and shared by the benchmarks, so making the 4 MiB of text stays outside
// the timed loops.
const std::string& plain_stream() {
    static const std::string plain = plain_lines(4 << 20);
    return plain;
}

// Each Mask rule has exactly one capturing group, around the secret; the other groups are written
// (?:...) so that they do not capture.
std::vector<FilterRule> few_rules() {
    return {{FilterAction::Drop, "^! Last configuration change at", 1},
            {FilterAction::Drop, "^ntp clock-period", 2},
            {FilterAction::Mask, "^\\s*enable (?:secret|password)(?: \\d+)? (\\S+)", 3},
            {FilterAction::Mask, "^\\s*username \\S+ .*?(?:secret|password)(?: \\d+)? (\\S+)", 4},
            {FilterAction::Mask, "^\\s*snmp-server community (\\S+)", 5}};
}

LineFilter compiled(const std::vector<FilterRule>& rules) {
    LineFilter filter;
    std::size_t bad = 0;
    std::string why;
    if (!compile_line_filter(rules, filter, bad, why)) std::abort();
    filter.key.loaded = true;
    return filter;
}

// Reads are cut by size and not at line ends, so the filter has to carry an unfinished line from
// one read to the next. The text must hold at least one full read, as each iteration is counted as
// 65535 bytes.
void run_reads(benchmark::State& state, LineFilter& filter, const std::string& text) {
    const std::size_t read_size = 65535;
    std::string out;
    std::size_t from = 0;
    for (auto _ : state) {
        // Only full reads are used: of 4,194,304 bytes, 64 reads take 4,194,240 and the last 64
        // are left out.
        if (from + read_size > text.size()) from = 0;
        out.clear();
        filter_feed(filter, std::string_view(text).substr(from, read_size), out);
        benchmark::DoNotOptimize(out.data());
        from += read_size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * read_size));
}

void FilterFewRulesNoMatch(benchmark::State& state) {
    LineFilter filter = compiled(few_rules());
    run_reads(state, filter, plain_stream());
}
BENCHMARK(FilterFewRulesNoMatch);

/// All of examples/config-filter.rules, over output none of them matches.
void FilterExampleRulesNoMatch(benchmark::State& state) {
    std::ifstream file(std::string(OSTREL_EXAMPLES_DIR) + "/config-filter.rules");
    std::stringstream text;
    text << file.rdbuf();
    std::vector<FilterRule> rules;
    int bad_line = 0;
    std::string why;
    // A file that cannot be opened gives an empty text and so no rules; stopping here avoids
    // timing a filter that does nothing.
    if (!parse_filter_rules(text.str(), rules, bad_line, why) || rules.empty()) std::abort();
    LineFilter filter = compiled(rules);
    run_reads(state, filter, plain_stream());
}
BENCHMARK(FilterExampleRulesNoMatch);

void FilterMaskEveryLine(benchmark::State& state) {
    // The size so far makes each community different: public-0, then public-36 after a first line
    // of 36 bytes. The last of the few rules matches every line.
    static const std::string secrets = [] {
        std::string text;
        while (text.size() < (4 << 20))
            text += " snmp-server community public-" + std::to_string(text.size()) + " RO\r\n";
        return text;
    }();
    LineFilter filter = compiled(few_rules());
    run_reads(state, filter, secrets);
}
BENCHMARK(FilterMaskEveryLine);
}   // namespace
