#pragma once
// The device's command language: words that may be shortened to any prefix
// that names one command.

#include <cstddef>
#include <string>
#include <string_view>

enum class CommandId {
    Empty,
    ShowVersion,
    ShowRunningConfig,
    ShowLogging,
    ShowClock,
    TerminalLength,
    Enable,
    Disable,
    Logout,
    Invalid,      ///< a word fits nothing: `column` is where it starts
    Ambiguous,    ///< a word fits several commands
    Incomplete,   ///< the words so far begin a command but do not end one
};

struct ParsedCommand {
    CommandId id = CommandId::Empty;
    std::size_t column = 0;
    std::string number;   ///< TerminalLength: the length given
};

ParsedCommand parse_command(std::string_view line);
