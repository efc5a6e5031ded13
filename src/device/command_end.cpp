// The end of a command's output, from its last line.

#include "device/command_end.h"

#include "device/prompt_line.h"

EndDecision decide_command_end(std::string_view visible, EchoState echo, std::string_view exact,
                               std::string_view name, bool first_line) {
    if (echo == EchoState::OnEchoLine || visible.empty()) return {};
    bool own_prompt = !exact.empty() && visible == exact;
    bool loose_prompt = !name.empty() && is_prompt_line(visible, name);
    bool question = first_line && is_question_line(visible);
    bool other_prompt = looks_like_a_compact_prompt(visible);
    if (echo == EchoState::Awaited) {
        // The echo may have been changed past recognition (a secret typed
        // without echo, a line the device redrew): only the silence decides.
        if (own_prompt || loose_prompt || other_prompt) {
            return {EndRule::AfterSilence, CommandEnd::Prompt, !own_prompt};
        }
        if (question) return {EndRule::AfterSilence, CommandEnd::Question, false};
        return {};
    }
    if (own_prompt) return {EndRule::Now, CommandEnd::Prompt, false};
    if (loose_prompt) return {EndRule::AfterQuiet, CommandEnd::Prompt, true};
    if (question) return {EndRule::AfterQuiet, CommandEnd::Question, false};
    if (other_prompt) return {EndRule::AfterSilence, CommandEnd::Prompt, true};
    return {};
}
