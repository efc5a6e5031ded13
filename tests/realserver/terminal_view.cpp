/*
 * Replays received bytes on a one-line buffer and collects the finished lines. terminal_lines
 * walks the bytes once, passing printable ones to Screen::put and each ESC to escape_sequence,
 * which returns the index where the walk resumes. Screen carries the current line and cursor
 * column between steps; a line feed moves the line to the finished list, where nothing can
 * overwrite it.
 */
#include "terminal_view.h"

#include <cstddef>

namespace {

struct Screen {
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;

    void put(char c) {
        if (column < line.size()) {
            line[column] = c;
        } else {
            // The cursor can stand past the end after ESC [ 2 K, which clears the line but leaves
            // column alone: "abc", that erase, then "d" gives three blanks and "d".
            line.resize(column, ' ');
            line.push_back(c);
        }
        ++column;
    }

    void end_line() {
        // A blank line gives npos here and is stored as an empty string, not skipped.
        std::size_t last = line.find_last_not_of(' ');
        line.resize(last == std::string::npos ? 0 : last + 1);
        lines.push_back(line);
        line.clear();
        column = 0;
    }

    // ESC [ n K: 0 (or none) erases to the end, 1 to the cursor, 2 the whole line.
    void erase_in_line(std::string_view parameters) {
        if (parameters.empty() || parameters == "0") {
            if (column < line.size()) line.resize(column);
        } else if (parameters == "1") {
            for (std::size_t i = 0; i <= column && i < line.size(); ++i) line[i] = ' ';
        } else if (parameters == "2") {
            line.clear();
        }
    }
};

/// Skips the escape sequence that starts at bytes[at] (an ESC); returns the
/// index after it, handling the erase it may carry.
std::size_t escape_sequence(std::string_view bytes, std::size_t at, Screen& screen) {
    std::size_t i = at + 1;
    if (i >= bytes.size()) return i;
    if (bytes[i] == '[') {
        std::size_t start = ++i;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
        if (i < bytes.size() && bytes[i] == 'K')
            screen.erase_in_line(bytes.substr(start, i - start));
        // An unfinished sequence leaves i at the end, so this returns size + 1; the caller's loop
        // test still stops there.
        return i + 1;
    }
    if (bytes[i] ==
        ']') {   // operating-system command (a window title): ends at BEL or ESC backslash
        for (++i; i < bytes.size(); ++i) {
            if (bytes[i] == '\a') return i + 1;
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
        }
        return i;
    }
    if (bytes[i] == '(' || bytes[i] == ')') return i + 2;   // character set choice
    return i + 1;
}

}   // namespace

std::vector<std::string> terminal_lines(std::string_view bytes) {
    Screen screen;
    for (std::size_t i = 0; i < bytes.size();) {
        char c = bytes[i];
        if (c == '\x1b') {
            i = escape_sequence(bytes, i, screen);
            continue;
        }
        if (c == '\n') {
            screen.end_line();
        } else if (c == '\r') {
            screen.column = 0;
        } else if (c == '\b') {
            if (screen.column > 0) --screen.column;
        } else if (c == '\t') {
            // Writes at least one blank: from column 3 it fills up to 8, from column 8 up to 16.
            do screen.put(' ');
            while (screen.column % 8 != 0);
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') {
            screen.put(c);
        }
        ++i;
    }
    if (screen.line.find_first_not_of(' ') != std::string::npos) screen.end_line();
    return screen.lines;
}
