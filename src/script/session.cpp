// The session's states and the script lines that move it between them.

#include "script/session.h"

#include "script/script_lines.h"
#include "telnet/command.h"
#include "telnet/login.h"
#include "telnet/prompt_line.h"

namespace {
constexpr std::string_view kNoSlash =
    "LOGIN line without \"/\" between user name and password ignored\n";

int step_limit_ms(const SessionState& state) { return state.settings.step_limit_ms; }

/// "30", or "0.25" for a limit that is no whole number of seconds.
std::string seconds_text(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return text;
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + "." + fraction;
}

/// "Time limit of 30 s reached connecting to HOST", and counts it.
void report_time_limit(SessionState& state, std::string_view step) {
    ++state.tally.timeouts;
    log_format(state.log, "Time limit of %s s reached %s %s\n",
               {seconds_text(state.settings.step_limit_ms), step, state.host});
}

LoginOutcome login_outcome(LoginResult result) {
    switch (result) {
        case LoginResult::LoggedIn: return LoginOutcome::Ok;
        case LoginResult::Refused: return LoginOutcome::Refused;
        case LoginResult::Failed: return LoginOutcome::Failed;
        case LoginResult::TimedOut: return LoginOutcome::TimedOut;
    }
    return LoginOutcome::Failed;
}

/// A report's session runs from a connection attempt to the end of the session.
void begin_session_record(SessionState& state) {
    RunRecord& record = state.record;
    if (record.file.fd < 0) return;
    finish_session_record(state);
    record.session = SessionReport{};
    record.session.host = state.host;
    record.session.host_line = state.line_number;
    record.session.started = std::chrono::system_clock::now();
    if (log_is_file(state.log)) record.session.logs.push_back(state.log.path);
    record.session_start = std::chrono::steady_clock::now();
    record.session_open = true;
}
}  // namespace

void finish_session_record(SessionState& state) {
    RunRecord& record = state.record;
    if (!record.session_open) return;
    record.session_open = false;
    record.session.bytes_received = state.connection.bytes_received;
    record.session.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - record.session_start);
    add_session(record.totals, record.session);
    if (record.file.fd < 0) return;   // the report failed earlier and said so
    std::string error;
    if (!write_report_line(record.file, session_report_line(record.session), error)) {
        LogStream standard_output;
        log_format(standard_output, "%s\n", {error});
        ++state.tally.line_failures;
        (void)close_report(record.file, error);   // already reported
    }
}

namespace {
void record_connection(SessionState& state, ConnectResult result) {
    SessionReport& session = state.record.session;
    session.address = state.connection.address;
    session.port = state.connection.port;
    session.connect = result == ConnectResult::Connected ? ConnectOutcome::Connected
                      : result == ConnectResult::TimedOut ? ConnectOutcome::TimedOut
                                                          : ConnectOutcome::Failed;
    session.connect_error = state.connection.failure;
}
}  // namespace

void note_progress(SessionState& state, ProgressStep step, int command_number) {
    if (!state.progress.active) return;
    ProgressState& shown = state.progress_state;
    auto now = std::chrono::steady_clock::now();
    shown.script_line = state.line_number;
    shown.host = state.host;
    shown.step = step;
    shown.command_number = command_number;
    shown.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - state.run_start);
    shown.failures = state.tally.count();
    show_progress(state.progress, shown, now);
}

bool connect_session(SessionState& state) {
    note_progress(state, ProgressStep::Connecting);
    begin_session_record(state);
    state.connection.bytes_received = 0;
    ConnectResult result = open_connection(state.connection, state.host, kTelnetPort, state.log,
                                           deadline_after(step_limit_ms(state)));
    record_connection(state, result);
    if (result != ConnectResult::Connected) {
        if (result == ConnectResult::TimedOut) report_time_limit(state, "connecting to");
        log_format(state.log, "Unable to connect to %s\n", {state.host});
        ++state.tally.connect_failures;
        finish_session_record(state);
        return false;
    }
    state.stage = SessionStage::Connected;
    return true;
}

