// The enable dialogue on a logged-in connection.

#include "device/enable.h"

#include "device/prompt_line.h"
#include "device/secret_line.h"
#include "telnet/responder.h"
#include "telnet/socket_io.h"

namespace {
constexpr int kNoLimit = -1;
constexpr std::string_view kEnable = "enable\r\n";

bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// The prompt-shaped visible last line, ending in `mark`.
bool is_prompt_ending(std::string_view visible, char mark) {
    return looks_like_a_compact_prompt(visible) && visible.ends_with(mark);
}

EnableStep over(EnableDialogue& dialogue, EnableStep step) {
    dialogue.stage = EnableStage::Over;
    return step;
}

/// The step for the last line as it stands; `final`: the host is silent.
EnableStep judge(EnableDialogue& dialogue, std::string_view line, bool final, bool have_secret) {
    bool asks = holds(line, "assword");
    bool before_secret = dialogue.stage == EnableStage::PasswordPrompt;
    if (is_prompt_ending(line, '#'))
        return final ? over(dialogue, EnableStep::Privileged) : EnableStep::Privileged;
    if (asks && before_secret && (final || line.ends_with(':'))) {
        if (!have_secret) return over(dialogue, EnableStep::NoSecretKnown);
        dialogue.stage = EnableStage::Reply;
        collect_start(dialogue.text, {});
        return EnableStep::SendSecret;
    }
    bool refusal = is_prompt_ending(line, '>') || (asks && !before_secret);
    if (final) return over(dialogue, refusal ? EnableStep::Refused : EnableStep::Failed);
    return refusal || asks ? EnableStep::WaitBriefly : EnableStep::Wait;
}
}   // namespace

PromptPrivilege prompt_privilege(std::string_view prompt) {
    std::string visible = visible_line(last_line(prompt));
    if (!looks_like_a_prompt(visible)) return PromptPrivilege::Other;
    if (visible.ends_with('>')) return PromptPrivilege::User;
    if (visible.ends_with('#')) return PromptPrivilege::Privileged;
    return PromptPrivilege::Other;
}

EnableDialogue enable_start() {
    EnableDialogue dialogue;
    collect_start(dialogue.text, {});
    return dialogue;
}

std::string enable_last_line(const EnableDialogue& dialogue) {
    return visible_line(last_line(dialogue.text.tail));
}

EnableStep enable_step(EnableDialogue& dialogue, LoginEvent event, std::string_view text,
                       bool have_secret) {
    if (dialogue.stage == EnableStage::Over) return EnableStep::Failed;
    if (event == LoginEvent::Closed) return over(dialogue, EnableStep::Failed);
    collect_append(dialogue.text, text);
    return judge(dialogue, enable_last_line(dialogue), event == LoginEvent::Silent, have_secret);
}

EnableResult enable_privileged(Connection& connection, const std::string_view* secret,
                               std::string& prompt, LogStream& log, const LoginLimits& limits,
                               std::string* host_words) {
    if (prompt_privilege(prompt) == PromptPrivilege::Privileged) {
        return EnableResult::AlreadyPrivileged;
    }
    EnableDialogue dialogue = enable_start();
    auto ended = [&](EnableResult result) {
        if (host_words) *host_words = enable_last_line(dialogue);
        return result;
    };
    if (!send_or_report(connection.socket, kEnable, log)) return ended(EnableResult::Failed);
    EnableStage stage = dialogue.stage;
    Deadline deadline = deadline_after(limits.step_limit_ms);
    EnableStep step = EnableStep::Wait;
    for (;;) {
        if (dialogue.stage != stage) {   // each wait has a limit of its own
            stage = dialogue.stage;
            deadline = deadline_after(limits.step_limit_ms);
        }
        int wait_ms = step == EnableStep::WaitBriefly ? limits.confirm_quiet_ms
                      : limits.until_prompt           ? limits.lost_prompt_ms
                                                      : limits.reply_silence_ms;
        if (wait_ms < 0) wait_ms = kNoLimit;
        Wait wait = wait_for(deadline, wait_ms);
        HostText read = read_host_text(connection, wait.ms);
        log_write(log, read.message);
        if (read.status == HostRead::Failed) return ended(EnableResult::Failed);
        if (read.status == HostRead::Silent && wait.cut_by_limit)
            return ended(EnableResult::TimedOut);
        LoginEvent event = read.status == HostRead::Text     ? LoginEvent::Text
                           : read.status == HostRead::Closed ? LoginEvent::Closed
                                                             : LoginEvent::Silent;
        log_framing(log, read.text);
        step = enable_step(dialogue, event, read.text, secret != nullptr);
        switch (step) {
            case EnableStep::Privileged:
                // A "#" prompt with more on its way may be a line of a banner.
                if (dialogue.stage != EnableStage::Over &&
                    wait_readable(connection.socket, 0) != Readiness::Silent) {
                    break;
                }
                prompt = std::string(last_line(dialogue.text.tail));
                return EnableResult::Privileged;
            case EnableStep::Wait:
            case EnableStep::WaitBriefly:
                if (deadline_passed(deadline)) return ended(EnableResult::TimedOut);
                break;
            case EnableStep::SendSecret:
                if (!send_secret_line(connection.socket, *secret, log)) {
                    return ended(EnableResult::Failed);
                }
                break;
            case EnableStep::NoSecretKnown: return ended(EnableResult::NoSecret);
            case EnableStep::Refused: return ended(EnableResult::Refused);
            case EnableStep::Failed: return ended(EnableResult::Failed);
        }
    }
}
