// Command lines: one command and all of its output.

#include "telnet/pager.h"
#include "telnet/pager_spin.h"
#include "telnet/socket_io.h"
#include "telnet/telnet.h"

namespace {
/// A bare carriage return, in its telnet form.
constexpr std::string_view kPagerAnswer("\r\0", 2);
}  // namespace

int send_pager_answer(int socket, LogStream& log) {
    if (send_all(socket, kPagerAnswer)) return 0;
    log_write(log, "Send error\n");
    return -1;
}

int run_remote_command(int socket, TelnetState& telnet, std::span<char> buffer,
                       std::string_view command, LogStream& log, int silence_ms) {
    PagerWindow window;
    PagerReplies replies;
    PagerSpin spin;
    if (!send_all(socket, command)) {
        log_write(log, "Send error\n");
        return -1;
    }
    for (;;) {
        HostText read = read_host_text(socket, telnet, buffer, log, silence_ms);
        if (read.status == HostRead::Silent || read.status == HostRead::Closed) return 0;
        if (read.status == HostRead::Failed) return -1;
        pager_append(window, read.text);
        pager_record(replies, read.text);
        bool prompt = pager_prompt_seen(window);
        // The host waits for the answer, so it goes out before the text is
        // written and the host prepares its next page meanwhile.
        bool answered = prompt && pager_should_answer(replies) &&
                        send_pager_answer(socket, log) == 0;
        log_write(log, read.text);
        if (prompt) window.length = 0;
        if (answered && pager_spin_due(spin)) {
            pager_spin_done(spin, spin_until_readable(socket, kPagerSpin));
        }
    }
}

void handle_command_line(SessionState& state, std::string_view line) {
    if (!state.logged_in) return;
    std::string command(line);
    command += "\r\n";
    if (run_remote_command(state.socket, state.telnet, state.exchange_buffer, command,
                           state.log) != 0) {
        log_format(state.log, "Unable to process %s\n", {command});
    }
}
