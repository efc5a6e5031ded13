#pragma once
// What the --report file says of each session: filled as the session moves,
// from its connection attempt to its end, then written as one line.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "output/log_stream.h"
#include "script/run_report.h"
#include "telnet/command.h"
#include "telnet/connection.h"
#include "telnet/login.h"

struct RunRecord {
    ReportFile file;                 ///< fd -1: no report (or it failed and said so)
    RunTotals totals;
    SessionReport session;           ///< the session under way
    bool session_open = false;
    std::chrono::steady_clock::time_point session_start{};
    LogStream messages;              ///< standard output, for failures of the report
};

/// A session begins; the one before it, if still open, ends first. Nothing
/// without a report.
void record_session_start(RunRecord& record, std::string_view host, int host_line,
                          const LogStream& log);
void record_connection(RunRecord& record, const Connection& connection, ConnectResult result);
/// `host_words`: the end of what the host said, for a refused or failed login.
void record_login(RunRecord& record, LoginResult result, std::string_view host_words,
                  std::string_view prompt);
void record_command(RunRecord& record, int script_line, CommandResult result);
void record_log_file(RunRecord& record, std::string_view path);

/// Writes the open session's line and counts it into the totals. False when
/// the report could not be written: said on standard output, and the report
/// is closed.
[[nodiscard]] bool record_session_end(RunRecord& record, std::uint64_t bytes_received);

/// Where the record's own messages go: standard output, through the log's
/// hook for the progress line.
void record_messages_like(RunRecord& record, const LogStream& log);

/// Writes the totals line and closes the report. False after saying why on
/// standard output.
[[nodiscard]] bool record_run_end(RunRecord& record, std::chrono::milliseconds duration,
                                  bool other_failures);
