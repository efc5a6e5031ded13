// Trimming blanks.

#include "output/blanks.h"

// Trims spaces and tabs by narrowing views, which stay valid only as long as the caller's
// characters; the in-place form alone copies.
std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return trim_trailing_blanks(text);
}

void trim_blanks_in_place(std::string& text) {
    std::string_view kept = trim_blanks(text);
    // `kept` points into `text`, so a separate string is built before assigning; equal sizes mean
    // nothing was cut.
    if (kept.size() != text.size()) text = std::string(kept);
}
