// The login dialogue on the open connection.

#include "telnet/login.h"

#include "telnet/prompt_line.h"
#include "telnet/responder.h"
#include "telnet/socket_io.h"
#include "telnet/telnet_codes.h"

namespace {
// Passed as the wait while a prompt is awaited: silence then ends nothing, and only the step's
// deadline, if there is one, cuts the wait.
constexpr int kNoLimit = -1;
constexpr std::string_view kBanner = "any key to continue";
/// A bare carriage return, in its telnet form.
constexpr std::string_view kKey("\r\0", 2);

// The words lack their first letter so that either case of it matches: "ogin" is found in both
// "Login:" and "login:".
void await_first_prompt(CollectedText& text) {
    collect_start(text, {"ser", "ogin", "assword", kBanner});
}

// Carriage returns, other control characters and bytes above 126 are dropped. From a coloured
// prompt only the escape byte goes: ESC "[1mlogin:" becomes "[1mlogin:", in which "ogin" is still
// found.
bool is_first_prompt_character(char c) {
    return (c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\f';
}

// A prompt showing up again after the password means the login was not accepted. "ast" is the
// exception because a successful reply often holds "Last login:", whose "ogin" would otherwise
// count as a new prompt.
bool refused(const CollectedText& text) {
    return collect_saw_any(text, {"serid:", "ser:", "ogin", "assword"}) &&
           !collect_saw(text, "ast");
}

// The collection starts over here so that the "assword" of the prompt being answered does not
// count as a refusal in the reply.
LoginStep password_next(LoginDialogue& dialogue) {
    dialogue.stage = LoginStage::Reply;
    collect_start(dialogue.text, {"serid:", "ser:", "ogin", "assword", "ast"});
    return LoginStep::SendPassword;
}

/// A host that closes before its prompt gets the next step all the same.
LoginStep after_first_prompt(LoginDialogue& dialogue) {
    // A host that asks for a password at once is sent no user name. The same happens when both
    // prompts are already in the collected text, since this test comes first.
    if (collect_saw(dialogue.text, "assword")) return password_next(dialogue);
    dialogue.stage = LoginStage::PasswordPrompt;
    collect_start(dialogue.text, {"assword"});
    return LoginStep::SendUser;
}
}  // namespace

LoginDialogue login_start() {
    LoginDialogue dialogue;
    await_first_prompt(dialogue.text);
    return dialogue;
}

// Advances the dialogue by one event and returns what to do next. It does no input or output
// itself: log_in reads, passes the event in and carries out the step. A Silent event before the
// reply stage, with its empty text, changes nothing and gives Wait.
LoginStep login_step(LoginDialogue& dialogue, LoginEvent event, std::string_view text) {
    CollectedText& collected = dialogue.text;
    switch (dialogue.stage) {
        case LoginStage::FirstPrompt: {
            if (event == LoginEvent::Closed) return after_first_prompt(dialogue);
            // The first prompt is looked for in printable text only.
            std::string printable;
            printable.reserve(text.size());
            for (char c : text) {
                if (is_first_prompt_character(c)) printable.push_back(c);
            }
            collect_append(collected, printable);
            if (collect_saw_any(collected, {"ser", "ogin", "assword"})) {
                return after_first_prompt(dialogue);
            }
            // The prompts are tested first, so a text holding both banner and prompt is answered
            // as a prompt. Once kMaxBannerKeys keys are sent, a further banner only gives Wait,
            // and the step's deadline has to end a host that keeps repeating it.
            if (collect_saw(collected, kBanner) && dialogue.banner_keys < kMaxBannerKeys) {
                ++dialogue.banner_keys;
                await_first_prompt(collected);   // a banner shown again is answered again
                return LoginStep::PressKey;
            }
            return LoginStep::Wait;
        }
        case LoginStage::PasswordPrompt:
            if (event == LoginEvent::Closed) return password_next(dialogue);
            collect_append(collected, text);
            return collect_saw(collected, "assword") ? password_next(dialogue) : LoginStep::Wait;
        case LoginStage::Reply:
            collect_append(collected, text);
            // The refusal test runs before the event is looked at, so a host that repeats its
            // prompt and then closes or falls silent is still Refused. Without such a prompt, both
            // silence and a close end the reply as Done.
            if (refused(collected)) {
                dialogue.stage = LoginStage::Over;
                return LoginStep::Refused;
            }
            if (event == LoginEvent::Text) return LoginStep::Wait;
            dialogue.stage = LoginStage::Over;
            return LoginStep::Done;
        case LoginStage::Over: break;
    }
    return LoginStep::Done;
}

bool login_awaits_reply(const LoginDialogue& dialogue) {
    return dialogue.stage == LoginStage::Reply;
}

bool login_reply_prompt(const LoginDialogue& dialogue, std::string& prompt) {
    return collect_last_line(dialogue.text, prompt);
}

namespace {
// Every unsuccessful way out of log_in passes through here, so the caller gets the end of the
// host's text, at most kHostWordsKept bytes. A null `host_words` means it is not wanted. The copy
// is needed because the dialogue ends with log_in.
LoginResult ended(LoginResult result, const LoginDialogue& dialogue, std::string* host_words) {
    if (host_words) {
        std::string_view tail = dialogue.text.tail;
        *host_words = tail.substr(tail.size() > kHostWordsKept ? tail.size() - kHostWordsKept : 0);
    }
    return result;
}
}  // namespace

LoginResult log_in(Connection& connection, std::string_view user, std::string_view password,
                   std::string& prompt, LogStream& log, const LoginLimits& limits,
                   std::string* host_words) {
    const char nop[2] = {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kNop)};
    // The NOP only wakes the host up: the dialogue goes on without it.
    (void)send_or_report(connection.socket, std::string_view(nop, 2), log);
    LoginDialogue dialogue = login_start();
    LoginStage stage = dialogue.stage;
    Deadline deadline = deadline_after(limits.step_ms);
    PromptWatch reply_end;   // the reply's last line, for until_prompt
    for (;;) {
        // Pressing a key for a banner leaves the stage as it is and so does not renew the limit:
        // all banners and the first prompt share one.
        if (dialogue.stage != stage) {   // each wait has a limit of its own
            stage = dialogue.stage;
            deadline = deadline_after(limits.step_ms);
        }
        int wait_ms = login_awaits_reply(dialogue) ? limits.reply_silence_ms : kNoLimit;
        int wait_cut = wait_within(deadline, wait_ms);
        HostText read = read_host_text(connection, wait_cut);
        log_write(log, read.message);
        if (read.status == HostRead::Failed) return ended(LoginResult::Failed, dialogue, host_words);
        // Silence means two things. With a reply silence of 5000 ms and 3000 ms left, the wait is
        // cut to 3000 and its silence is the time limit; uncut, it goes on to login_step and ends
        // the reply.
        if (read.status == HostRead::Silent && wait_cut != wait_ms) return ended(LoginResult::TimedOut, dialogue, host_words);
        LoginEvent event = read.status == HostRead::Text     ? LoginEvent::Text
                           : read.status == HostRead::Closed ? LoginEvent::Closed
                                                             : LoginEvent::Silent;
        // Taken before login_step can change the stage: the read that brought the password prompt
        // must not be fed to the watch as part of the reply.
        bool replying = login_awaits_reply(dialogue);
        LoginStep step = login_step(dialogue, event, read.text);
        if (limits.until_prompt && replying && step == LoginStep::Wait) {
            // A reply that ends like a prompt, with nothing more waiting, is
            // over without the silence. Only a line that gives a prompt to
            // match later counts: a banner line of "#####" cut by the network
            // would end the login early and win nothing.
            prompt_watch_feed(reply_end, read.text);
            if (watch_ends_like_prompt(reply_end) &&
                !prompt_name(std::string_view(reply_end.line, reply_end.length)).empty() &&
                wait_readable(connection.socket, 0) == Readiness::Silent) {
                // Ends the reply through the same path as a real silence, so the refusal test and
                // the change to the last stage still apply. The text is empty because this read
                // was already collected above.
                step = login_step(dialogue, LoginEvent::Silent, {});
            }
        }
        switch (step) {
            case LoginStep::Wait:
                // A host that talks on and on without the awaited text.
                if (deadline_passed(deadline)) return ended(LoginResult::TimedOut, dialogue, host_words);
                break;
            case LoginStep::PressKey:
                if (!send_or_report(connection.socket, kKey, log)) return ended(LoginResult::Failed, dialogue, host_words);
                break;
            case LoginStep::SendUser:
                if (!send_or_report(connection.socket, std::string(user) + "\r\n", log)) {
                    return ended(LoginResult::Failed, dialogue, host_words);
                }
                break;
            case LoginStep::SendPassword:
                if (!send_or_report(connection.socket, std::string(password) + "\r\n", log)) {
                    return ended(LoginResult::Failed, dialogue, host_words);
                }
                break;
            case LoginStep::Refused: return ended(LoginResult::Refused, dialogue, host_words);
            case LoginStep::Done:
                // `prompt` is filled in on this way out only; the other results leave the caller's
                // string untouched.
                login_reply_prompt(dialogue, prompt);
                log_format(log, "\r\n%s", {prompt});
                return LoginResult::LoggedIn;
        }
    }
}
