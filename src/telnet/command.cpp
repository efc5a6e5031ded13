// Command lines: one command and all of its output.

#include "telnet/command.h"

#include <string>

#include "telnet/pager_spin.h"
#include "telnet/pager_strip.h"
#include "telnet/prompt_line.h"
#include "telnet/responder.h"
#include "telnet/socket_io.h"

namespace {
/// Where a command's output goes: straight to the log, or through the
/// stripper of answered pager prompts.
struct OutputSink {
    LogStream& log;
    bool strip;
    PagerStrip strip_state;
    std::string decided;   ///< what the stripper lets through, for one write
};

void take_output(OutputSink& sink, std::string_view text, PagerAnswer prompt, bool answered) {
    if (!sink.strip) {
        log_write(sink.log, text);
        return;
    }
    sink.decided.clear();
    pager_strip_feed(sink.strip_state, text, sink.decided);
    if (answered) {
        pager_strip_answered(sink.strip_state, sink.decided);
    } else if (prompt != PagerAnswer::None) {
        pager_strip_release(sink.strip_state, sink.decided);   // the prompt stays in
    }
    log_write(sink.log, sink.decided);
}

/// What the stripper holds reaches the log.
void release_held(OutputSink& sink) {
    if (!sink.strip) return;
    sink.decided.clear();
    pager_strip_release(sink.strip_state, sink.decided);
    log_write(sink.log, sink.decided);
}

/// A message of the program's own comes after what the host sent before it,
/// held back or not.
void take_message(OutputSink& sink, std::string_view message) {
    if (message.empty()) return;
    release_held(sink);
    log_write(sink.log, message);
}

/// The command is over.
CommandResult finish(OutputSink& sink, CommandResult result) {
    release_held(sink);
    return result;
}

/// Sends the answer to a pager prompt; false after "Send error".
bool send_pager_answer(int socket, std::string_view answer, OutputSink& sink) {
    if (send_all(socket, answer)) return true;
    take_message(sink, "Send error\n");
    return false;
}
}  // namespace

CommandResult run_remote_command(Connection& connection, std::string_view command,
                                 LogStream& log, const CommandSettings& settings) {
    PagerWindow window;
    PagerReplies replies;
    PagerSpin spin;
    OutputSink sink{log, settings.strip_pager, {}, {}};
    bool until_prompt = !settings.prompt_name.empty();
    PromptWatch watch;
    Deadline deadline = deadline_after(settings.limit_ms);
    if (!send_or_report(connection.socket, command, log)) return CommandResult::Failed;
    for (;;) {
        int wait_ms = wait_within(deadline, settings.silence_ms);
        HostText read = read_host_text(connection, wait_ms);
        take_message(sink, read.message);
        if (read.status == HostRead::Silent && wait_ms != settings.silence_ms) {
            return finish(sink, CommandResult::TimedOut);
        }
        if (read.status == HostRead::Silent || read.status == HostRead::Closed) {
            return finish(sink, CommandResult::Done);
        }
        if (read.status == HostRead::Failed) return finish(sink, CommandResult::Failed);
        pager_append(window, read.text);
        pager_record(replies, read.text);
        PagerAnswer prompt = pager_answer_for(window);
        // The host waits for the answer, so it goes out before the text is
        // written and the host prepares its next page meanwhile.
        bool answered =
            prompt != PagerAnswer::None && pager_should_answer(replies) &&
            send_pager_answer(connection.socket, pager_answer_bytes(prompt, settings.pager_answer),
                              sink);
        take_output(sink, read.text, prompt, answered);
        if (prompt != PagerAnswer::None) window.length = 0;
        if (until_prompt) {
            prompt_watch_feed(watch, read.text);
            if (!answered && watch_ends_with_prompt_line(watch, settings.prompt_name) &&
                wait_readable(connection.socket, 0) == Readiness::Silent) {
                return finish(sink, CommandResult::Done);
            }
        }
        if (answered && pager_spin_due(spin)) {
            pager_spin_done(spin, spin_until_readable(connection.socket, kPagerSpin));
        }
        // Output that keeps coming is cut at the limit too.
        if (deadline_passed(deadline)) return finish(sink, CommandResult::TimedOut);
    }
}
