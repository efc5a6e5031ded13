// The login step machine fed a fuzzed host's text: whatever the host sends,
// the dialogue sends the user name at most once and before the password,
// the password at most once, ends once the host closes, keeps its memory
// bounded, and its outcome agrees with what the reply said.

#include "device/login.h"
#include "fuzz_input.h"

namespace {
bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view last_line(std::string_view text) {
    std::size_t lf = text.rfind('\n');
    return lf == std::string_view::npos ? text : text.substr(lf + 1);
}

/// A last line that asks for credentials: a word of a login prompt, and a
/// colon or that word last.
bool asks_again(std::string_view reply) {
    std::string_view line = last_line(reply);
    std::size_t end = line.find_last_not_of(" \t\r\f");
    std::string_view text = line.substr(0, end == std::string_view::npos ? 0 : end + 1);
    bool ends_as_prompt = text.ends_with(":") || text.ends_with("assword") ||
                          text.ends_with("ogin") || text.ends_with("ser") ||
                          text.ends_with("sername");
    return ends_as_prompt && !holds(line, "ast") &&
           (holds(line, "ser") || holds(line, "ogin") || holds(line, "assword"));
}

bool ended(LoginStep step) {
    return step == LoginStep::Refused || step == LoginStep::Done || step == LoginStep::Closed;
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> reads = fuzzed_reads(data, size);
    LoginDialogue dialogue = login_start();
    int users = 0;
    int passwords = 0;
    std::string reply;   // the host's text after the password, in full
    LoginStep step = LoginStep::Wait;
    auto take = [&](LoginStep next) {
        if (next == LoginStep::SendUser) {
            check(users == 0 && passwords == 0, "the user name sent twice or after the password");
            ++users;
        }
        if (next == LoginStep::SendPassword) {
            check(passwords == 0, "the password sent twice");
            ++passwords;
        }
        step = next;
    };
    for (const std::string& read : reads) {
        bool replying = login_awaits_reply(dialogue);
        take(login_step(dialogue, LoginEvent::Text, read));
        if (replying) reply += read;
        check(dialogue.text.tail.size() <= 2 * kCollectedKeep + read.size(),
              "the collected text grows without bound");
        if (ended(step)) break;
    }
    // The host falls silent, then closes: the dialogue ends.
    if (!ended(step) && login_awaits_reply(dialogue)) {
        take(login_step(dialogue, LoginEvent::Silent, {}));
        check(ended(step), "the reply did not end at the silence");
        check((step == LoginStep::Refused) == asks_again(reply),
              "the outcome does not follow the reply's last line");
    }
    if (!ended(step)) take(login_step(dialogue, LoginEvent::Closed, {}));
    check(ended(step), "the dialogue never ended");
    check(passwords == 1 || step == LoginStep::Closed,
          "the dialogue ended without sending the password");
    if (step == LoginStep::Refused)
        check(asks_again(reply), "a refusal of a reply that asks nothing");
    std::string prompt = "old$ ";
    if (step == LoginStep::Done && login_reply_prompt(dialogue, prompt)) {
        check(!holds(prompt, "\n"), "a prompt of more than one line");
        check(reply.ends_with(prompt), "a prompt that is not the reply's last line");
    }
    return 0;
}
