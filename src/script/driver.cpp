// The entry point's work: start-up, one pass over the script, the end.

#include "script/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include "script/check.h"
#include "script/help.h"
#include "script/output_log.h"
#include "script/script_lines.h"
#include "script/script_reader.h"

namespace {
// Runs the program from its arguments to its exit status. run_script settles the short forms first
// (help, version, wrong usage, --check) and returns from each before any session exists. A normal
// run reads the script line by line, hands each usable line to run_line, which picks a handler,
// and finishes with end_script. One SessionState passes through all the handlers and carries the
// current log.
constexpr std::string_view kUsage = "No script file parameter.\nUsage: ostrel scriptfile\n";

/// A log file opened while standard output is closed must not take its
/// descriptor, so the three standard descriptors are always open.
void keep_standard_descriptors_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            int null_fd = open("/dev/null", O_RDWR);
            // open returns the lowest free number, which is normally fd itself; closing it then
            // would undo the repair.
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}
}  // namespace

void run_line(SessionState& state, std::string_view line) {
    // Only the classification sees upper case; the handlers get the line as written, so passwords
    // and paths keep theirs.
    std::string upper_line(line);
    to_upper(upper_line);
    switch (classify_line(upper_line, keyword_of(line))) {
        case LineKind::Host: handle_host_line(state, line); break;
        case LineKind::Login: handle_login_line(state, line); break;
        case LineKind::LogFile: switch_log(state, line); break;
        case LineKind::EndSession: handle_end_session_line(state, line); break;
        case LineKind::Command: handle_command_line(state, line); break;
    }
}

int end_script(SessionState& state) {
    // The session ends while the log is still open, so its last output has somewhere to go.
    end_session(state, "", "\n");
    log_close(state.log);
    return 0;
}

int run_script(int argc, char** argv) {
    keep_standard_descriptors_open();
    LogStream standard_output;
    std::string_view first = argc >= 2 ? std::string_view(argv[1]) : std::string_view();
    if (argc == 2 && first == "--help") {
        log_write(standard_output, help_text());
        return 0;
    }
    if (argc == 2 && first == "--version") {
        log_write(standard_output, version_text());
        return 0;
    }
    bool check_only = argc == 3 && first == "--check";
    // A lone "--check" gets the usage text instead of being taken as a script name.
    if (!check_only && (argc != 2 || first == "--check")) {
        log_write(standard_output, kUsage);
        return 1;
    }
    std::string name = complete_script_name(argv[argc - 1]);
    ScriptReader script;
    if (!open_script(script, name)) {
        log_format(standard_output, "Script file %s missing\n", {name});
        return 1;
    }
    if (check_only) {
        int status = check_script(script, name, standard_output);
        close_script(script);
        return status;
    }
    SessionState state;
    net_startup();
    std::string line;
    for (;;) {
        ScriptRead read = read_script_line(script, line);
        if (read == ScriptRead::End) break;
        if (read == ScriptRead::TooLong) {
            log_write(state.log, "Command more than 255 characters long in script file\n");
            continue;
        }
        // Trimming comes first so that a line of blanks turns empty and is skipped; run_line
        // expects no such line.
        trim_blanks(line);
        if (is_skipped_line(line)) continue;
        run_line(state, line);
    }
    close_script(script);
    return end_script(state);
}
