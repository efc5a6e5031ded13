// Command lines: one command and all of its output.

#include "telnet/command.h"

#include "telnet/pager.h"
#include "telnet/pager_spin.h"
#include "telnet/responder.h"
#include "telnet/socket_io.h"

namespace {
/// A bare carriage return, in its telnet form.
constexpr std::string_view kPagerAnswer("\r\0", 2);
}  // namespace

bool send_pager_answer(int socket, LogStream& log) {
    return send_or_report(socket, kPagerAnswer, log);
}

CommandResult run_remote_command(Connection& connection, std::string_view command,
                                 LogStream& log, const CommandLimits& limits) {
    PagerWindow window;
    PagerReplies replies;
    PagerSpin spin;
    Deadline deadline = deadline_after(limits.limit_ms);
    if (!send_or_report(connection.socket, command, log)) return CommandResult::Failed;
    for (;;) {
        int wait_ms = wait_within(deadline, limits.silence_ms);
        HostText read = read_host_text(connection, log, wait_ms);
        if (read.status == HostRead::Silent && wait_ms != limits.silence_ms) {
            return CommandResult::TimedOut;
        }
        if (read.status == HostRead::Silent || read.status == HostRead::Closed) {
            return CommandResult::Done;
        }
        if (read.status == HostRead::Failed) return CommandResult::Failed;
        pager_append(window, read.text);
        pager_record(replies, read.text);
        bool prompt = pager_prompt_seen(window);
        // The host waits for the answer, so it goes out before the text is
        // written and the host prepares its next page meanwhile.
        bool answered = prompt && pager_should_answer(replies) &&
                        send_pager_answer(connection.socket, log);
        log_write(log, read.text);
        if (prompt) window.length = 0;
        if (answered && pager_spin_due(spin)) {
            pager_spin_done(spin, spin_until_readable(connection.socket, kPagerSpin));
        }
        // Output that keeps coming is cut at the limit too.
        if (deadline_passed(deadline)) return CommandResult::TimedOut;
    }
}
