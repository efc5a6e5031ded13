#pragma once
// The rules file of --filter: one rule a line,
//
//   drop REGEX    the log leaves out every line REGEX matches
//   mask REGEX    what REGEX matches (its first group, when it has one)
//                 becomes "<hidden:XXXXXXXX>"
//
// The word and the pattern are separated by blanks; the pattern runs to the
// end of the line, blanks at its end cut (write "[ ]" or "\x20" for one that
// matters). Empty lines and lines starting with "#" are skipped. The run and
// --check read the file the same way; the patterns are compiled by the log's
// filter (line_filter.h).

#include <string>
#include <string_view>
#include <vector>

#include "output/line_filter.h"

/// The longest rules file read; a longer one is refused.
inline constexpr std::size_t kMaxRulesFile = 1024 * 1024;

/// Takes the rules file's text apart. False when a line is no rule: its
/// number in `bad_line` and why in `why`.
[[nodiscard]] bool parse_filter_rules(std::string_view text, std::vector<FilterRule>& rules,
                                      int& bad_line, std::string& why);

/// Reads, takes apart and compiles the rules file `path` into `filter`.
/// False with "PATH:LINE: why" (or "PATH: why") in `problem`.
[[nodiscard]] bool load_filter_rules(const std::string& path, LineFilter& filter,
                                     std::string& problem);

/// "drop \"^ntp clock-period\"", for --check.
std::string describe_rule(const FilterRule& rule);
