#pragma once
// Received text as a terminal or a log viewer shows it. Two servers that send
// the same lines in different bytes (CR NUL or a bare CR, escape sequences or
// none, a pager prompt drawn and then overwritten) look the same here.

#include <string>
#include <string_view>
#include <vector>

/// The lines of `bytes` as shown on a screen: a carriage return goes back to
/// the start of the line and later text overwrites what was there, a line
/// feed ends the line, backspace steps back, ESC [ ... K erases; NULs, other
/// control bytes and all other escape sequences show nothing. Trailing blanks
/// of a line are dropped. An unfinished last line counts when it shows text.
std::vector<std::string> terminal_lines(std::string_view bytes);
