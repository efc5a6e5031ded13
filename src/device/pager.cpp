// The pager window and the stuck-pager guard.

#include "device/pager.h"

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

PagerAnswer pager_answer_in(std::string_view text) {
    auto holds = [text](std::string_view word) {
        return text.find(word) != std::string_view::npos;
    };
    if (holds("More") || holds("MORE") || holds("more")) return PagerAnswer::Return;
    // Space before "any key": a space serves a prompt that holds both.
    if (holds("<SPACE>") || holds("<space>") || holds("SPACE n Next Page")) {
        return PagerAnswer::Space;
    }
    if (holds("any key to continue")) return PagerAnswer::Return;
    return PagerAnswer::None;
}

PagerAnswer pager_answer_for(const PagerWindow& window) {
    return pager_answer_in(std::string_view(window.text, window.length));
}

std::string_view pager_answer_bytes(PagerAnswer answer, PagerAnswerMode mode) {
    using namespace std::string_view_literals;
    if (answer == PagerAnswer::None) return {};
    if (answer == PagerAnswer::Space || mode == PagerAnswerMode::Space) return " "sv;
    return "\r\0"sv;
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
