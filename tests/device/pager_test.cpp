// Which pager prompt the window holds and what goes back for it.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "device/pager.h"

using namespace std::string_literals;

namespace {

PagerAnswer answer_after(const std::vector<std::string>& appends) {
    PagerWindow window;
    for (const std::string& data : appends) pager_append(window, data);
    return pager_answer_for(window);
}

/// The search as a separate find for each prompt, in the order of the rule.
PagerAnswer answer_by_finds(std::string_view text) {
    auto holds = [text](std::string_view word) {
        return text.find(word) != std::string_view::npos;
    };
    if (holds("More") || holds("MORE") || holds("more")) return PagerAnswer::Return;
    if (holds("<SPACE>") || holds("<space>") || holds("SPACE n Next Page")) {
        return PagerAnswer::Space;
    }
    if (holds("any key to continue")) return PagerAnswer::Return;
    return PagerAnswer::None;
}

/// Random output: filler with here and there a prompt or a piece of one,
/// so that a window holds none, one or several.
std::string random_output(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> kPromptPieces = {"More",
                                                           "MORE",
                                                           "more",
                                                           "Mor",
                                                           "e",
                                                           "MO",
                                                           "RE",
                                                           "mo",
                                                           "re",
                                                           "<SPACE>",
                                                           "<space>",
                                                           "<SPA",
                                                           "CE>",
                                                           "<spa",
                                                           "ce>",
                                                           "SPACE n Next Page",
                                                           "SPACE n ",
                                                           "Next Page",
                                                           "any key to continue",
                                                           "any key to continu",
                                                           "any key",
                                                           " to continue",
                                                           "a",
                                                           "m",
                                                           "M",
                                                           "S",
                                                           "<",
                                                           ">"};
    static const std::vector<std::string> kFiller = {
        " ", "x", "\r\n", std::string("\0", 1), "--", "line of output", std::string(150, '.')};
    std::string out;
    for (std::size_t i = 0; i < pieces; ++i) {
        out += random() % 8 == 0 ? kPromptPieces[random() % kPromptPieces.size()]
                                 : kFiller[random() % kFiller.size()];
    }
    return out;
}

}   // namespace

TEST(PagerAnswerFor, PromptsOfCommonSystems) {
    struct Case {
        std::string window;
        PagerAnswer answer;
    };
    const std::vector<Case> cases = {
        {"interface Gi0/1\r\n --More-- ", PagerAnswer::Return},
        {"<--- More --->", PagerAnswer::Return},
        {"---(more 45%)---", PagerAnswer::Return},
        {"-- MORE --, next page: Space, next line: Enter, quit: Control-C", PagerAnswer::Return},
        {"Press <SPACE> to continue or <Q> to quit:", PagerAnswer::Space},
        {"Press <space>(page)/<enter>(line)/q(quit) to continue...", PagerAnswer::Space},
        {"Press <SPACE> to cont...", PagerAnswer::Space},
        {"CTRL+C ESC q Quit SPACE n Next Page ENTER Next Entry a All", PagerAnswer::Space},
        {"Press any key to continue (Q to quit)", PagerAnswer::Return},
        {"Press any key to continue", PagerAnswer::Return},
        // "More" wins whatever else the window holds.
        {"Press <SPACE> for more", PagerAnswer::Return},
        {"--More-- any key to continue", PagerAnswer::Return},
        // A space serves a prompt that asks for both.
        {"Press any key to continue, <SPACE> for a page", PagerAnswer::Space},
        // Case as written, nothing else.
        {"Press <Space> to continue", PagerAnswer::None},
        {"ANY KEY TO CONTINUE", PagerAnswer::None},
        {"space n next page", PagerAnswer::None},
        {"Press SPACE to continue", PagerAnswer::None},
        {"router#", PagerAnswer::None},
        {"", PagerAnswer::None},
        // Inside a line of output (an echo, a description) it counts as well.
        {"router#show interfaces <SPACE> brief\r\n", PagerAnswer::Space},
        {"a\0b --More-- "s, PagerAnswer::Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.window));
        EXPECT_EQ(answer_after({c.window}), c.answer);
        EXPECT_EQ(pager_answer_in(c.window), c.answer);
    }
}

TEST(PagerAnswerFor, PromptSplitAcrossTwoAppendsIsFound) {
    const std::vector<std::pair<std::string, PagerAnswer>> prompts = {
        {"Press <SPACE> to continue or <Q> to quit:", PagerAnswer::Space},
        {"CTRL+C ESC q Quit SPACE n Next Page ENTER Next Entry a All", PagerAnswer::Space},
        {"Press any key to continue (Q to quit)", PagerAnswer::Return},
        {" --More-- ", PagerAnswer::Return},
    };
    for (const auto& [prompt, answer] : prompts) {
        for (std::size_t cut = 0; cut <= prompt.size(); ++cut) {
            SCOPED_TRACE(prompt + " cut at " + std::to_string(cut));
            EXPECT_EQ(answer_after({"line\r\n" + prompt.substr(0, cut), prompt.substr(cut)}),
                      answer);
            // Searched after the first part too, as after every read.
            PagerWindow window;
            pager_append(window, "line\r\n" + prompt.substr(0, cut));
            bool whole = pager_answer_for(window) != PagerAnswer::None;
            if (whole) window.length = 0;
            pager_append(window, prompt.substr(cut));
            EXPECT_EQ(whole ? answer : pager_answer_for(window), answer);
        }
    }
}

