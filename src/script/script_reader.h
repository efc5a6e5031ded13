#pragma once
// Reads the script one physical line at a time.

#include <cstddef>
#include <string>
#include <vector>

struct ScriptReader {
    int fd = -1;
    std::vector<char> buffer;
    std::size_t pos = 0;
    std::size_t end = 0;
    bool at_end = false;
};

enum class ScriptRead {
    Line,      ///< a line of at most kMaxLineLength characters
    TooLong,   ///< a longer physical line, read to its end and dropped
    End,       ///< nothing left
};

/// Opens the script for reading; false when it is missing or not a file.
bool open_script(ScriptReader& script, const std::string& name);
void close_script(ScriptReader& script);

/// The physical lines of the file `name` (a last line without a line feed
/// counts); 0 when it cannot be read or is no regular file (a pipe cannot be
/// read twice). For the progress line.
std::size_t count_script_lines(const std::string& name);

/// Reads up to the next line feed. A carriage return just before the line
/// feed is dropped; a lone one stays. `line` receives the line without its
/// terminator.
ScriptRead read_script_line(ScriptReader& script, std::string& line);
