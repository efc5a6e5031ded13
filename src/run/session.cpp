// The session's states and the script lines that move it between them.

#include "run/session.h"

#include "run/completeness.h"
#include "script/script_lines.h"
#include "device/command.h"
#include "device/login.h"
#include "device/prompt_line.h"

namespace {
constexpr std::string_view kNoSlash =
    "LOGIN line without \"/\" between user name and password ignored\n";

/// "30", or "0.25" for a limit that is no whole number of seconds.
std::string seconds_text(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return text;
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + "." + fraction;
}

/// "Time limit of 30 s reached connecting to HOST", on a line of its own.
void report_time_limit(SessionState& state, std::string_view step) {
    log_format(state.log, "%sTime limit of %s s reached %s %s\n",
               {log_mid_line(state.log) ? "\r\n" : "", seconds_text(state.settings.step_limit_ms),
                step, state.host});
}

void end_session_record(SessionState& state) {
    bool was_open = state.record.session_open;
    record_session_end(state.record, state.connection.bytes_received);
    // With --atomic-logs, the files it wrote may take their names now.
    if (was_open) {
        atomic_logs_session_ended(state.log.atomic,
                                  incomplete_reason(state.record.session).empty());
    }
}

/// The prompt line that ends a command from now on; nothing that does not
/// look like a prompt.
void learn_prompt(SessionState& state, std::string visible) {
    if (!looks_like_a_prompt(visible)) visible.clear();
    state.prompt_name = prompt_name(visible);
    state.prompt_exact = std::move(visible);
}

/// Why a command failed, said before "Unable to process".
void report_command_failure(SessionState& state, CommandResult result) {
    switch (result) {
        case CommandResult::Done:
        case CommandResult::HostGone:
        case CommandResult::Failed: break;
        case CommandResult::TimedOut: report_time_limit(state, "waiting for the output of"); break;
        case CommandResult::Closed:
            log_format(state.log, "%sConnection closed by %s\n",
                       {log_mid_line(state.log) ? "\r\n" : "", state.host});
            break;
        case CommandResult::NoPrompt:
            log_format(state.log, "%sThe prompt of %s did not come back within %s s\n",
                       {log_mid_line(state.log) ? "\r\n" : "", state.host,
                        seconds_text(kLostPromptMs)});
            break;
    }
}

void record_sink_failure(void* context, SinkFailure failure, std::string_view path) {
    SessionState& state = *static_cast<SessionState*>(context);
    bool standard_output = failure == SinkFailure::StandardOutputNotWritten;
    // The log says the first of these on standard error, after this call.
    if (standard_output && !state.log.standard_output_failed) clear_progress(state.progress.writer);
    record_other_failure(state.record,
                         {state.line_number,
                          standard_output ? OtherFailureKind::StandardOutputNotWritten
                                          : OtherFailureKind::LogFileNotWritten,
                          std::string(path)});
}
}  // namespace

SessionState::SessionState() {
    log.on_failure = record_sink_failure;
    log.failure_context = this;
}

void note_progress(SessionState& state, ProgressStep step, int command_number) {
    RunProgress& progress = state.progress;
    if (!progress.writer.active) return;
    ProgressState& shown = progress.shown;
    auto now = std::chrono::steady_clock::now();
    shown.script_line = state.line_number;
    shown.host = state.host;
    shown.step = step;
    shown.command_number = command_number;
    shown.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - progress.start);
    shown.failures = failures_so_far(state.record);
    show_progress(progress.writer, shown, now);
}

void redraw_progress_while_waiting(SessionState& state) {
    if (!state.progress.writer.active) return;
    state.connection.tick.hook = [](void* context) {
        SessionState& session = *static_cast<SessionState*>(context);
        note_progress(session, session.progress.shown.step, session.progress.shown.command_number);
    };
    state.connection.tick.context = &state;
}

bool connect_session(SessionState& state) {
    note_progress(state, ProgressStep::Connecting);
    record_session_start(state.record, state.host, state.host_line, state.log);
    atomic_logs_session_started(state.log.atomic);
    state.connection.bytes_received = 0;
    state.commands_run = 0;
    ConnectResult result = open_connection(state.connection, state.host, kTelnetPort, state.log,
                                           deadline_after(state.settings.step_limit_ms));
    record_connection(state.record, state.connection, result);
    if (result != ConnectResult::Connected) {
        if (result == ConnectResult::TimedOut) report_time_limit(state, "connecting to");
        log_format(state.log, "Unable to connect to %s\n", {state.host});
        end_session_record(state);
        return false;
    }
    state.stage = SessionStage::Connected;
    return true;
}

