// The pager of the device's long reports.

#include "pager.h"

#include <string>

namespace {
std::string_view prompt_of(PagerStyle style) {
    return style == PagerStyle::Space ? kSpacePrompt : kMorePrompt;
}

std::string erased_prompt(PagerStyle style) {
    const std::size_t width = prompt_of(style).size();
    if (style == PagerStyle::Space) return "\r" + std::string(width, ' ') + "\r";
    std::string back(width, '\b');
    return back + std::string(width, ' ') + back;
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

bool quits(char key) { return key == 'q' || key == 'Q'; }

/// The key that ends the wait at the prompt: any key for More; for Space
/// only space, Return or 'q'.
KeyRead read_pager_key(Connection& connection, PagerStyle style) {
    for (;;) {
        KeyRead read = read_key(connection);
        if (read.status != Input::Ok || style == PagerStyle::More) return read;
        if (read.key == ' ' || read.key == kEnterKey || quits(read.key)) return read;
    }
}
}   // namespace

Input show_paged(Connection& connection, std::string_view text, int terminal_length,
                 PagerStyle style) {
    const int page_lines = terminal_length > 1 ? terminal_length - 1 : 0;
    int lines = page_lines;
    std::size_t at = 0;
    for (;;) {
        std::string page = take_lines(text, at, lines);
        bool last = at >= text.size();
        if (!last) page += prompt_of(style);
        if (!send_text(connection, page)) return Input::Closed;
        if (last) return Input::Ok;
        KeyRead read = read_pager_key(connection, style);
        if (read.status != Input::Ok) return read.status;
        if (!send_text(connection, erased_prompt(style))) return Input::Closed;
        if (quits(read.key)) return Input::Ok;
        lines = style == PagerStyle::Space && read.key == kEnterKey ? 1 : page_lines;
    }
}
