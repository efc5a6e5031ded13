// Following the command's echo through terminal output.

#include "device/echo_watch.h"

#include "output/blanks.h"

namespace {
// Finds where a command's echo ends in text that arrives in pieces. echo_watch_start keeps the
// command's last characters, and echo_watch_feed builds up the visible line across reads until it
// ends in them. A match or an exhausted search goes through finish, and from then on the watch
// takes no more text.
void new_line(EchoWatch& watch) {
    watch.line.clear();
    watch.line_overlong = false;
}

void finish(EchoWatch& watch, bool found) {
    watch.done = true;
    watch.found = found;
    // With the tail "show ver" and the line "sw1# show ver", the prompt becomes "sw1#". A tail cut
    // from a longer command, or a line whose front was dropped, would give a wrong prompt, so it
    // stays empty.
    if (!found || !watch.whole_command || watch.line_overlong) return;
    std::string_view before(watch.line);
    before.remove_suffix(watch.tail.size());
    before = trim_trailing_blanks(before);
    watch.prompt = before;
}
}   // namespace

EchoWatch echo_watch_start(std::string_view command) {
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
        command.remove_suffix(1);
    }
    EchoWatch watch;
    watch.whole_command = command.size() <= kEchoTail;
    // A command of 40 characters is kept from offset 8 on, one of up to 32 whole.
    watch.tail = command.substr(command.size() > kEchoTail ? command.size() - kEchoTail : 0);
    // A command of blanks only is no echo to wait for.
    bool visible = false;
    for (char c : watch.tail) visible = visible || !is_blank(c);
    if (!visible) watch.done = true;
    return watch;
}

std::size_t echo_watch_feed(EchoWatch& watch, std::string_view data) {
    if (watch.done) return std::string_view::npos;
    const std::string_view tail = watch.tail;
    for (std::size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (!visible_step(watch.scan, c)) continue;
        if (c == '\n' || c == '\r') {
            new_line(watch);
            continue;
        }
        if (c == '\0' || c == '\a') continue;
        if (watch.line.size() >= kEchoLineKept + tail.size()) {
            // Only the last characters matter for the match from here on.
            watch.line.erase(0, watch.line.size() - tail.size());
            watch.line_overlong = true;
        }
        watch.line.push_back(c);
        if (watch.line.size() >= tail.size() &&
            std::string_view(watch.line).substr(watch.line.size() - tail.size()) == tail) {
            finish(watch, true);
            return i + 1;
        }
        // The count runs on across lines and reads; new_line does not reset it.
        if (++watch.searched >= kEchoSearchLimit) {
            finish(watch, false);
            return i + 1;
        }
    }
    return std::string_view::npos;
}
