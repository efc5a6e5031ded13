// The entry point's work: start-up, one pass over the script, the end.

#include "run/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "output/line_filter.h"
#include "run/filter_setup.h"
#include "script/check.h"
#include "run/help.h"
#include "run/options.h"
#include "run/log_file_line.h"
#include "script/script_lines.h"
#include "script/script_reader.h"

namespace {
constexpr std::string_view kUsage = "No script file parameter.\nUsage: ostrel scriptfile\n";
constexpr std::string_view kNoScript = "No script file parameter.\n";
/// After a refused option: the usage as --help shows it with options.
constexpr std::string_view kOptionUsage = "Usage: ostrel [OPTION]... scriptfile\n";

/// A log file opened while standard output is closed must not take its
/// descriptor, so the three standard descriptors are always open.
void keep_standard_descriptors_open() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            int null_fd = open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}
}  // namespace

void run_line(SessionState& state, std::string_view line) {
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
    end_session(state, "", "\n");
    log_close(state.log);
    return 0;
}

int run_script(int argc, char** argv) {
    keep_standard_descriptors_open();
    LogStream standard_output;
    ParsedCommandLine command_line =
        parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (command_line.action) {
        case CommandLine::Help: log_write(standard_output, help_text()); return 0;
        case CommandLine::Version: log_write(standard_output, version_text()); return 0;
        case CommandLine::Refused:
            log_format(standard_output, "ostrel: %s\n", {command_line.problem});
            if (!command_line.script_named) log_write(standard_output, kNoScript);
            log_write(standard_output, kOptionUsage);
            return 1;
        case CommandLine::Usage: log_write(standard_output, kUsage); return 1;
        case CommandLine::Run: break;
    }
    const RunOptions& options = command_line.options;
    std::string name = complete_script_name(options.script);
    ScriptReader script;
    if (!open_script(script, name)) {
        log_format(standard_output, "Script file %s missing\n", {name});
        return 1;
    }
    // A bad rule stops the start, with --check as well.
    LineFilter filter;
    if (!options.filter_path.empty()) {
        std::string problem;
        if (!set_up_filter(options, !options.check_only, filter, problem)) {
            close_script(script);
            log_format(standard_output, "ostrel: %s\n", {problem});
            return 1;
        }
    }
    if (options.check_only) {
        if (!options.filter_path.empty()) {
            log_write(standard_output, describe_filter(options.filter_path, filter));
        }
        int status = check_script(script, name, standard_output);
        close_script(script);
        return status;
    }
    SessionState state;
    if (!options.filter_path.empty()) state.log.filter = &filter;
    state.log.atomic.enabled = options.atomic_logs;
    // With --output-only the log holds the hosts' output alone.
    state.log.messages_to_standard_error = options.output_only;
    state.record.messages.messages_to_standard_error = options.output_only;
    auto run_start = std::chrono::steady_clock::now();
    FileIdentity script_file = regular_file_identity(script.fd);
    state.settings.kept_files.push_back(script_file);
    if (!options.report_path.empty()) {
        std::string error;
        if (!open_report(state.record.file, options.report_path, script_file, error)) {
            close_script(script);
            log_format(standard_output, "%s\n", {error});
            return 1;
        }
        state.settings.kept_files.push_back(regular_file_identity(state.record.file.fd));
    }
    state.progress.writer = make_progress_writer(options.progress);
    if (state.progress.writer.active) {
        state.log.before_standard_output = [](void* context, std::string_view text) {
            progress_before_output(*static_cast<ProgressWriter*>(context), text);
        };
        state.log.hook_context = &state.progress.writer;
        record_messages_like(state.record, state.log);
        state.progress.shown.script_lines = static_cast<int>(count_script_lines(name));
        redraw_progress_while_waiting(state);
    }
    if (options.timeout_s > 0) state.settings.step_limit_ms = options.timeout_s * 1000;
    state.settings.until_prompt = options.until_prompt;
    state.settings.pager_answer = options.pager_answer;
    state.settings.strip_pager = options.strip_pager || options.output_only;
    state.settings.output_only = options.output_only;
    net_startup();
    std::string line;
    for (;;) {
        ScriptRead read = read_script_line(script, line);
        if (read == ScriptRead::End) break;
        ++state.line_number;
        note_progress(state, state.progress.shown.step, state.progress.shown.command_number);
        if (read == ScriptRead::TooLong) {
            log_write(state.log, "Command more than 255 characters long in script file\n");
            record_other_failure(state.record,
                                 {state.line_number, OtherFailureKind::LineTooLong, {}});
            continue;
        }
        trim_blanks(line);
        if (is_skipped_line(line)) continue;
        run_line(state, line);
    }
    close_script(script);
    end_script(state);
    clear_progress(state.progress.writer);
    int strict_status = record_run_end(state.record,
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - run_start));
    return options.strict ? strict_status : 0;
}
