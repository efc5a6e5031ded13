// LOGIN lines: the login dialogue on the open connection.

#include <algorithm>

#include "script/script.h"
#include "telnet/collected_text.h"
#include "telnet/socket_io.h"
#include "telnet/telnet.h"
#include "telnet/telnet_codes.h"

namespace {
constexpr std::string_view kNoSlash =
    "LOGIN line without \"/\" between user name and password ignored\n";
constexpr int kNoLimit = -1;

bool is_phase_one_character(char c) {
    return (c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\f';
}

/// Reads into `text` until one of its watched substrings appears or the host
/// closes. False after a read failure.
bool collect_until_prompt(int socket, TelnetState& telnet, std::span<char> buffer,
                          LogStream& log, CollectedText& text, bool printable_only) {
    std::string filtered;
    while (std::find(text.seen.begin(), text.seen.end(), true) == text.seen.end()) {
        HostText read = read_host_text(socket, telnet, buffer, log, kNoLimit);
        if (read.status == HostRead::Failed) return false;
        if (read.status == HostRead::Closed) break;
        if (printable_only) {
            filtered.clear();
            for (char c : read.text) {
                if (is_phase_one_character(c)) filtered.push_back(c);
            }
            collect_append(text, filtered);
        } else {
            collect_append(text, read.text);
        }
    }
    return true;
}

bool send_line(int socket, std::string_view text, LogStream& log) {
    std::string line(text);
    line += "\r\n";
    if (send_all(socket, line)) return true;
    log_write(log, "Send error\n");
    return false;
}
}  // namespace

int log_in(int socket, TelnetState& telnet, std::span<char> buffer, std::string_view user,
           std::string_view password, std::string& prompt, LogStream& log,
           int reply_silence_ms) {
    const char nop[2] = {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kNop)};
    if (!send_all(socket, std::string_view(nop, 2))) log_write(log, "Send error\n");

    CollectedText text;
    collect_start(text, {"ser", "ogin", "assword"});
    if (!collect_until_prompt(socket, telnet, buffer, log, text, true)) return -1;

    if (!collect_saw(text, "assword")) {
        if (!send_line(socket, user, log)) return -1;
        collect_start(text, {"assword"});
        if (!collect_until_prompt(socket, telnet, buffer, log, text, false)) return -1;
    }
    if (!send_line(socket, password, log)) return -1;

    collect_start(text, {"serid:", "ser:", "ogin", "assword", "ast"});
    for (;;) {
        HostText read = read_host_text(socket, telnet, buffer, log, reply_silence_ms);
        if (read.status == HostRead::Silent) break;
        if (read.status == HostRead::Failed) return -1;
        collect_append(text, read.text);
        if (collect_saw_any(text, {"serid:", "ser:", "ogin", "assword"}) &&
            !collect_saw(text, "ast")) {
            return -1;   // asked for credentials again
        }
        if (read.status == HostRead::Closed) break;
    }
    collect_last_line(text, prompt);
    log_format(log, "\r\n%s", {prompt});
    return 0;
}

void handle_login_line(SessionState& state, std::string_view line) {
    if (!state.connected) return;
    std::string user;
    std::string password;
    if (!split_login(trimmed(value_of(line)), user, password)) {
        log_write(state.log, kNoSlash);
        return;
    }
    if (state.logged_in) {
        log_out(state, "");
        state.logged_in = false;
        close_connection(state.socket, state.log);
        state.connected = false;
        if (connect_session(state) != 0) return;
    }
    state.user = std::move(user);
    state.password = std::move(password);
    if (log_in(state.socket, state.telnet, state.exchange_buffer, state.user, state.password,
               state.prompt, state.log) != 0) {
        log_format(state.log, "Logon to %s failed\n", {state.host});
    } else {
        state.logged_in = true;
    }
}
