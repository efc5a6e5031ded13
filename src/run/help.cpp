// The texts of --help and --version.

#include "run/help.h"

#include "run/options.h"

namespace {
constexpr std::string_view kHead =
    "Usage: ostrel scriptfile\n"
    "       ostrel [OPTION]... scriptfile\n"
    "       ostrel --check scriptfile\n"
    "       ostrel --help | --version\n"
    "\n"
    "Runs the commands of a script on telnet hosts and copies everything they send\n"
    "back to standard output or to the current log file. A script name that holds\n"
    "neither \".s\" nor \".S\" gets \".scr\" appended.\n"
    "\n"
    "Script lines (blanks at both ends ignored, at most 254 characters):\n"
    "  # text               a comment; empty lines are skipped as well\n"
    "  HOST=host[:port]     connect; port 23 unless given, [v6addr]:port for IPv6\n"
    "                       (with a zone: [fe80::1%eth0]:port)\n"
    "  LOGIN=user/password  log in on the connected host\n"
    "  LOGIN=user, LOGIN=   with --credentials or --credential-helper: what is\n"
    "                       missing comes from there\n"
    "  LOGFILE=path         write all further output to path (empty: standard output)\n"
    "  anything else        a command for the logged-in host; but a line holding\n"
    "                       BYE, EX, LOG or QUI (and not SHO), in any case, logs out\n"
    "\n"
    "Options (before the script name; -- ends them):\n";

constexpr std::string_view kTail =
    "\n"
    "Exit status: 0 when the script ran to its end, 1 when it could not start,\n"
    "2 with --strict when a host, login, command, limit, line or log file failed\n"
    "(a command that showed a device error failed).\n"
    "See ostrel(1).\n";

/// Where the descriptions of the script lines and the options begin.
constexpr std::size_t kDescriptionColumn = 23;

/// "  --timeout SECONDS    no connection attempt, ...": the name and its
/// value, then the description, on a line of its own when they leave no room.
std::string option_lines(const OptionSpec& entry) {
    std::string text = "  " + std::string(entry.name);
    if (!entry.value.empty()) text += " " + std::string(entry.value);
    if (text.size() >= kDescriptionColumn) text += "\n";
    std::string_view help = entry.help;
    for (bool first = true; !help.empty(); first = false) {
        std::size_t end = help.find('\n');
        std::string_view line = help.substr(0, end);
        std::size_t column = first && text.back() != '\n' ? text.size() : 0;
        text.append(kDescriptionColumn - column, ' ');
        text += line;
        text += '\n';
        help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
    return text;
}
}   // namespace

std::string_view help_text() {
    static const std::string text = [] {
        std::string all(kHead);
        for (const OptionSpec& entry : option_table()) all += option_lines(entry);
        all += kTail;
        return all;
    }();
    return text;
}

std::string version_text() { return std::string("ostrel ") + OSTREL_VERSION + "\n"; }
