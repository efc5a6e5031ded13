// Building the benchmark workloads.

#include "workload.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {
// Builds the benchmarks' host output from numbered lines that differ only in their digits, so it
// is the same on each run. append_line makes one line, and plain_lines and paged_output stack
// them. dense_output cuts the text of plain_lines into runs with telnet sequences between them and
// builds, side by side, what is left once those are taken out. check_no_pager_word throws if
// filler text could pass for a pager prompt.
constexpr std::string_view kWipePrompt = "\r        \r";

/// One 80-byte line: a number, text shaped like a configuration, CR LF.
void append_line(std::string& out, std::size_t number) {
    static constexpr std::string_view kText =
        " interface ethernet0/1 description uplink to core, mtu 9000 vlan 42";
    char line[kLineLength + 1];
    // Ten digits and the 67 characters of kText make 77; one dot pads that to 78 and CR LF ends
    // the line at 80. The precision of 68 cuts a longer kText, so the padding length below cannot
    // wrap below zero.
    int n = std::snprintf(line, sizeof line, "%010zu%.*s", number % 10000000000u,
                          static_cast<int>(kLineLength - 12), kText.data());
    std::string_view text(line, static_cast<std::size_t>(n));
    out.append(text);
    out.append(kLineLength - 2 - text.size(), '.');
    out.append("\r\n");
}

void check_no_pager_word(const std::string& text) {
    for (std::string_view word : {"More", "MORE", "more"}) {
        if (text.find(word) != std::string::npos) throw std::logic_error("pager word in workload");
    }
}
}   // namespace

std::string plain_lines(std::size_t size) {
    std::string out;
    out.reserve(size + kLineLength);
    for (std::size_t number = 0; out.size() < size; ++number) append_line(out, number);
    out.resize(size);
    // Lines differ only in their digits, so the first four stand for the rest.
    check_no_pager_word(out.substr(0, 4 * kLineLength));
    return out;
}

DenseOutput dense_output(std::size_t size) {
    static constexpr std::array<std::string_view, 5> kSequences = {
        std::string_view("\xff\xf1", 2),       // NOP
        std::string_view("\xff\xff", 2),       // an escaped data byte 255
        std::string_view("\xff\xfb\x01", 3),   // WILL ECHO
        std::string_view("\xff\xfd\x18", 3),   // DO TERMINAL-TYPE
        std::string_view("\xff\xfc\x1f", 3),   // WONT NAWS
    };
    std::string data = plain_lines(size);
    DenseOutput out;
    out.wire.reserve(size);
    out.expected.reserve(size);
    std::size_t from = 0;
    for (std::size_t turn = 0;; ++turn) {
        std::string_view sequence = kSequences[turn % kSequences.size()];
        // Stops before a turn that would pass `size`; plain bytes fill the tail. With size 100 the
        // first turn takes 66 and the second would reach 132, so 34 plain bytes follow.
        if (out.wire.size() + kDenseSpacing + sequence.size() > size) break;
        std::string_view run(data.data() + from, kDenseSpacing);
        from += kDenseSpacing;
        out.wire.append(run);
        out.wire.append(sequence);
        out.expected.append(run);
        // The other four sequences leave nothing behind, so five turns put 333 bytes on the wire
        // and 321 in `expected`.
        if (sequence[1] == '\xff') out.expected.push_back('\xff');
    }
    std::string_view rest(data.data() + from, size - out.wire.size());
    out.wire.append(rest);
    out.expected.append(rest);
    return out;
}

std::vector<std::string> paged_output(int count, int lines) {
    std::vector<std::string> pages;
    pages.reserve(static_cast<std::size_t>(count));
    std::size_t number = 0;
    for (int page = 0; page < count; ++page) {
        std::string text;
        if (page > 0) text.append(kWipePrompt);
        for (int line = 0; line < lines; ++line) append_line(text, number++);
        // Checked before the prompt is added, because kPagerPrompt itself contains "More".
        check_no_pager_word(text);
        text.append(kPagerPrompt);
        pages.push_back(std::move(text));
    }
    return pages;
}

std::string after_last_page() { return std::string(kWipePrompt) + std::string(kShellPrompt); }
