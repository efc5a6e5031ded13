// The texts of --help and --version.

#include "script/help.h"

// Supplies the fixed texts printed for --help and --version. The help text is one string literal
// joined from adjacent pieces, so the returned view stays valid for the whole run and needs no
// copy; each piece must carry its own "\n".
std::string_view help_text() {
    return "Usage: ostrel scriptfile\n"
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
           "  LOGIN=user/password  log in on the connected host\n"
           "  LOGFILE=path         write all further output to path (empty: standard output)\n"
           "  anything else        a command for the logged-in host; but a line holding\n"
           "                       BYE, EX, LOG or QUI (and not SHO), in any case, logs out\n"
           "\n"
           "  --check scriptfile   show how each line will be taken; connects to nothing\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "\n"
           "Exit status: 0 when the script ran to its end, 1 when it could not start.\n"
           "See ostrel(1).\n";
}

// Built at each call and returned by value, since the joined text has no lasting storage to view.
// OSTREL_VERSION must be something a std::string can be joined with, such as a string literal; a
// bare number would not compile.
std::string version_text() { return std::string("ostrel ") + OSTREL_VERSION + "\n"; }
