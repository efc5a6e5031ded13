#pragma once
// Blanks and trimming, one set for every room. Two kinds of blank: space and
// tab, which pad a script line, separate its words and trail a prompt; and
// those with line ends and NUL, which surround a line of the host's text.

#include <string>
#include <string_view>

/// Space and tab, for find_first_of and its kin.
inline constexpr std::string_view kBlanks = " \t";

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// A blank, CR, LF or NUL.
constexpr bool is_blank_or_line_end(char c) {
    return is_blank(c) || c == '\r' || c == '\n' || c == '\0';
}

/// `text` without blanks (space, tab) at either end.
std::string_view trim_blanks(std::string_view text);
/// `text` without blanks at its end.
std::string_view trim_trailing_blanks(std::string_view text);
/// trim_blanks on a string of one's own.
void trim_blanks_in_place(std::string& text);
