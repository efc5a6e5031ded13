#pragma once
// LOGFILE lines: pointing the log at a file.

#include <string>
#include <string_view>

#include "script/session.h"

/// How a LOGFILE value is taken, without touching the file system.
struct LogFilePlan {
    std::string path;        ///< as the script wrote it, for messages
    std::string file;        ///< for the file system: "\" separates directories too
    std::string directory;   ///< the directory part as written; empty when none
    /// False for an empty value (standard output) and for a value that can
    /// name no file (a NUL inside, or a separator at its end).
    bool names_file = false;
};

LogFilePlan plan_log_file(std::string_view value);

/// What the run does with the directory part before it opens the file, for
/// every value, one that names no file included; --check says the same.
enum class LogDirectoryStep {
    None,                 ///< no directory part
    NeverCreated,         ///< the part ends in ":" (a drive, as in "C:\x.log")
    CreatedWhenMissing,   ///< its one missing level is created; missing parents are not
    Unusable,             ///< it holds a NUL: "Unable to create directory"
};

LogDirectoryStep log_directory_step(const LogFilePlan& plan);

/// Closes the current log, opens the one the line names (or keeps standard
/// output) and starts it with a line end and the session's prompt.
void switch_log(SessionState& state, std::string_view line);
