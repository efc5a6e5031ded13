// The pager window and the stuck-pager guard.

#include "telnet/pager.h"

#include <cstring>

void pager_append(PagerWindow& window, std::string_view data) {
    if (data.size() >= kPagerWindow) {
        std::memcpy(window.text, data.data() + data.size() - kPagerWindow, kPagerWindow);
        window.length = kPagerWindow;
        return;
    }
    std::size_t total = window.length + data.size();
    if (total > kPagerWindow) {
        std::size_t drop = total - kPagerWindow;
        std::memmove(window.text, window.text + drop, window.length - drop);
        window.length -= drop;
    }
    std::memcpy(window.text + window.length, data.data(), data.size());
    window.length += data.size();
}

bool pager_prompt_seen(const PagerWindow& window) {
    std::string_view text(window.text, window.length);
    return text.find("More") != std::string_view::npos ||
           text.find("MORE") != std::string_view::npos ||
           text.find("more") != std::string_view::npos;
}

void pager_record(PagerReplies& replies, std::string_view data) {
    if (replies.answers == 0 || replies.current_too_long) return;
    if (replies.current.size() + data.size() > kMaxComparedReply) {
        replies.current_too_long = true;
        replies.current.clear();
        return;
    }
    replies.current.append(data);
}

bool pager_should_answer(PagerReplies& replies) {
    if (replies.given_up) return false;
    if (replies.answers >= 2) {
        bool same = !replies.current_too_long && !replies.previous_too_long &&
                    replies.current == replies.previous;
        replies.repeats_in_row = same ? replies.repeats_in_row + 1 : 0;
    }
    if (replies.answers >= 1) {
        replies.previous.swap(replies.current);
        replies.current.clear();
        replies.previous_too_long = replies.current_too_long;
        replies.current_too_long = false;
    }
    if (replies.repeats_in_row >= kMaxRepeatedAnswers) {
        replies.given_up = true;
        return false;
    }
    ++replies.answers;
    return true;
}
