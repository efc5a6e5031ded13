// The device error table and the scan of a command's first lines.

#include "device/error_texts.h"

#include "device/echo_watch.h"

namespace {
// Looks for the texts with which a device rejects a command, in the first lines of its output.
// error_scan_feed gathers visible characters into a line across reads and hands it at each line
// end to look_at_line, which passes over the echo, searches the table and counts. error_scan_end
// does the same for an unfinished last line. The result is an index into the table, so each call
// for one scan needs the same texts in the same order.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks_at_end(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view without_blanks_in_front(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

// The comparison minds case: "error:" does not match "Error: Wrong parameter".
bool holds(const ErrorText& error, std::string_view visible) {
    if (error.at_line_start) return without_blanks_in_front(visible).starts_with(error.text);
    return visible.find(error.text) != std::string_view::npos;
}

/// A line has ended (at CR or LF): the echo is passed over once, a line with
/// text is looked at and counted.
void look_at_line(ErrorScan& scan, std::span<const ErrorText> texts) {
    std::string_view visible = without_blanks_at_end(scan.line);
    // The LF of a CR LF pair ends an empty line, which must not use up one of the counted lines.
    if (without_blanks_in_front(visible).empty()) return;
    // The echo returns before the search and the count. Lines ahead of it, such as a prompt, are
    // searched and counted.
    if (!scan.echo_passed && !scan.echo_tail.empty() && visible.ends_with(scan.echo_tail)) {
        scan.echo_passed = true;
        return;
    }
    // The first entry in table order wins, not the one furthest left in the line.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (holds(texts[i], visible)) {
            scan.found = static_cast<int>(i);
            scan.done = true;
            return;
        }
    }
    // The sixth line is still searched before the scan stops.
    if (++scan.lines >= kErrorScanLines) scan.done = true;
}

void end_line(ErrorScan& scan, std::span<const ErrorText> texts) {
    look_at_line(scan, texts);
    scan.line.clear();
}
}   // namespace

std::vector<ErrorText> built_in_error_texts() {
    constexpr std::string_view kCisco = "IOS, NX-OS";
    constexpr std::string_view kJunos = "Junos";
    constexpr std::string_view kHuawei = "Huawei";
    constexpr std::string_view kH3c = "H3C";
    return {
        {"% Invalid input", true, kCisco},
        {"% Invalid command", true, "NX-OS"},
        {"% Incomplete command", true, kCisco},
        {"% Ambiguous command", true, kCisco},
        {"% Unknown command", true, kCisco},
        {"syntax error", true, kJunos},
        {"unknown command", true, kJunos},
        {"error:", true, kJunos},
        {"Error: Unrecognized command", true, kHuawei},
        {"Error: Wrong parameter", true, kHuawei},
        {"Error: Incomplete command", true, kHuawei},
        {"Error: Too many parameters", true, kHuawei},
        {"% Unrecognized command", true, kH3c},
        {"% Wrong parameter", true, kH3c},
        {"command not found", false, "Linux shells"},
    };
}

std::vector<ErrorText> error_texts_in_force(bool built_in, std::span<const ErrorText> added) {
    std::vector<ErrorText> texts = built_in ? built_in_error_texts() : std::vector<ErrorText>{};
    // Added texts follow the 15 built-in ones, so the first has index 15, or 0 when those are left
    // out.
    texts.insert(texts.end(), added.begin(), added.end());
    return texts;
}

ErrorScan error_scan_start(std::string_view command) {
    ErrorScan scan;
    scan.echo_tail = echo_tail_of(command);
    return scan;
}

void error_scan_feed(ErrorScan& scan, std::span<const ErrorText> texts, std::string_view data) {
    if (scan.done || texts.empty()) return;
    for (char c : data) {
        if (!visible_step(scan.scan, c)) continue;
        if (c == '\r' || c == '\n') {
            end_line(scan, texts);
            // Stops inside the read, so later lines in the same data cannot replace the result.
            if (scan.done) return;
            continue;
        }
        // Characters past the limit are dropped, but the line still ends only at its CR or LF.
        if (c == '\a' || scan.line.size() >= kErrorLineKept) continue;
        scan.line.push_back(c);
    }
}

void error_scan_end(ErrorScan& scan, std::span<const ErrorText> texts) {
    if (!scan.done && !texts.empty()) end_line(scan, texts);
    // Set even when nothing was found, so later feeds are ignored and found stays -1.
    scan.done = true;
}

bool parse_error_text(std::string_view text, ErrorText& error, std::string& problem) {
    if (without_blanks_in_front(text).empty()) {
        problem = "--error-text needs a text that is not blank";
        return false;
    }
    // The text is copied as given, outer blanks included; on failure error is left as it was.
    error = ErrorText{std::string(text), false, {}};
    return true;
}
