#pragma once
// Taking script lines apart: the rules shared by the run and by --check.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxLineLength = 254;

enum class LineKind { Command, Host, Login, EndSession, LogFile };

/// Any of these in the upper-cased line, and no "SHO", ends the session.
inline constexpr std::string_view kEndSessionParts[] = {"BYE", "EX", "LOG", "QUI"};

/// ".scr" is appended to a name that holds neither ".s" nor ".S".
std::string complete_script_name(std::string name);

/// Empty lines and comments (after trimming) are not run.
bool is_skipped_line(std::string_view trimmed_line);

/// `upper_line` is the line upper-cased; `keyword` comes from keyword_of.
LineKind classify_line(std::string_view upper_line, std::string_view keyword);

/// The text before the last "=", trimmed and upper-cased; empty without "=".
std::string keyword_of(std::string_view line);
/// The text after the first "="; empty without "=".
std::string_view value_of(std::string_view line);
void to_upper(std::string& text);
/// Splits "user/password": the password after the first "/", the user name
/// before the last, both trimmed. Returns false when the value holds no "/".
[[nodiscard]] bool split_login(std::string_view value, std::string& user, std::string& password);
