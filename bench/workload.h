#pragma once
// The host output the benchmarks feed through the program: plain lines,
// output dense with telnet commands, and pages that wait for the pager answer.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kLineLength = 80;
/// Data bytes between two telnet sequences in the dense output.
inline constexpr std::size_t kDenseSpacing = 64;
inline constexpr std::string_view kPagerPrompt = "--More--";
inline constexpr std::string_view kShellPrompt = "host$ ";

/// Exactly `size` bytes of numbered 80-byte lines ending in CR LF. No line
/// holds the word the pager looks for.
std::string plain_lines(std::size_t size);

struct DenseOutput {
    std::string wire;       ///< as the host sends it
    std::string expected;   ///< what is left after the telnet layer
};

/// Exactly `size` bytes on the wire: the plain lines with a telnet sequence
/// after every kDenseSpacing data bytes, in turn IAC NOP, IAC IAC, IAC WILL
/// ECHO, IAC DO TERMINAL-TYPE and IAC WONT NAWS.
DenseOutput dense_output(std::size_t size);

/// `count` pages of `lines` lines, each ending in the pager prompt; every page
/// after the first starts by wiping the prompt out, as pagers do.
std::vector<std::string> paged_output(int count, int lines = 23);
/// What follows the last page: the prompt wiped out and the shell prompt.
std::string after_last_page();
