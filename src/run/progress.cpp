// The progress line: its text, and its drawing on a terminal.

#include "run/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string_view>

#include "output/descriptor.h"

namespace {
constexpr std::string_view kShortened = "...";
// Back to the first column, then the ANSI sequence that erases to the end of the line.
constexpr std::string_view kClear = "\r\x1b[K";

std::string step_text(const ProgressState& state) {
    switch (state.step) {
        case ProgressStep::Starting: return "starting";
        case ProgressStep::Connecting: return "connecting";
        case ProgressStep::LoggingIn: return "logging in";
        case ProgressStep::Command: return "command " + std::to_string(state.command_number);
        case ProgressStep::LoggingOut: return "logging out";
        case ProgressStep::Done: return "done";
    }
    return "";
}

// The host ends up on a terminal, where a control byte could move the cursor or start an escape
// sequence. One "?" for each such byte also keeps the length equal to the columns used, which
// format_progress counts on.
std::string harmless(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c < 0x20 || c > 0x7e) c = '?';   // char is signed: bytes above 0x7f are negative
    }
    return out;
}

/// Keeps both ends of the host, which tell hosts apart best ("rtr1....net:23").
std::string shorten_middle(const std::string& text, std::size_t room) {
    if (text.size() <= room) return text;
    // There is no room for the dots and a character besides, so the start alone is kept.
    if (room <= kShortened.size()) return text.substr(0, room);
    std::size_t kept = room - kShortened.size();
    // The odd character goes to the front. "router-10.lab:23" in a room of 12 keeps 9 characters,
    // 5 and 4: "route...b:23".
    std::size_t head = (kept + 1) / 2;
    return text.substr(0, head) + std::string(kShortened) +
           text.substr(text.size() - (kept - head));
}

std::size_t terminal_width(int fd) {
    winsize size{};
    int result;
    do {
        // Tried again when a signal interrupts it. Another failure, or a width of 0, gives the
        // default width.
        result = ioctl(fd, TIOCGWINSZ, &size);
    } while (result != 0 && errno == EINTR);
    return result == 0 && size.ws_col > 0 ? size.ws_col : kDefaultTerminalWidth;
}

/// A terminal that refuses the bytes gives the line up.
void draw(ProgressWriter& writer, std::string_view bytes) {
    if (write_all(writer.fd, bytes).error != 0) {
        writer.active = false;
        writer.shown = false;
    }
}
}   // namespace

// Whole seconds, rounded down, with hours only from 3600 s on: 59999 ms gives "0:59" and 3725000
// ms gives "1:02:05". A negative time shows as "0:00".
std::string format_elapsed(std::chrono::milliseconds elapsed) {
    long long seconds = elapsed.count() < 0 ? 0 : elapsed.count() / 1000;
    auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (seconds < 3600) return std::to_string(seconds / 60) + ":" + two(seconds % 60);
    return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

std::string format_progress(const ProgressState& state, std::size_t width) {
    // The last column stays free, as filling it can make a terminal wrap; a width of 80 leaves 79.
    std::size_t room = width > 1 ? width - 1 : 0;
    std::string head = "line " + std::to_string(state.script_line) + "/" +
                       std::to_string(state.script_lines) + "  ";
    std::string tail = step_text(state) + "  " + format_elapsed(state.elapsed);
    if (state.failures > 0) tail += "  " + std::to_string(state.failures) + " failed";
    std::string host = harmless(state.host);
    std::string line;
    if (host.empty()) {
        line = head + tail;
    } else {
        std::size_t fixed = head.size() + 2 + tail.size();
        // The host gives way first, down to a few characters; then the end is cut.
        constexpr std::size_t kLeastHost = 8;
        // The sizes are unsigned, so the comparison must come before the subtraction.
        std::size_t host_room = room > fixed ? room - fixed : 0;
        // With room 40 and 36 fixed characters only 4 are left, so a long host still gets 8. The
        // line grows to 44 and loses its last 4 below.
        if (host_room < kLeastHost) host_room = std::min(host.size(), kLeastHost);
        line = head + shorten_middle(host, host_room) + "  " + tail;
    }
    if (line.size() > room) line.resize(room);
    return line;
}

ProgressWriter make_progress_writer(bool wanted, int fd, int output_fd) {
    ProgressWriter writer;
    writer.fd = fd;
    writer.active = wanted && isatty(fd) == 1;
    writer.output_is_terminal = isatty(output_fd) == 1;
    return writer;
}

void show_progress(ProgressWriter& writer, const ProgressState& state,
                   std::chrono::steady_clock::time_point now) {
    // While the output stands in the middle of a line, drawing would overwrite it.
    if (!writer.active || writer.output_mid_line) return;
    bool drawn_before = writer.last_draw != std::chrono::steady_clock::time_point{};
    if (drawn_before && now - writer.last_draw < writer.min_interval) return;
    std::string line = format_progress(state, terminal_width(writer.fd));
    // After clear_progress `shown` is false, so the same text is drawn again.
    if (writer.shown && line == writer.last_line) return;
    writer.last_draw = now;
    writer.last_line = line;
    // Set before drawing, because draw resets it when the write fails.
    writer.shown = true;
    // Overwrites in place; the erase at the end removes what is left of a longer line.
    draw(writer, "\r" + line + "\x1b[K");
}

void clear_progress(ProgressWriter& writer) {
    if (!writer.active || !writer.shown) return;
    writer.shown = false;
    draw(writer, kClear);
}

// Call it before the text is written. Output that goes elsewhere than a terminal cannot collide
// with the line, so nothing is cleared.
void progress_before_output(ProgressWriter& writer, std::string_view text) {
    if (!writer.output_is_terminal || text.empty()) return;
    clear_progress(writer);
    // Holds show_progress back until some later text ends in a newline.
    writer.output_mid_line = text.back() != '\n';
}
