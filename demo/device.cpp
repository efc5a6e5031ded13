// The device's session: banner, login, command line, logout.

#include "device.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands.h"
#include "connection.h"
#include "device_texts.h"
#include "line_editor.h"

namespace {
// Plays one device session on a connected socket, from the telnet opening and banner through the
// login to the command loop. serve_session fills a Session, which the other functions share and
// change, and passes each line to run_command. The Outcome that comes back decides what follows:
// another prompt, a logout that drains the client's input through finish_session, or an immediate
// return. A failed send or read at any stage ends the session the same way, without the drain.
constexpr int kLoginAttempts = 3;
constexpr int kEnableAttempts = 3;

// State of one connection. `manner` and `enable_password` refer to the caller's objects, which
// must outlive the session.
struct Session {
    Connection connection;
    std::string user;
    int terminal_length = kDefaultTerminalLength;
    PagerStyle pager = PagerStyle::More;
    const DeviceManner* manner = nullptr;
    std::string_view enable_password;   ///< empty: privileged from the login on
    bool privileged = true;
};

// error_marker also uses the length of this text to place its caret, so what is sent as the prompt
// has to come from here.
std::string prompt(const Session& session) {
    return std::string(kHostname) + (session.privileged ? "#" : ">");
}

// Expects bare LF line ends; a CR already in front of an LF would be doubled.
std::string crlf_lines(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Differences are gathered with OR, so one mismatch anywhere makes the result false. A difference
// in length counts from the start: without it "ab" would equal "abc", because the loop runs over
// `a` alone.
bool same_text(std::string_view a, std::string_view b) {
    // Every character is looked at, so the time taken tells nothing.
    unsigned difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |=
            static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    }
    return difference == 0;
}

/// True once the client gave the right user name and password.
bool log_in(Session& session, const Credentials& credentials) {
    // Both prompts appear even when the name is wrong, and the refusal does not say which part
    // failed. A third failure sends the invalid-login line and then the final message. Ctrl-D on
    // an empty line is not Ok and ends the login too.
    for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
        if (!send_text(session.connection, "Username: ")) return false;
        LineRead user = read_line(session.connection, true);
        if (user.status != Input::Ok) return false;
        if (!send_text(session.connection, "Password: ")) return false;
        LineRead password = read_line(session.connection, false);
        if (password.status != Input::Ok) return false;
        if (same_text(user.text, credentials.user) &&
            same_text(password.text, credentials.password)) {
            session.user = user.text;
            return true;
        }
        if (!send_text(session.connection, "% Login invalid\r\n\r\n")) return false;
    }
    send_text(session.connection, "% Bad passwords\r\n");
    return false;
}

// The client's screen shows the prompt followed by the typed line, so the caret is moved right by
// both: a prompt of 7 characters and column 5 give 12 spaces.
std::string error_marker(const Session& session, std::size_t column, std::string_view message) {
    return std::string(prompt(session).size() + column, ' ') + "^\r\n" + std::string(message) +
           "\r\n\r\n";
}

// Continue brings the next prompt, Logout ends the session with a drain, and Gone ends it at once.
enum class Outcome { Continue, Logout, Gone };

/// A report, then the blank line the device leaves before its prompt.
Outcome report(Session& session, std::string text) {
    text += "\n";
    return show_paged(session.connection, text, session.terminal_length, session.pager) == Input::Ok
               ? Outcome::Continue
               : Outcome::Gone;
}

Outcome reply(Session& session, std::string_view text) {
    return send_text(session.connection, text) ? Outcome::Continue : Outcome::Gone;
}

/// Asks for the file name first, as the device does; Return takes the one offered.
Outcome save_config(Session& session) {
    if (!send_text(session.connection, "Destination filename [startup-config]? "))
        return Outcome::Gone;
    LineRead answer = read_line(session.connection, true);
    if (answer.status != Input::Ok) return Outcome::Gone;
    // An empty answer takes the offered name. Another name gets an error but the session goes on;
    // no file is written in either case.
    if (!answer.text.empty() && answer.text != "startup-config") {
        return reply(session, "%Error opening " + answer.text + " (Permission denied)\r\n\r\n");
    }
    return reply(session, "Building configuration...\r\n[OK]\r\n");
}

/// The running configuration: the built-in one or the file's, cut after
/// the given number of lines, when the device drops the session.
Outcome show_configuration(Session& session) {
    const DeviceManner& manner = *session.manner;
    std::string text = running_config(session.user);
    if (!manner.config_file.empty()) {
        std::ifstream file(manner.config_file);
        std::ostringstream body;
        body << file.rdbuf();
        // Tests `file`, not `body`: a file that cannot be opened is reported here, while an empty
        // one marks just `body` as failed and goes on as an empty configuration.
        if (!file) return reply(session, "% Configuration unreadable\r\n\r\n");
        text = configuration_report(body.str());
    }
    if (manner.cut_config_after_lines < 0) return report(session, std::move(text));
    // `at` moves to just past each newline. For two lines of "a\nb\nc\n" it goes 0, 2, 4, and the
    // text is cut to "a\nb\n". A count of zero leaves no text; a text with fewer lines ends at
    // npos and stays whole.
    std::size_t at = 0;
    for (int line = 0; line < manner.cut_config_after_lines && at != std::string::npos; ++line) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at != std::string::npos) text.resize(at);
    (void)show_paged(session.connection, text, session.terminal_length, session.pager);
    // The session is dropped even if the text was shorter than the cut, and the result of the
    // paging makes no difference.
    return Outcome::Gone;
}

