// Matching typed words against the command table.

#include "commands.h"

#include <algorithm>
#include <vector>

namespace {
// Turns a typed line into a CommandId by narrowing the command table one word at a time.
// parse_command splits the line, then keeps for each position the forms whose word there fits the
// typed one. No form left means Invalid, and two different table words mean Ambiguous. Once the
// words run out, a form of exactly that length wins; otherwise the line is Incomplete. kNumber
// marks a table position that takes a number instead of a fixed word.
constexpr std::string_view kNumber = "<0-512>";

struct CommandForm {
    std::vector<std::string_view> words;
    CommandId id;
};

const std::vector<CommandForm>& command_forms() {
    static const std::vector<CommandForm> forms = {
        {{"show", "version"}, CommandId::ShowVersion},
        {{"show", "running-config"}, CommandId::ShowRunningConfig},
        {{"show", "logging"}, CommandId::ShowLogging},
        {{"show", "clock"}, CommandId::ShowClock},
        {{"terminal", "length", kNumber}, CommandId::TerminalLength},
        {{"enable"}, CommandId::Enable},
        {{"disable"}, CommandId::Disable},
        {{"exit"}, CommandId::Logout},
        {{"logout"}, CommandId::Logout},
        {{"quit"}, CommandId::Logout},
    };
    return forms;
}

bool fits(std::string_view form_word, std::string_view typed) {
    if (form_word == kNumber) {
        // The length and digit tests come first so that stoi cannot overflow or throw: "512" fits,
        // "513" and "0512" do not. The typed word must not be empty, which split_words ensures.
        return typed.size() <= 3 &&
               std::all_of(typed.begin(), typed.end(),
                           [](char c) { return c >= '0' && c <= '9'; }) &&
               std::stoi(std::string(typed)) <= 512;
    }
    // substr clamps to the table word, so "sh" fits "show" but "shows" does not.
    return form_word.substr(0, typed.size()) == typed;
}

struct Word {
    std::string_view text;
    std::size_t column;
};

std::vector<Word> split_words(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back({line.substr(start, i - start), start});
    }
    return words;
}
}   // namespace

ParsedCommand parse_command(std::string_view line) {
    std::vector<Word> words = split_words(line);
    if (words.empty()) return {};
    std::vector<const CommandForm*> candidates;
    for (const CommandForm& form : command_forms()) candidates.push_back(&form);

    ParsedCommand parsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::vector<const CommandForm*> fitting;
        std::vector<std::string_view> distinct;
        for (const CommandForm* form : candidates) {
            if (i >= form->words.size() || !fits(form->words[i], words[i].text)) continue;
            fitting.push_back(form);
            // Counts different words, not forms: "sh" fits four forms but names one word, so it is
            // not ambiguous, while "e" fits both "enable" and "exit" and is.
            if (std::find(distinct.begin(), distinct.end(), form->words[i]) == distinct.end()) {
                distinct.push_back(form->words[i]);
            }
        }
        if (fitting.empty()) return {CommandId::Invalid, words[i].column, {}};
        if (distinct.size() > 1) return {CommandId::Ambiguous, words[i].column, {}};
        if (distinct[0] == kNumber) parsed.number = std::string(words[i].text);
        candidates = std::move(fitting);
    }
    for (const CommandForm* form : candidates) {
        // The forms left agree on the words typed so far but may be longer: "show" leaves four
        // forms of two words and ends as Incomplete.
        if (form->words.size() == words.size()) {
            parsed.id = form->id;
            return parsed;
        }
    }
    return {CommandId::Incomplete, line.size(), {}};
}
