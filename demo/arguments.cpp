// Options and the listen address from the command line.

#include "arguments.h"

#include <charconv>
#include <string_view>

#include "device_texts.h"
#include "listen_address.h"

// Turns the command line into DemoSettings and supplies the help text. parse_arguments starts from
// defaults and walks argv once from left to right; an option with a value also consumes the
// argument after it. The first problem ends the walk with Wrong and a reason in `error`, leaving
// `settings` partly filled, so they are fit for use only after Run. Whether both credentials were
// given is decided after the walk, which lets the options come in any order.
std::string usage_text() {
    // The default address, the pager prompt and the host name are spliced in from constants, so
    // the help follows when one of them changes.
    return "Usage: ostrel-demo-host --user NAME --password SECRET [--pager-style more|space]\n"
           "                        [--press-any-key] [--answer-delay MS] [--at-once]\n"
           "                        [--config FILE] [--cut-config-after LINES]\n"
           "                        [--enable-password SECRET] [ADDRESS[:PORT]]\n"
           "Plays a network device for ostrel's quick start: a telnet login with NAME and\n"
           "SECRET, a command line and a few reports, one connection after another, on a\n"
           "loopback address (default " +
           std::string(kDefaultListenAddress) +
           "; port 0 picks a free one). It prints one\n"
           "line once it accepts connections. SIGTERM or SIGINT stops it.\n"
           "  --pager-style more   long reports stop at \" --More-- \" (the default)\n"
           "  --pager-style space  they stop at \"" +
           std::string(kSpacePrompt) +
           "\";\n"
           "                       space shows the next page, Return one more line\n"
           "  --press-any-key      \"Press any key to continue\" before the login\n"
           "  --answer-delay MS    each command's answer waits MS milliseconds (0 to 60000)\n"
           "  --at-once            serves every connection at once, as a device with many\n"
           "                       vty lines, instead of one after another\n"
           "  --config FILE        show running-config shows FILE, read anew each time\n"
           "  --cut-config-after LINES\n"
           "                       the device drops the session after LINES lines of\n"
           "                       show running-config\n"
           "  --enable-password SECRET\n"
           "                       sessions start at \"" +
           std::string(kHostname) +
           ">\"; `enable` asks for\n"
           "                       SECRET (three tries) before \"" +
           std::string(kHostname) +
           "#\", which\n"
           "                       alone shows the running configuration\n";
}

ArgumentsResult parse_arguments(int argc, char** argv, DemoSettings& settings, std::string& error) {
    // Whatever the caller had in `settings` is dropped; members not named here take their own
    // defaults, such as at_once = false.
    settings = DemoSettings{std::string(kDefaultListenAddress), {}, {}};
    bool have_user = false;
    bool have_password = false;
    // The address starts out as a default, so its text cannot show whether one was given; this
    // flag does. A repeated option simply overwrites its earlier value, but a second address is
    // refused.
    bool have_address = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Returns before the credential check, so --help works alone. It must be reached as an
        // argument of its own: in `--user --help` it is taken as the user name.
        if (argument == "--help" || argument == "-h") return ArgumentsResult::Help;
        if (argument == "--press-any-key") {
            settings.manner.press_any_key = true;
        } else if (argument == "--at-once") {
            settings.at_once = true;
        } else if (argument == "--answer-delay") {
            // A missing value becomes empty text, which the test below refuses like any other bad
            // number.
            std::string_view text = i + 1 < argc ? argv[i + 1] : "";
            int ms = 0;
            // from_chars stops at the first character that is not part of the number, so `end`
            // must reach the end of the text: "250" passes, while "250ms" stops at the "m" and is
            // refused. Values too large for int come back as an error in `problem`.
            auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), ms);
            if (text.empty() || problem != std::errc() || end != text.data() + text.size() ||
                ms < 0 || ms > 60000) {
                error = "--answer-delay needs milliseconds from 0 to 60000";
                return ArgumentsResult::Wrong;
            }
            settings.manner.answer_delay_ms = ms;
            ++i;
        } else if (argument == "--config" || argument == "--cut-config-after") {
            if (i + 1 == argc) {
                error = std::string(argument) + " needs a value";
                return ArgumentsResult::Wrong;
            }
            std::string_view text = argv[++i];
            if (argument == "--config") {
                // Just the name is stored; the file is opened when a session shows the
                // configuration. An empty name means the built-in configuration.
                settings.manner.config_file = text;
                continue;
            }
            int lines = -1;
            auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), lines);
            // Zero is allowed and drops the session before any line is shown. Negative numbers are
            // refused because the device reads them as "no cut".
            if (problem != std::errc() || end != text.data() + text.size() || lines < 0) {
                error = "--cut-config-after needs a number of lines";
                return ArgumentsResult::Wrong;
            }
            settings.manner.cut_config_after_lines = lines;
        } else if (argument == "--pager-style") {
            // With no value left the style is empty, which matches neither name and so gives the
            // same error as a wrong one.
            std::string_view style = i + 1 < argc ? argv[i + 1] : "";
            if (style != "more" && style != "space") {
                error = "--pager-style needs \"more\" or \"space\"";
                return ArgumentsResult::Wrong;
            }
            settings.manner.pager = style == "space" ? PagerStyle::Space : PagerStyle::More;
            ++i;
        } else if (argument == "--enable-password") {
            // An empty secret is refused because the device takes an empty enable_password to mean
            // that sessions are privileged from the login on.
            if (i + 1 == argc || std::string_view(argv[i + 1]).empty()) {
                error = "--enable-password needs a value, not empty";
                return ArgumentsResult::Wrong;
            }
            settings.credentials.enable_password = argv[++i];
        } else if (argument == "--user" || argument == "--password") {
            if (i + 1 == argc) {
                error = std::string(argument) + " needs a value";
                return ArgumentsResult::Wrong;
            }
            if (argument == "--user") {
                // The next argument is taken as it stands, even if it begins with a dash;
                // emptiness is checked after the loop.
                settings.credentials.user = argv[++i];
                have_user = true;
            } else {
                settings.credentials.password = argv[++i];
                have_password = true;
            }
        } else if (argument.starts_with("-") || have_address) {
            // Reached by an unknown option or by a second address.
            error = "unexpected argument \"" + std::string(argument) + "\"";
            return ArgumentsResult::Wrong;
        } else {
            // The text is stored without checking its form.
            settings.listen_address = argument;
            have_address = true;
        }
    }
    if (!have_user || !have_password || settings.credentials.user.empty() ||
        settings.credentials.password.empty()) {
        // The device has no built-in account: the caller names the one it accepts.
        error = "--user and --password are needed, neither of them empty";
        return ArgumentsResult::Wrong;
    }
    return ArgumentsResult::Run;
}
