// The prompt matcher: control sequences out, then a prefix and an ending test.

#include "telnet/prompt_line.h"

#include <cstring>

namespace {
constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

enum class Scan { Text, Esc, Csi, Osc };

/// Walks `text`, passing each byte outside control sequences to `keep`;
/// returns where the walk ended, so an unfinished sequence shows.
template <typename Keep>
Scan scan_visible(std::string_view text, Keep keep) {
    Scan scan = Scan::Text;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (scan) {
            case Scan::Text:
                if (c == kEsc) {
                    scan = Scan::Esc;
                } else {
                    keep(c);
                }
                break;
            case Scan::Esc:
                scan = c == '[' ? Scan::Csi : c == ']' ? Scan::Osc : Scan::Text;
                break;
            case Scan::Csi:
                if (byte >= 0x40 && byte <= 0x7e) scan = Scan::Text;
                break;
            case Scan::Osc:
                if (c == kBel) {
                    scan = Scan::Text;
                } else if (c == kEsc) {
                    // ESC "\" ends the title as a two-byte sequence; any other
                    // ESC cuts it short and starts a sequence of its own.
                    scan = Scan::Esc;
                }
                break;
        }
    }
    return scan;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == '@';
}

std::string_view without_leading_bracket(std::string_view text) {
    if (!text.empty() && (text[0] == '[' || text[0] == '<' || text[0] == '(')) {
        text.remove_prefix(1);
    }
    return text;
}

/// `visible` (no control sequences) ends, trailing blanks aside, like a prompt.
bool visible_ends_like_prompt(std::string_view visible) {
    while (!visible.empty() && is_blank(visible.back())) visible.remove_suffix(1);
    constexpr std::string_view kPromptEnds = "#>$%]";
    return !visible.empty() && kPromptEnds.find(visible.back()) != std::string_view::npos;
}
}  // namespace

std::string without_control_sequences(std::string_view text) {
    std::string visible;
    visible.reserve(text.size());
    scan_visible(text, [&](char c) { visible.push_back(c); });
    return visible;
}

bool ends_inside_control_sequence(std::string_view text) {
    return scan_visible(text, [](char) {}) != Scan::Text;
}

std::string_view last_line(std::string_view text) {
    std::size_t end = text.find_last_of("\r\n");
    return end == std::string_view::npos ? text : text.substr(end + 1);
}

std::string prompt_name(std::string_view kept_prompt) {
    std::string visible = without_control_sequences(last_line(kept_prompt));
    std::string_view name = without_leading_bracket(visible);
    std::size_t end = 0;
    while (end < name.size() && is_name_character(name[end])) ++end;
    return std::string(name.substr(0, end));
}

bool is_prompt_line(std::string_view line, std::string_view name) {
    if (name.empty() || ends_inside_control_sequence(line)) return false;
    std::string visible = without_control_sequences(line);
    if (visible.size() > kMaxPromptLine) return false;
    return without_leading_bracket(visible).starts_with(name) && visible_ends_like_prompt(visible);
}

bool ends_like_prompt(std::string_view line) {
    if (ends_inside_control_sequence(line)) return false;
    return visible_ends_like_prompt(without_control_sequences(line));
}

void prompt_watch_feed(PromptWatch& watch, std::string_view data) {
    std::size_t end = data.find_last_of("\r\n");
    if (end != std::string_view::npos) {
        data.remove_prefix(end + 1);
        watch.length = 0;
        watch.overlong = false;
    }
    if (watch.overlong) return;
    if (watch.length + data.size() > kMaxWatchedLine) {
        watch.overlong = true;
        watch.length = 0;
        return;
    }
    std::memcpy(watch.line + watch.length, data.data(), data.size());
    watch.length += data.size();
}

void prompt_watch_reset(PromptWatch& watch) {
    watch.length = 0;
    watch.overlong = false;
}

bool watch_ends_with_prompt_line(const PromptWatch& watch, std::string_view name) {
    return !watch.overlong && is_prompt_line({watch.line, watch.length}, name);
}

bool watch_ends_like_prompt(const PromptWatch& watch) {
    return !watch.overlong && ends_like_prompt({watch.line, watch.length});
}
