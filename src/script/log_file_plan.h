#pragma once
// The plan of a LOGFILE value: which file, which directory, and what is done
// with the directory before the file is opened. No I/O; the run and --check
// share it.

#include <string>
#include <string_view>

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

/// Scripts may separate directories with "\\" as well as "/".
std::string file_system_path(std::string_view path);
