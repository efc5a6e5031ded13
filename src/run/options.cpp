// The command line: options before the script name.

#include "run/options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {
constexpr int kMaxTimeoutSeconds = 7 * 24 * 3600;

/// A whole number of seconds from kMinTimeoutSeconds to a week.
bool parse_seconds(std::string_view text, int& seconds) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (value < kMinTimeoutSeconds || value > kMaxTimeoutSeconds) return false;
    seconds = value;
    return true;
}
}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    if (args.size() == 1 && args[0] == "--help") {
        parsed.action = CommandLine::Help;
        return parsed;
    }
    if (args.size() == 1 && args[0] == "--version") {
        parsed.action = CommandLine::Version;
        return parsed;
    }
    RunOptions& options = parsed.options;
    // The first refusal is kept; the rest is read on only to tell whether a
    // script was named.
    std::string problem;
    auto refuse = [&problem](std::string why) {
        if (problem.empty()) problem = std::move(why);
    };
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        std::string_view name = arg;
        std::string_view value;
        bool has_value = false;
        if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        bool takes_value = name == "--timeout" || name == "--report" || name == "--pager-answer" ||
                           name == "--filter" || name == "--mask-key";
        if (takes_value && !has_value) {
            if (i + 1 >= args.size()) {
                refuse(std::string(name) + " needs a value");
                continue;
            }
            value = args[++i];
        } else if (!takes_value && has_value) {
            refuse(std::string(name) + " takes no value");
            continue;
        }
        if (name == "--check") {
            options.check_only = true;
        } else if (name == "--until-prompt") {
            options.until_prompt = true;
        } else if (name == "--strict") {
            options.strict = true;
        } else if (name == "--no-progress") {
            options.progress = false;
        } else if (name == "--strip-pager") {
            options.strip_pager = true;
        } else if (name == "--atomic-logs") {
            options.atomic_logs = true;
        } else if (name == "--output-only") {
            options.output_only = true;
        } else if (name == "--filter") {
            if (value.empty()) refuse("--filter needs a file name");
            options.filter_path = value;
        } else if (name == "--mask-key") {
            if (value.empty()) refuse("--mask-key needs a file name");
            options.mask_key_path = value;
        } else if (name == "--timeout") {
            if (!parse_seconds(value, options.timeout_s)) {
                refuse("--timeout takes a whole number of seconds from " +
                       std::to_string(kMinTimeoutSeconds) + " to " +
                       std::to_string(kMaxTimeoutSeconds) + ": \"" + std::string(value) + "\"");
            }
        } else if (name == "--report") {
            if (value.empty()) refuse("--report needs a file name");
            options.report_path = value;
        } else if (name == "--pager-answer") {
            if (std::optional<PagerAnswerMode> mode = pager_answer_mode_named(value)) {
                options.pager_answer = *mode;
            } else {
                refuse("--pager-answer takes \"return\" or \"space\": \"" + std::string(value) +
                       "\"");
            }
        } else if (name == "--help" || name == "--version") {
            if (problem.empty()) return parsed;   // only alone
        } else {
            refuse("unknown option \"" + std::string(arg) + "\"");
        }
    }
    // The output alone can only be told from the prompt that ends it.
    if (options.output_only && !options.until_prompt) refuse("--output-only needs --until-prompt");
    if (!problem.empty()) {
        parsed.action = CommandLine::Refused;
        parsed.problem = std::move(problem);
        parsed.script_named = i < args.size();
        return parsed;
    }
    if (args.size() - i != 1) return parsed;   // no script, or more than one
    options.script = args[i];
    parsed.action = CommandLine::Run;
    return parsed;
}
