#pragma once
// Device errors: the texts with which common network systems and shells
// reject a command ("% Invalid input detected at '^' marker."), looked for
// in the first lines of the command's output only.
//
// Sans-I/O and on the stream: fed each read's text, the scan keeps the line
// it is in between reads, so a text cut across reads is still found, and it
// stops looking after the first lines, so long output costs nothing past
// them and an error text deep inside it ("show logging") counts for nothing.
// Terminal control sequences are left out; CR and LF both end a line. The
// command's echo (the first line that ends in the command) is passed over,
// so a command that names an error text does not find itself.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/prompt_line.h"

struct ErrorText {
    std::string text;             ///< as the device writes it, case and all
    bool at_line_start = false;   ///< only where a line begins, blanks aside
    std::string_view origin;      ///< the systems that write it; empty: --error-text
};

/// The error texts of IOS and NX-OS, Junos, Huawei and H3C, and a Linux shell.
std::vector<ErrorText> built_in_error_texts();

/// The texts in force: the built-in ones unless left out, then `added`.
std::vector<ErrorText> error_texts_in_force(bool built_in, std::span<const ErrorText> added);

/// Lines of output looked at: lines holding text, the echo's aside.
/// Six: room for a caret line, a Junos commit's context lines and the
/// prompt line of the mode before the echo.
inline constexpr int kErrorScanLines = 6;
/// Visible characters kept of a line; a text further in is not looked for.
inline constexpr std::size_t kErrorLineKept = 512;

struct ErrorScan {
    std::string echo_tail;   ///< the command's last visible characters; empty: no echo
    bool echo_passed = false;
    VisibleScan scan;
    std::string line;    ///< visible characters of the line so far, up to kErrorLineKept
    int lines = 0;       ///< lines with text looked at, the echo's aside
    bool done = false;   ///< found, or past the first lines
    int found = -1;      ///< the index of the text found in the table; -1: none
};

/// `command` as sent, its line end included or not.
ErrorScan error_scan_start(std::string_view command);

/// Takes one read's text (after the telnet layer).
void error_scan_feed(ErrorScan& scan, std::span<const ErrorText> texts, std::string_view data);

/// The output is over: its last line, also without a line end, is looked at.
void error_scan_end(ErrorScan& scan, std::span<const ErrorText> texts);

/// `--error-text TEXT`: a text looked for anywhere in a line. False with a
/// reason when it is empty or of blanks only.
[[nodiscard]] bool parse_error_text(std::string_view text, ErrorText& error, std::string& problem);
