// Taking script lines apart.

#include "script/script_lines.h"

#include "output/blanks.h"

namespace {
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
}   // namespace

std::string complete_script_name(std::string name) {
    if (!contains(name, ".s") && !contains(name, ".S")) name += ".scr";
    return name;
}

bool is_skipped_line(std::string_view trimmed_line) {
    return trimmed_line.empty() || trimmed_line[0] == '#';
}

LineKind classify_line(std::string_view upper_line, std::string_view keyword) {
    LineKind kind = LineKind::Command;
    bool ends_session = false;
    for (std::string_view part : kEndSessionParts) {
        ends_session = ends_session || contains(upper_line, part);
    }
    if (ends_session && !contains(upper_line, "SHO")) kind = LineKind::EndSession;
    if (contains(keyword, "HOST")) kind = LineKind::Host;
    if (contains(keyword, "LOGIN")) kind = LineKind::Login;
    if (contains(keyword, "LOGFILE")) kind = LineKind::LogFile;
    return kind;
}

void to_upper(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

std::string keyword_of(std::string_view line) {
    std::size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return {};
    std::string keyword(trim_blanks(line.substr(0, equals)));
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
    password = trim_blanks(value.substr(first + 1));
    user = trim_blanks(value.substr(0, last));
    return true;
}
