// The session's states and the script lines that move it between them.

#include "script/session.h"

#include "script/script_lines.h"
#include "telnet/command.h"
#include "telnet/login.h"

namespace {
constexpr std::string_view kNoSlash =
    "LOGIN line without \"/\" between user name and password ignored\n";
}  // namespace

bool connect_session(SessionState& state) {
    if (!open_connection(state.connection, state.host, kTelnetPort, state.log)) {
        log_format(state.log, "Unable to connect to %s\n", {state.host});
        return false;
    }
    state.stage = SessionStage::Connected;
    return true;
}

bool log_in_session(SessionState& state, std::string_view user, std::string_view password) {
    if (log_in(state.connection, user, password, state.prompt, state.log) !=
        LoginResult::LoggedIn) {
        log_format(state.log, "Logon to %s failed\n", {state.host});
        return false;
    }
    state.stage = SessionStage::LoggedIn;
    return true;
}

void end_session(SessionState& state, std::string_view logout_prefix,
                 std::string_view closing_text) {
    if (state.stage == SessionStage::LoggedIn) log_out(state.connection, logout_prefix);
    log_write(state.log, closing_text);
    if (state.stage != SessionStage::Idle) close_connection(state.connection, state.log);
    state.stage = SessionStage::Idle;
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
    if (!run_remote_command(state.connection, command, state.log)) {
        log_format(state.log, "Unable to process %s\n", {command});
    }
}

void handle_end_session_line(SessionState& state, std::string_view line) {
    end_session(state, line);
}
