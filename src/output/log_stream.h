#pragma once
// The output sink of the run: standard output or a log file. Both the script
// room and the telnet room write to it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

/// Standard output, or a log file opened by a LOGFILE line. Every write goes
/// straight to the file descriptor, so nothing waits in a buffer when the run
/// is killed.
struct LogStream {
    int fd = 1;         ///< 1 is standard output
    std::string path;   ///< the path as the script wrote it, for messages
    int files_refused_writes = 0;   ///< log files that stopped taking output
    bool file_is_terminal = false;  ///< a log "file" that is a terminal (/dev/tty ...)
    /// Called with the text before each write to standard output or to a
    /// terminal (the progress line clears itself there); none when null.
    void (*before_standard_output)(void* context, std::string_view text) = nullptr;
    void* hook_context = nullptr;
    std::uint64_t position = 0;   ///< bytes written since the log was opened (or closed)
};

bool log_is_file(const LogStream& log);

/// Writes every byte of `text`. When a log file cannot be written, the failure
/// is reported once on standard output, the file is closed and the unwritten
/// rest, like everything after it, goes to standard output.
void log_write(LogStream& log, std::string_view text);

/// Writes `format` with each "%s" replaced by the next argument, in full
/// (arguments are taken by length, so a NUL inside one is kept).
void log_format(LogStream& log, std::string_view format,
                std::initializer_list<std::string_view> args = {});

/// `text` between double quotes, for messages.
std::string quoted(std::string_view text);

/// Closes a log file; the stream is standard output again.
void log_close(LogStream& log);