bool log_in_session(SessionState& state, std::string_view user, std::string_view password) {
    note_progress(state, ProgressStep::LoggingIn);
    LoginLimits limits;
    limits.reply_silence_ms = state.settings.silence_ms;
    limits.step_ms = state.settings.step_limit_ms;
    limits.until_prompt = state.settings.until_prompt;
    std::string host_words;
    LoginResult result =
        log_in(state.connection, user, password, state.prompt, state.log, limits, &host_words);
    record_login(state.record, result, host_words, state.prompt);
    if (result != LoginResult::LoggedIn) {
        if (result == LoginResult::TimedOut) report_time_limit(state, "logging in to");
        log_format(state.log, "Logon to %s failed\n", {state.host});
        return false;
    }
    state.stage = SessionStage::LoggedIn;
    // Known in every mode: a host's close is taken for the end of a
    // command's output only at its prompt.
    learn_prompt(state, visible_line(last_line(state.prompt)));
    return true;
}

void end_session(SessionState& state, std::string_view logout_prefix,
                 std::string_view closing_text) {
    if (state.stage == SessionStage::LoggedIn) {
        note_progress(state, ProgressStep::LoggingOut);
        log_out(state.connection, logout_prefix, state.settings.drain_ms,
                deadline_after(state.settings.step_limit_ms));
    }
    log_framing(state.log, closing_text);
    if (state.stage != SessionStage::Idle) close_connection(state.connection, state.log);
    state.stage = SessionStage::Idle;
    end_session_record(state);
}

void handle_host_line(SessionState& state, std::string_view line) {
    end_session(state, "");
    state.host = trimmed(value_of(line));
    state.host_line = state.line_number;
    (void)connect_session(state);   // a failure is reported; later lines find the session idle
}

void handle_login_line(SessionState& state, std::string_view line) {
    // The password lives only as long as this login.
    std::string user;
    std::string password;
    if (!split_login(trimmed(value_of(line)), user, password)) {
        // A fault of the script wherever it stands, for --strict; an idle
        // session writes nothing, as for every LOGIN line.
        if (state.stage != SessionStage::Idle) log_write(state.log, kNoSlash);
        record_other_failure(state.record,
                             {state.line_number, OtherFailureKind::LoginWithoutSlash, {}});
        return;
    }
    if (state.stage == SessionStage::Idle) return;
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
    note_progress(state, ProgressStep::Command, ++state.commands_run);
    CommandSettings limits;
    limits.silence_ms = state.settings.silence_ms;
    limits.limit_ms = state.settings.step_limit_ms;
    limits.pager_answer = state.settings.pager_answer;
    limits.strip_pager = state.settings.strip_pager;
    limits.until_prompt = state.settings.until_prompt;
    limits.output_only = state.settings.output_only;
    limits.exact_prompt = state.prompt_exact;
    limits.prompt_name = state.prompt_name;
    CommandEnding ending;
    CommandResult result =
        run_remote_command(state.connection, command, state.log, limits, &ending);
    if (!ending.prompt.empty()) learn_prompt(state, ending.prompt);
    record_command(state.record, state.line_number, result);
    if (result == CommandResult::Done) {
        note_command_end(state.record, state.line_number, ending.end, state.settings.until_prompt,
                         state.connection.host_closed);
    }
    // A command sent after the host closed the connection gets no answer;
    // like the output that is missing, the log says nothing of it.
    if (result == CommandResult::Done || result == CommandResult::HostGone) return;
    report_command_failure(state, result);
    log_format(state.log, "Unable to process %s\n", {command});
    if (result == CommandResult::TimedOut) {
        // The host is still busy with the command: later commands would only
        // be typed into its output, so the session ends here, without logout,
        // and the command is interrupted first.
        interrupt_command(state.connection, state.settings.drain_ms);
        close_connection(state.connection, state.log);
        state.stage = SessionStage::Idle;
        end_session_record(state);
    }
}

void handle_end_session_line(SessionState& state, std::string_view line) {
    end_session(state, line);
}
