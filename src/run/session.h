#pragma once
// The run's one telnet session: its states and every move between them, and
// the handlers of the script lines that move it.
//
//   Idle --connect--> Connected --log in--> LoggedIn
//   any --end (log out when logged in, close when connected)--> Idle

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "output/log_stream.h"
#include "output/output_file.h"
#include "run/progress.h"
#include "run/session_record.h"
#include "telnet/connection.h"
#include "device/pager.h"

enum class SessionStage { Idle, Connected, LoggedIn };

/// How the run's options shape a session; the defaults are the plain run.
struct SessionSettings {
    int step_limit_ms = -1;      ///< no single wait lasts longer (--timeout); -1: no limit
    int silence_ms = kSilenceMs; ///< ends a login reply and a command's output
    int drain_ms = kDrainMs;     ///< ends the drain after the logout text
    PagerAnswerMode pager_answer = PagerAnswerMode::Return;
    bool strip_pager = false;
    bool until_prompt = false;   ///< output ends at the host's prompt
    bool output_only = false;    ///< the log takes commands' output alone
    /// The script and the report: a LOGFILE line that names one is refused.
    std::vector<FileIdentity> kept_files;
};

/// The progress line and what it shows.
struct RunProgress {
    ProgressWriter writer;   ///< inert unless standard error is a terminal
    ProgressState shown;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

/// The run's one session (stage, connection, host, prompt, log) with what the
/// run's options, its record of failures and the progress line need of it.
/// The log tells the record of each write that failed, so the state stays
/// where it was made.
struct SessionState {
    SessionState();
    SessionState(const SessionState&) = delete;
    SessionState& operator=(const SessionState&) = delete;

    SessionStage stage = SessionStage::Idle;
    Connection connection;   ///< open unless Idle
    std::string host;        ///< as the last HOST line wrote it
    int host_line = 0;       ///< that line's number in the script
    std::string prompt;      ///< last line after the last good login
    /// With until_prompt: the prompt line looked for at the end of a command
    /// (visible, as visible_line gives it) and its name part; empty: unknown.
    /// Learnt at the login and again from what the host shows.
    std::string prompt_exact;
    std::string prompt_name;
    int commands_run = 0;    ///< in the current session
    LogStream log;
    int line_number = 0;     ///< of the script line being run
    SessionSettings settings;
    RunRecord record;        ///< every session and failure, for --report and --strict
    RunProgress progress;
};

/// Moves the progress line to `step` (and the current line and host).
void note_progress(SessionState& state, ProgressStep step, int command_number = 0);

/// While the progress line is shown, the connection redraws it at least once a
/// second during every wait for the host, so its clock and host stay current.
/// `state` must stay where it is from then on.
void redraw_progress_while_waiting(SessionState& state);

/// Idle -> Connected to `state.host`; on failure writes "Unable to connect
/// to %s" and stays Idle.
[[nodiscard]] bool connect_session(SessionState& state);

/// Connected -> LoggedIn; on failure writes "Logon to %s failed" and stays
/// Connected.
[[nodiscard]] bool log_in_session(SessionState& state, std::string_view user,
                                  std::string_view password);

/// Ends the session from any stage: when logged in, logs out with
/// `logout_prefix`; writes `closing_text` to the log; when connected,
/// closes the connection. Idle afterwards.
void end_session(SessionState& state, std::string_view logout_prefix,
                 std::string_view closing_text = {});

void handle_host_line(SessionState& state, std::string_view line);
void handle_login_line(SessionState& state, std::string_view line);
void handle_command_line(SessionState& state, std::string_view line);
void handle_end_session_line(SessionState& state, std::string_view line);
