// The pager of the device's long reports.

#include "pager.h"

#include <string>

namespace {
std::string erased_prompt() {
    std::string back(kMorePrompt.size(), '\b');
    return back + std::string(kMorePrompt.size(), ' ') + back;
}

/// The next `count` lines of `text` from `at`, with CR LF; moves `at` on.
std::string take_lines(std::string_view text, std::size_t& at, int count) {
    std::string page;
    for (int i = 0; (count <= 0 || i < count) && at < text.size(); ++i) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        page.append(text.substr(at, end - at));
        page += "\r\n";
        at = end + 1;
    }
    return page;
}
}  // namespace

Input show_paged(Connection& connection, std::string_view text, int terminal_length) {
    const int page_lines = terminal_length > 1 ? terminal_length - 1 : 0;
    std::size_t at = 0;
    for (;;) {
        std::string page = take_lines(text, at, page_lines);
        bool last = at >= text.size();
        if (!last) page += kMorePrompt;
        if (!send_text(connection, page)) return Input::Closed;
        if (last) return Input::Ok;
        KeyRead read = read_key(connection);
        if (read.status != Input::Ok) return read.status;
        if (!send_text(connection, erased_prompt())) return Input::Closed;
        if (read.key == 'q' || read.key == 'Q') return Input::Ok;
    }
}
