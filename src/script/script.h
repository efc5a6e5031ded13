#pragma once
// Script interpretation: the driver, script lines and the output log.

#include <string>
#include <string_view>

#include "script/log_stream.h"
#include "script/script_reader.h"
#include "script/session.h"

enum class LineKind { Command, Host, Login, EndSession, LogFile };

/// The whole program: start-up, one pass over the script, the end of the run.
/// Returns the process exit status.
int run_script(int argc, char** argv);

/// ".scr" is appended to a name that holds neither ".s" nor ".S".
std::string complete_script_name(std::string name);

/// `upper_line` is the line upper-cased; `keyword` comes from keyword_of.
LineKind classify_line(std::string_view upper_line, std::string_view keyword);

void handle_host_line(SessionState& state, std::string_view line);
void handle_end_session_line(SessionState& state, std::string_view line);

/// Runs one trimmed, non-empty, non-comment line through its handler.
void run_line(SessionState& state, std::string_view line);

/// The end of the script: logout, "\n", close, close the log. Returns the
/// exit status.
int end_script(SessionState& state);

// Script lines.
inline constexpr std::size_t kMaxLineLength = 254;
void trim_blanks(std::string& text);
std::string_view trimmed(std::string_view text);
std::string keyword_of(std::string_view line);
std::string_view value_of(std::string_view line);
void to_upper(std::string& text);
/// Splits "user/password": the password after the first "/", the user name
/// before the last, both trimmed. Returns false when the value holds no "/".
bool split_login(std::string_view value, std::string& user, std::string& password);

// Output log.
void switch_log(SessionState& state, std::string_view line);