/// `enable`: the secret, not echoed, up to three times, as IOS asks for it.
Outcome enable(Session& session) {
    // Already privileged, so no secret is asked for.
    if (session.privileged) return Outcome::Continue;
    for (int attempt = 0; attempt < kEnableAttempts; ++attempt) {
        if (!send_text(session.connection, "Password: ")) return Outcome::Gone;
        LineRead secret = read_line(session.connection, false);
        if (secret.status != Input::Ok) return Outcome::Gone;
        if (same_text(secret.text, session.enable_password)) {
            session.privileged = true;
            return Outcome::Continue;
        }
    }
    // Failing three times leaves the session running, still unprivileged.
    return reply(session, "% Bad secrets\r\n\r\n");
}

Outcome run_command(Session& session, std::string_view line) {
    ParsedCommand command = parse_command(line);
    // The configuration is shown and saved in privileged mode only.
    bool privileged_only =
        command.id == CommandId::ShowRunningConfig || command.id == CommandId::CopyRunningConfig;
    // Recast as Invalid at the second word, so the user sees the same error as for a word the
    // device does not know. For "  show run" the first word starts at 2, the space after it is at
    // 6 and the second word is at 7.
    if (privileged_only && !session.privileged) {
        std::size_t second_word =
            line.find_first_not_of(' ', line.find(' ', line.find_first_not_of(' ')));
        command = {CommandId::Invalid, second_word, {}};
    }
    switch (command.id) {
        case CommandId::Empty: return Outcome::Continue;
        case CommandId::ShowVersion: return report(session, version_report());
        case CommandId::ShowRunningConfig: return show_configuration(session);
        case CommandId::ShowLogging: return report(session, logging_buffer(session.user));
        case CommandId::ShowClock: return report(session, clock_report(std::time(nullptr)));
        case CommandId::TerminalLength:
            // The parser accepts just one to three digits up to 512 here, so stoi cannot throw.
            session.terminal_length = std::stoi(command.number);
            return Outcome::Continue;
        case CommandId::CopyRunningConfig: return save_config(session);
        case CommandId::Enable: return enable(session);
        case CommandId::Disable:
            // Without an enable password the session stays privileged, as it was from the login
            // on.
            session.privileged = session.enable_password.empty();
            return Outcome::Continue;
        case CommandId::Logout: return Outcome::Logout;
        case CommandId::Invalid:
            return reply(session, error_marker(session, command.column,
                                               "% Invalid input detected at '^' marker."));
        case CommandId::Ambiguous:
            return reply(session, "% Ambiguous command:  \"" + std::string(line) + "\"\r\n\r\n");
        case CommandId::Incomplete: return reply(session, "% Incomplete command.\r\n\r\n");
    }
    return Outcome::Continue;
}

/// Waits at "Press any key to continue" for one key; what was typed with it
/// is dropped.
bool wait_for_any_key(Connection& connection) {
    if (!send_text(connection, "Press any key to continue")) return false;
    if (read_key(connection).status != Input::Ok) return false;
    // Marks the keys decoded so far as taken, so the rest of that read does not end up in the user
    // name. Keys that arrive in a later read are kept.
    connection.next_key = connection.keys.size();
    return send_text(connection, "\r\n");
}
}   // namespace

// Runs the whole session before it returns. `fd` is not closed here, and `credentials` and
// `manner` are referred to, not copied, so they must stay alive and unchanged until then.
void serve_session(int fd, const Credentials& credentials, const DeviceManner& manner) {
    Session session;
    session.connection.fd = fd;
    session.pager = manner.pager;
    session.manner = &manner;
    session.enable_password = credentials.enable_password;
    session.privileged = credentials.enable_password.empty();
    Connection& connection = session.connection;
    // Goes out before the banner and through send_raw, because these are telnet bytes already in
    // wire form.
    std::string opening = opening_negotiation(connection.telnet);
    if (!send_raw(connection, opening)) return;
    if (!send_text(connection, crlf_lines(login_banner()))) return;
    if (manner.press_any_key && !wait_for_any_key(connection)) return;
    if (!log_in(session, credentials)) return;
    if (!send_text(connection, "\r\n")) return;

    for (;;) {
        if (!send_text(connection, prompt(session))) return;
        LineRead line = read_line(connection, true);
        // Ctrl-D on an empty line counts as a logout, so it gets the drain as well.
        if (line.status == Input::EndKey) break;
        if (line.status != Input::Ok) return;
        // The wait comes before the line is parsed, so an empty line is delayed too.
        if (manner.answer_delay_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(manner.answer_delay_ms));
        }
        Outcome outcome = run_command(session, line.text);
        if (outcome == Outcome::Logout) break;
        if (outcome == Outcome::Gone) return;
    }
    // Reached by a logout or Ctrl-D; the other exits return earlier, since the client is gone or
    // the session is to be dropped.
    finish_session(connection);
}