bool log_in_session(SessionState& state, std::string_view user, std::string_view password) {
    note_progress(state, ProgressStep::LoggingIn);
    LoginLimits limits;
    limits.reply_silence_ms = state.settings.silence_ms;
    limits.step_ms = step_limit_ms(state);
    limits.until_prompt = state.settings.until_prompt;
    std::string host_words;
    LoginResult result =
        log_in(state.connection, user, password, state.prompt, state.log, limits, &host_words);
    SessionReport& session = state.record.session;
    session.login = login_outcome(result);
    session.login_last_line.clear();
    if (result == LoginResult::Refused || result == LoginResult::Failed) {
        session.login_last_line = last_host_line(host_words);
    }
    if (result == LoginResult::LoggedIn) session.prompt = state.prompt;
    if (result != LoginResult::LoggedIn) {
        if (result == LoginResult::TimedOut) report_time_limit(state, "logging in to");
        log_format(state.log, "Logon to %s failed\n", {state.host});
        ++state.tally.login_failures;
        return false;
    }
    state.stage = SessionStage::LoggedIn;
    state.prompt_name = state.settings.until_prompt ? prompt_name(state.prompt) : std::string();
    return true;
}

void end_session(SessionState& state, std::string_view logout_prefix,
                 std::string_view closing_text) {
    if (state.stage == SessionStage::LoggedIn) {
        note_progress(state, ProgressStep::LoggingOut);
        log_out(state.connection, logout_prefix, state.settings.drain_ms,
                deadline_after(step_limit_ms(state)));
    }
    log_write(state.log, closing_text);
    if (state.stage != SessionStage::Idle) close_connection(state.connection, state.log);
    state.stage = SessionStage::Idle;
    finish_session_record(state);
}

void handle_host_line(SessionState& state, std::string_view line) {
    end_session(state, "");
    state.host = trimmed(value_of(line));
    (void)connect_session(state);   // a failure is reported; later lines find the session idle
}

void handle_login_line(SessionState& state, std::string_view line) {
    if (state.stage == SessionStage::Idle) return;
    // The password lives only as long as this login.
    std::string user;
    std::string password;
    if (!split_login(trimmed(value_of(line)), user, password)) {
        log_write(state.log, kNoSlash);
        ++state.tally.line_failures;
        return;
    }
    if (state.stage == SessionStage::LoggedIn) {
        end_session(state, "");
        if (!connect_session(state)) return;
    }
    (void)log_in_session(state, user, password);   // reported; the session stays connected
}

void handle_command_line(SessionState& state, std::string_view line) {
    if (state.stage != SessionStage::LoggedIn) return;
    std::string command(line);
    command += "\r\n";
    note_progress(state, ProgressStep::Command, state.record.session.commands_run + 1);
    CommandSettings limits;
    limits.silence_ms = state.settings.silence_ms;
    limits.limit_ms = step_limit_ms(state);
    limits.pager_answer = state.settings.pager_answer;
    limits.strip_pager = state.settings.strip_pager;
    limits.prompt_name = state.prompt_name;
    CommandResult result = run_remote_command(state.connection, command, state.log, limits);
    ++state.record.session.commands_run;
    if (result == CommandResult::Done) return;
    state.record.session.failed_commands.push_back(
        {state.line_number,
         result == CommandResult::TimedOut ? "time limit reached" : "send or receive failed",
         result == CommandResult::TimedOut});
    if (result == CommandResult::TimedOut) report_time_limit(state, "waiting for the output of");
    log_format(state.log, "Unable to process %s\n", {command});
    ++state.tally.command_failures;
    if (result == CommandResult::TimedOut) {
        // The host is still busy with the command: later commands would only
        // be typed into its output, so the session ends here, without logout.
        close_connection(state.connection, state.log);
        state.stage = SessionStage::Idle;
        finish_session_record(state);
    }
}

void handle_end_session_line(SessionState& state, std::string_view line) {
    end_session(state, line);
}
