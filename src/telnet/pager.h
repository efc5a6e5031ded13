#pragma once
// The pager window of a command's output, and the guard against a pager that
// repeats itself after every answer.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kPagerWindow = 200;

/// The last characters of the output since the last pager answer.
struct PagerWindow {
    char text[kPagerWindow];
    std::size_t length = 0;
};

/// Appends `data` and keeps the last kPagerWindow characters.
void pager_append(PagerWindow& window, std::string_view data);
/// "More", "MORE" or "more" anywhere in the window.
bool pager_prompt_seen(const PagerWindow& window);

/// After this many answers in a row that each brought back the same bytes as
/// the answer before, the pager is taken to be stuck and is left alone.
inline constexpr int kMaxRepeatedAnswers = 50;
/// Replies to an answer longer than this never count as repeats.
inline constexpr std::size_t kMaxComparedReply = 65536;

struct PagerReplies {
    int answers = 0;          ///< answers sent so far
    int repeats_in_row = 0;
    bool given_up = false;
    std::string previous;     ///< what arrived after the answer before the last
    std::string current;      ///< what arrived after the last answer
    bool previous_too_long = false;
    bool current_too_long = false;
};

/// Records output that arrived after the last answer.
void pager_record(PagerReplies& replies, std::string_view data);
/// Called at each pager prompt: true when an answer should go out.
bool pager_should_answer(PagerReplies& replies);
