// Taking script lines apart.

#include "script/script.h"

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void trim_blanks(std::string& text) {
    std::string_view kept = trimmed(text);
    if (kept.size() != text.size()) text = std::string(kept);
}

void to_upper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

std::string keyword_of(std::string_view line) {
    std::size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return {};
    std::string keyword(trimmed(line.substr(0, equals)));
    to_upper(keyword);
    return keyword;
}

std::string_view value_of(std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    return line.substr(equals + 1);
}

bool split_login(std::string_view value, std::string& user, std::string& password) {
    std::size_t first = value.find('/');
    if (first == std::string_view::npos) return false;
    std::size_t last = value.rfind('/');
    password = trimmed(value.substr(first + 1));
    user = trimmed(value.substr(0, last));
    return true;
}