TEST(PagerAnswerFor, OnlyTheLastWindowOfCharactersCounts) {
    const std::string prompt = "<SPACE>";
    const std::string filler_to_edge(kPagerWindow - prompt.size(), 'x');
    // The prompt's first character at the window's first position: still seen.
    EXPECT_EQ(answer_after({prompt, filler_to_edge}), PagerAnswer::Space);
    EXPECT_EQ(answer_after({prompt + filler_to_edge}), PagerAnswer::Space);
    // One character more and it has left the window, whether it came in the
    // same append or an earlier one.
    EXPECT_EQ(answer_after({prompt, filler_to_edge + "x"}), PagerAnswer::None);
    EXPECT_EQ(answer_after({prompt + filler_to_edge + "x"}), PagerAnswer::None);
    // Half of it pushed out leaves a text that is no prompt.
    EXPECT_EQ(answer_after({prompt, filler_to_edge + "xxx"}), PagerAnswer::None);
}

TEST(PagerAnswerFor, SameAnswersAsAFindForEachPrompt) {
    std::mt19937 random(20261221);
    for (int round = 0; round < 4000; ++round) {
        PagerWindow window;
        std::string output;   // everything appended since the window was emptied
        // Each round appends reads of 0 to 12 pieces, searching after
        // each, and empties the window at a prompt only in every other
        // round, so a prompt found stays in the window for the next searches.
        bool empty_at_prompt = round % 2 == 0;
        for (int read = 0; read < 16; ++read) {
            std::string data = random_output(random, random() % 13);
            pager_append(window, data);
            output += data;
            std::string_view expected_window(output);
            if (expected_window.size() > kPagerWindow) {
                expected_window.remove_prefix(expected_window.size() - kPagerWindow);
            }
            ASSERT_EQ(std::string_view(window.text, window.length), expected_window);
            PagerAnswer expected = answer_by_finds(expected_window);
            ASSERT_EQ(pager_answer_in(expected_window), expected) << testing::PrintToString(output);
            ASSERT_EQ(pager_answer_for(window), expected) << testing::PrintToString(output);
            if (expected != PagerAnswer::None && empty_at_prompt) {
                window.length = 0;
                output.clear();
            }
        }
    }
}

TEST(PagerAnswerBytes, ByPromptAndMode) {
    struct Case {
        PagerAnswer answer;
        PagerAnswerMode mode;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {PagerAnswer::None, PagerAnswerMode::Return, ""},
        {PagerAnswer::None, PagerAnswerMode::Space, ""},
        {PagerAnswer::Return, PagerAnswerMode::Return, "\r\0"s},
        {PagerAnswer::Return, PagerAnswerMode::Space, " "},
        {PagerAnswer::Space, PagerAnswerMode::Return, " "},
        {PagerAnswer::Space, PagerAnswerMode::Space, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + static_cast<int>(c.mode));
        EXPECT_EQ(std::string(pager_answer_bytes(c.answer, c.mode)), c.bytes);
    }
}

TEST(PagerWindow, KeepsTheLastCharactersInOrder) {
    PagerWindow window;
    pager_append(window, "--Mo");
    pager_append(window, "re");
    EXPECT_EQ(pager_answer_for(window), PagerAnswer::Return);
    window.length = 0;
    // A prompt more than 200 characters before the end of the output is out of the window.
    pager_append(window, "more" + std::string(200, '.'));
    EXPECT_EQ(pager_answer_for(window), PagerAnswer::None);
    pager_append(window, std::string(150, '.') + "MO");
    pager_append(window, "RE" + std::string(100, '.'));
    EXPECT_EQ(pager_answer_for(window), PagerAnswer::Return);
    EXPECT_EQ(window.length, kPagerWindow);
}

TEST(PagerReplies, GivesUpAfterFiftyIdenticalReplies) {
    PagerReplies replies;
    int answered = 0;
    pager_record(replies, "before the first answer is no reply");
    for (int i = 0; i < 200 && pager_should_answer(replies); ++i) {
        ++answered;
        pager_record(replies, "--More--(END)");
    }
    EXPECT_EQ(answered, 51);   // the first, then 50 that each brought the same back

    PagerReplies differing;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(pager_should_answer(differing)) << i;
        pager_record(differing, i % 2 ? "a--More--" : "b--More--");
    }
}
