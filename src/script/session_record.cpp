// Filling and writing the report's session lines.

#include "script/session_record.h"

#include <string>

namespace {
bool active(const RunRecord& record) { return record.file.fd >= 0 && record.session_open; }

LoginOutcome login_outcome(LoginResult result) {
    switch (result) {
        case LoginResult::LoggedIn: return LoginOutcome::Ok;
        case LoginResult::Refused: return LoginOutcome::Refused;
        case LoginResult::Failed: return LoginOutcome::Failed;
        case LoginResult::TimedOut: return LoginOutcome::TimedOut;
    }
    return LoginOutcome::Failed;
}

/// Says `error` on standard output and gives the report up.
bool give_up(RunRecord& record, const std::string& error) {
    log_format(record.messages, "%s\n", {error});
    std::string ignored;
    (void)close_report(record.file, ignored);   // the first failure is the one worth telling
    return false;
}
}  // namespace

void record_session_start(RunRecord& record, std::string_view host, int host_line,
                          const LogStream& log) {
    if (record.file.fd < 0) return;
    // An open session is ended first (a failure to write it is said there).
    if (record.session_open) (void)record_session_end(record, record.session.bytes_received);
    record.session = SessionReport{};
    record.session.host = host;
    record.session.host_line = host_line;
    record.session.started = std::chrono::system_clock::now();
    if (log_is_file(log)) record.session.logs.push_back(log.path);
    record.session_start = std::chrono::steady_clock::now();
    record.session_open = true;
}

void record_connection(RunRecord& record, const Connection& connection, ConnectResult result) {
    if (!active(record)) return;
    SessionReport& session = record.session;
    session.address = connection.address;
    session.port = connection.port;
    session.connect = result == ConnectResult::Connected ? ConnectOutcome::Connected
                      : result == ConnectResult::TimedOut ? ConnectOutcome::TimedOut
                                                          : ConnectOutcome::Failed;
    session.connect_error = connection.failure;
}

void record_login(RunRecord& record, LoginResult result, std::string_view host_words,
                  std::string_view prompt) {
    if (!active(record)) return;
    SessionReport& session = record.session;
    session.login = login_outcome(result);
    session.login_last_line.clear();
    if (result == LoginResult::Refused || result == LoginResult::Failed) {
        session.login_last_line = last_host_line(host_words);
    }
    if (result == LoginResult::LoggedIn) session.prompt = prompt;
}

void record_command(RunRecord& record, int script_line, CommandResult result) {
    if (!active(record)) return;
    ++record.session.commands_run;
    if (result == CommandResult::Done) return;
    bool timed_out = result == CommandResult::TimedOut;
    record.session.failed_commands.push_back(
        {script_line, timed_out ? "time limit reached" : "send or receive failed", timed_out});
}

void record_log_file(RunRecord& record, std::string_view path) {
    if (active(record)) record.session.logs.emplace_back(path);
}

bool record_session_end(RunRecord& record, std::uint64_t bytes_received) {
    if (!active(record)) return true;
    record.session_open = false;
    record.session.bytes_received = bytes_received;
    record.session.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - record.session_start);
    add_session(record.totals, record.session);
    std::string error;
    if (!write_report_line(record.file, session_report_line(record.session), error)) {
        return give_up(record, error);
    }
    return true;
}

bool record_run_end(RunRecord& record, std::chrono::milliseconds duration, bool other_failures) {
    if (record.file.fd < 0) return true;
    record.totals.duration = duration;
    record.totals.other_failures = other_failures;
    std::string error;
    if (!write_report_line(record.file, totals_report_line(record.totals), error) ||
        !close_report(record.file, error)) {
        return give_up(record, error);
    }
    return true;
}

void record_messages_like(RunRecord& record, const LogStream& log) {
    record.messages.before_standard_output = log.before_standard_output;
    record.messages.hook_context = log.hook_context;
}
