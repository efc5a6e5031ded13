#pragma once
// The host's text gathered during one phase of the login dialogue.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// The text is kept as a tail of at least kCollectedKeep bytes, so a host that
/// never sends a prompt cannot exhaust memory. Which of the watched substrings
/// have appeared is remembered for the whole text, kept or not.
struct CollectedText {
    std::vector<std::string_view> watched;
    std::vector<bool> seen;
    std::string tail;
    bool line_feed_seen = false;
};

inline constexpr std::size_t kCollectedKeep = 64 * 1024;

void collect_start(CollectedText& text, std::initializer_list<std::string_view> watched);
void collect_append(CollectedText& text, std::string_view data);
bool collect_saw(const CollectedText& text, std::string_view watched);
bool collect_saw_any(const CollectedText& text, std::initializer_list<std::string_view> watched);
/// Sets `line` to the text after the last line feed; false when none came.
bool collect_last_line(const CollectedText& text, std::string& line);
