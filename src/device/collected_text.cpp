// The login dialogue's collected text, bounded.

#include "device/collected_text.h"

#include <algorithm>

// Gathers a phase's text piece by piece, noting which watched substrings have appeared and keeping
// only the end of the text. A start must come before the appends, as it sets the flags to match
// the list. The watched texts are held as views, so their characters must outlive the collection.
void collect_start(CollectedText& text, std::initializer_list<std::string_view> watched) {
    text.watched.assign(watched.begin(), watched.end());
    text.seen.assign(text.watched.size(), false);
    text.tail.clear();
    text.line_feed_seen = false;
}

void collect_append(CollectedText& text, std::string_view data) {
    if (data.empty()) return;
    std::size_t longest = 0;
    for (std::string_view w : text.watched) longest = std::max(longest, w.size());
    // Search only the new data and the few bytes before it that a watched
    // substring may straddle.
    std::size_t from = text.tail.size() > longest ? text.tail.size() - longest : 0;
    // The search start was taken from the length before this append: with 100 bytes kept and a
    // longest watched text of 6, it begins at 94.
    text.tail.append(data);
    std::string_view fresh = std::string_view(text.tail).substr(from);
    for (std::size_t i = 0; i < text.watched.size(); ++i) {
        if (!text.seen[i] && fresh.find(text.watched[i]) != std::string_view::npos) {
            text.seen[i] = true;
        }
    }
    if (data.find('\n') != std::string_view::npos) text.line_feed_seen = true;
    // Trimming waits for more than 128 KiB and then keeps the last 64 KiB, so long output is not
    // shifted on every append. It follows the search, which needs the bytes it may drop.
    if (text.tail.size() > 2 * kCollectedKeep)
        text.tail.erase(0, text.tail.size() - kCollectedKeep);
}

bool collect_saw(const CollectedText& text, std::string_view watched) {
    for (std::size_t i = 0; i < text.watched.size(); ++i) {
        // Compared by content. A text not given to collect_start yields false, even if the host
        // sent it.
        if (text.watched[i] == watched) return text.seen[i];
    }
    return false;
}

bool collect_saw_any(const CollectedText& text, std::initializer_list<std::string_view> watched) {
    return std::any_of(watched.begin(), watched.end(),
                       [&](std::string_view w) { return collect_saw(text, w); });
}

bool collect_last_line(const CollectedText& text, std::string& line) {
    // The flag outlasts trimming, which may have dropped the line feed itself.
    if (!text.line_feed_seen) return false;
    std::size_t lf = text.tail.rfind('\n');
    // A last line longer than the kept tail keeps its end.
    line = lf == std::string::npos ? text.tail : text.tail.substr(lf + 1);
    return true;
}
