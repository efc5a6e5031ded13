#pragma once
// The command line: ostrel [OPTION]... SCRIPT.

#include <string>
#include <vector>

#include "device/pager.h"

struct RunOptions {
    bool check_only = false;     ///< --check
    bool until_prompt = false;   ///< --until-prompt
    int timeout_s = 0;           ///< --timeout SECONDS; 0: no limit
    bool strict = false;         ///< --strict
    std::string report_path;     ///< --report FILE; empty: none
    bool progress = true;        ///< off with --no-progress
    PagerAnswerMode pager_answer = PagerAnswerMode::Return;   ///< --pager-answer
    bool strip_pager = false;    ///< --strip-pager
    bool atomic_logs = false;    ///< --atomic-logs
    bool output_only = false;    ///< --output-only (needs until_prompt)
    std::string filter_path;     ///< --filter FILE; empty: none
    std::string mask_key_path;   ///< --mask-key FILE; empty: the default
    std::string script;          ///< as given, before ".scr" is added
};

enum class CommandLine {
    Run,       ///< run (or check) `options.script`
    Help,
    Version,
    Usage,     ///< wrong arguments: the usage message, status 1
    Refused,   ///< an option or its value is wrong: `problem`, then the usage, status 1
};

struct ParsedCommandLine {
    CommandLine action = CommandLine::Usage;
    RunOptions options;
    std::string problem;        ///< Refused: the first option that is wrong, and why
    bool script_named = false;  ///< Refused: something stood where the script's name goes
};

/// The shortest limit --timeout takes: a login reply and a command's output
/// each take a 5 s silence by themselves.
inline constexpr int kMinTimeoutSeconds = 10;

/// Options come before the script name and "--" ends them. --help and
/// --version stand alone.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);
