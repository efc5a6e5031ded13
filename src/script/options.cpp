// The command line: options before the script name.

#include "script/options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {
// Turns the argument list into a ParsedCommandLine. parse_command_line walks the options from the
// left, stops at the script name and sets the action to Run only when exactly one argument is
// left. A bad option ends the walk at once through refused, whose fresh result carries the message
// and none of the options read so far. Other wrong forms return with the action left at its
// default.
ParsedCommandLine refused(std::string problem) {
    ParsedCommandLine parsed;
    parsed.action = CommandLine::Refused;
    parsed.problem = std::move(problem);
    return parsed;
}

/// A whole number of seconds from kMinTimeoutSeconds to a week.
bool parse_seconds(std::string_view text, int& seconds) {
    constexpr int kMaxSeconds = 7 * 24 * 3600;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "90s" leaves end short of the
    // text and is refused; a number too big for int sets error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    if (value < kMinTimeoutSeconds || value > kMaxSeconds) return false;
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
    // Declared outside the loop because its final value tells where the script name stands.
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Lets a script name that begins with "-" be given.
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        std::string_view name = arg;
        std::string_view value;
        bool has_value = false;
        // The split is at the first "=", so --report=a=b gives the value "a=b".
        if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        bool takes_value = name == "--timeout" || name == "--report" || name == "--pager-answer";
        if (takes_value && !has_value) {
            if (i + 1 >= args.size()) return refused(std::string(name) + " needs a value");
            // The next argument is taken whatever it looks like: "--report --strict" names a
            // report file "--strict".
            value = args[++i];
        } else if (!takes_value && has_value) {
            return refused(std::string(name) + " takes no value");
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
        } else if (name == "--timeout") {
            if (!parse_seconds(value, options.timeout_s)) {
                return refused("--timeout takes a whole number of seconds, at least " +
                               std::to_string(kMinTimeoutSeconds) + ": \"" + std::string(value) +
                               "\"");
            }
        } else if (name == "--report") {
            // Reached by "--report=", which has a value, though an empty one.
            if (value.empty()) return refused("--report needs a file name");
            options.report_path = value;
        } else if (name == "--pager-answer") {
            if (std::optional<PagerAnswerMode> mode = pager_answer_mode_named(value)) {
                options.pager_answer = *mode;
            } else {
                return refused("--pager-answer takes \"return\" or \"space\": \"" +
                               std::string(value) + "\"");
            }
        } else if (name == "--help" || name == "--version") {
            return parsed;   // only alone
        } else {
            return refused("unknown option \"" + std::string(arg) + "\"");
        }
    }
    // i never passes args.size(), so the unsigned difference cannot wrap; with no script it is 0.
    if (args.size() - i != 1) return parsed;   // no script, or more than one
    options.script = args[i];
    parsed.action = CommandLine::Run;
    return parsed;
}
