// Running the ten commands through ostrel, in each mode, and through an
// expect script, and judging each log.

#include "ten_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_host.h"
#include "device_host.h"
#include "support/child_process.h"

namespace {
constexpr int kTimeLimitS = 150;   // the default mode waits about 55 s
constexpr double kUntilPromptGoalS = 0.1;
/// Runs of each side of the error-text comparison, taken in turns.
constexpr int kErrorTextRuns = 21;

// A file that cannot be opened reads as an empty string, so a log that was never written shows up
// as incomplete and not as an error of its own.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both ends of a run with secrets get this value: the device when it is set up, the program
// through the account field of the credentials file.
constexpr std::string_view kEnableSecret = "bench-enable";

// An empty problem means that the run went through. Otherwise it holds the one reason chosen for
// the report, and the times in program belong to a failed run.
struct ModeRun {
    const char* label;
    ChildEnd program;
    bool usage_error = false;   ///< the program does not know the mode's option
    bool log_complete = false;
    std::string problem;
};

/// How a mode runs: its options and where the password comes from.
struct Mode {
    const char* label;
    std::vector<std::string> options;
    /// The password and the enable secret in a credentials file (LOGIN= in
    /// the script), against a device that starts in user mode.
    bool secrets = false;
};

/// Where the device of every run listens and what it sends first.
struct Bench {
    std::string program;
    std::string work_dir;
    std::vector<DeviceCommand> commands;
    std::string_view opening;   ///< sent before the banner
};

// The device listens first, because the script has to carry its port; then the files are written,
// the program runs to its end, and only then are the device's report and the log judged.
ModeRun run_mode(const Mode& mode, const Bench& bench) {
    const std::string& work_dir = bench.work_dir;
    const std::vector<DeviceCommand>& commands = bench.commands;
    ModeRun run{mode.label, {}, false, false, {}};
    DeviceHost device(commands, mode.secrets ? std::string(kEnableSecret) : std::string(),
                      bench.opening);
    if (!device.listening()) {
        run.problem = "the device cannot listen";
        return run;
    }
    // Prefix of every file of the run as seen from here. The script and the arguments name the
    // same files without the directory, since the program is started with work_dir.
    std::string base = work_dir + "/ten-commands";
    std::string login =
        mode.secrets ? std::string() : std::string(kBenchUser) + "/" + std::string(kBenchPassword);
    std::string script =
        "LOGFILE=ten-commands.log\nHOST=127.0.0.1:" + std::to_string(device.port()) +
        "\nLOGIN=" + login + "\n";
    for (const DeviceCommand& c : commands) script += c.command + "\n";
    script += "exit\n";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program can open it.
    std::ofstream(base + ".scr", std::ios::binary) << script;
    std::vector<std::string> argv{bench.program};
    argv.insert(argv.end(), mode.options.begin(), mode.options.end());
    if (mode.secrets) {
        std::ofstream(base + ".netrc", std::ios::binary)
            << "machine 127.0.0.1 login " << kBenchUser << " password " << kBenchPassword
            << " account " << kEnableSecret << "\n";
        // Readable by its owner alone, as it holds a password; set before the program starts.
        chmod((base + ".netrc").c_str(), 0600);
        argv.insert(argv.end(), {"--credentials", "ten-commands.netrc", "--enable"});
    }
    // The script's name comes last, after the options of the mode and those for the credentials.
    argv.push_back("ten-commands.scr");
    // A complete log left by an earlier run would otherwise pass the check below even if this run
    // wrote nothing.
    unlink((base + ".log").c_str());
    run.program = run_child({argv, work_dir, kTimeLimitS});
    const std::string& out = run.program.output;
    bool finished = run.program.problem.empty() && !run.program.timed_out;
    // Both signs are needed: a non-zero status alone is an ordinary failure, and "Usage" in the
    // output of a run that exits with 0 means nothing. The callers treat a usage error as a
    // missing option, not as a failed run.
    run.usage_error = finished && run.program.status != 0 && out.find("Usage") != std::string::npos;
    // The argument is false after a usage error only; a run that timed out or failed in another
    // way still passes true.
    DeviceReport report = device.finish(!run.usage_error);
    // The log opens with a line end, the login adds one and the prompt, the
    // end of the script a line feed.
    run.log_complete =
        read_file(base + ".log") == "\r\n" + device_log_text(commands, mode.secrets) + "\n";
    // The first match wins, so causes come before their effects. A usage error also has a non-zero
    // status and an incomplete log, and would be reported as one of those if it were tested later.
    if (run.usage_error) {
        run.problem = "ostrel does not know an option of this mode (usage error, exit " +
                      std::to_string(run.program.status) + ")";
    } else if (!finished) {
        run.problem = "ostrel did not finish in time";
    } else if (run.program.status != 0) {
        run.problem = "ostrel exit status " + std::to_string(run.program.status);
    } else if (!report.ok) {
        run.problem = "device: " + report.failure;
    } else if (!run.log_complete) {
        run.problem = "the log is not complete";
    }
    // A mode without secrets has no .netrc; unlink then just fails, and its result is ignored. The
    // early return above comes before any file is written, so it leaves nothing behind.
    for (const char* suffix : {".scr", ".log", ".netrc"}) unlink((base + suffix).c_str());
    return run;
}

/// The first `name` on PATH that can be run, or "".
std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The end of the string counts as a last colon. With "/usr/bin:/bin" (13 characters) the
    // pieces are 0 to 8 and 9 to 13; from then becomes 14 and the loop ends.
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        std::string candidate = dirs.substr(from, colon - from) + "/" + name;
        // An empty entry, as in "a::b", is skipped; it would otherwise make the candidate "/name"
        // in the root directory.
        if (colon > from && access(candidate.c_str(), X_OK) == 0) return candidate;
        from = colon + 1;
    }
    return "";
}

/// The expect script of bench/e2e/ten_commands.exp against the same device:
/// it waits for each prompt and answers the pager; its log holds the whole
/// session, which must end with the device's text.
ModeRun run_expect(const std::string& expect, const Bench& bench) {
    ModeRun run{"expect script", {}, false, false, {}};
    DeviceHost device(bench.commands, {}, bench.opening);
    if (!device.listening()) {
        run.problem = "the device cannot listen";
        return run;
    }
    std::string log = bench.work_dir + "/ten-commands.log";
    unlink(log.c_str());
    // The order is what the expect script reads its arguments by: the port, the log's name, then
    // the commands, one argument each.
    std::vector<std::string> argv{expect, "-f", OSTREL_EXPECT_CLIENT, std::to_string(device.port()),
                                  "ten-commands.log"};
    for (const DeviceCommand& c : bench.commands) argv.push_back(c.command);
    run.program = run_child({argv, bench.work_dir, kTimeLimitS});
    DeviceReport report = device.finish(true);
    std::string text = read_file(log);
    std::string expected = device_log_text(bench.commands, false);
    // The size is compared first because the subtraction is unsigned: a log of 5 bytes against 8
    // expected would wrap to a huge position, and compare would throw std::out_of_range.
    run.log_complete = text.size() >= expected.size() &&
                       text.compare(text.size() - expected.size(), expected.size(), expected) == 0;
    if (!run.program.problem.empty() || run.program.timed_out) {
        run.problem = "expect did not finish in time";
    } else if (run.program.status != 0) {
        run.problem = "expect exit status " + std::to_string(run.program.status);
    } else if (!report.ok) {
        run.problem = "device: " + report.failure;
    } else if (!run.log_complete) {
        run.problem = "the log is not complete";
    }
    unlink(log.c_str());
    return run;
}

/// The runs of one client: wall and CPU seconds of each, or why it has none.
struct Figures {
    const char* label;
    // Filled together by add_run, so the same index in both is the same run.
    std::vector<double> wall, cpu;
    bool unavailable = false;   ///< ostrel lacks the option, or expect is not installed
    std::string problem;
};

// The first problem stays and later runs are ignored. If the second of three runs fails, its
// problem is kept, the third adds nothing, and print_figures shows the problem in place of the
// times. A problem set beforehand, as for a missing expect, blocks every run.
void add_run(Figures& figures, const ModeRun& run) {
    if (!figures.problem.empty()) return;
    figures.unavailable = run.usage_error;
    figures.problem = run.problem;
    figures.wall.push_back(run.program.wall_seconds);
    figures.cpu.push_back(run.program.cpu_seconds());
}

// Takes a copy, so sorting leaves the caller's order of runs alone. Needs at least one value.
// {0.3, 0.1, 0.2} gives 0.2; {1, 2, 3, 4} gives the mean of the middle two, 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void print_figures(const Figures& f) {
    if (!f.problem.empty()) {
        std::printf("%-26s %9s %8s %17s  %s\n", f.label, "-", "-", "-", f.problem.c_str());
        return;
    }
    // Without a problem there has to be at least one run, as both iterators are dereferenced
    // below.
    auto [low, high] = std::minmax_element(f.wall.begin(), f.wall.end());
    std::printf("%-26s %9.3f %8.3f %8.3f-%-8.3f  complete\n", f.label, median(f.wall),
                median(f.cpu), *low, *high);
}

/// --until-prompt with the built-in device error texts and without them,
/// in turns, so that a slower spell of the machine falls on both. False
/// when a run failed.
bool compare_error_texts(const Bench& bench) {
    const Mode sides[2] = {{"built-in (the default)", {"--until-prompt"}},
                           {"none (--no-error-texts)", {"--until-prompt", "--no-error-texts"}}};
    // Indexed like sides: 0 with the built-in texts, 1 without them.
    std::vector<double> wall[2], cpu[2];
    for (int i = 0; i < kErrorTextRuns; ++i) {
        for (int side = 0; side < 2; ++side) {
            ModeRun run = run_mode(sides[side], bench);
            // A missing option drops the comparison and the runs taken so far, but does not fail
            // the benchmark; any other problem does.
            if (run.usage_error) {
                std::printf("\nerror texts: not measured, this ostrel has no --no-error-texts\n");
                return true;
            }
            if (!run.problem.empty()) {
                std::printf("\nerror texts: %s\n", run.problem.c_str());
                return false;
            }
            wall[side].push_back(run.program.wall_seconds);
            cpu[side].push_back(run.program.cpu_seconds());
        }
    }
    std::printf("\nerror texts, --until-prompt, medians of %d runs each, in turns:\n",
                kErrorTextRuns);
    std::printf("%-28s %9s %8s\n", "device error texts", "wall s", "cpu s");
    for (int side = 0; side < 2; ++side) {
        // With 21 runs each median is the 11th of the sorted times, a measured value and not a
        // mean. Four decimals, one more than in the main table, as the two sides may lie close
        // together.
        std::printf("%-28s %9.4f %8.4f\n", sides[side].label, median(wall[side]),
                    median(cpu[side]));
    }
    return true;
}
}   // namespace

// The exit status follows from failed runs only: a goal that is missed is printed as such and
// changes nothing in it.
int run_ten_commands(const std::string& program, const std::string& work_dir,
                     std::string_view opening, int runs) {
    Bench bench{program, work_dir, device_commands(), opening};
    const std::vector<DeviceCommand>& commands = bench.commands;
    // The heading takes the command at index 3 for the long configuration, so moving it in
    // device_commands() means changing this index too.
    std::printf(
        "ten commands: one login, ten commands, one of them a %zu-page configuration\n"
        "(2,000 lines behind \"%s\"), against a device that answers at once\n\n",
        commands[3].pages.size(), std::string(kDevicePager).c_str());
    Figures until_prompt{"--until-prompt", {}, {}, false, {}};
    Figures expect{"expect script", {}, {}, false, {}};
    Figures secrets{"  --credentials --enable", {}, {}, false, {}};
    std::string expect_path = find_on_path("expect");
    // Marked unavailable as well as given a problem: the problem fills its row in the table, the
    // mark keeps the exit status at 0.
    if (expect_path.empty()) {
        expect.unavailable = true;
        expect.problem = "expect is not installed (Debian: expect)";
    }
    // The quick clients take turns, so that a slower spell of the machine
    // falls on all of them.
    for (int i = 0; i < runs; ++i) {
        // Progress goes to standard error, so that standard output holds the figures alone.
        std::fprintf(stderr, "ten commands: --until-prompt, expect, --credentials: run %d of %d\n",
                     i + 1, runs);
        add_run(until_prompt, run_mode({"--until-prompt", {"--until-prompt"}}, bench));
        if (!expect_path.empty()) add_run(expect, run_expect(expect_path, bench));
        // The label stays empty because the row is printed with the one in secrets; the true
        // switches on the credentials file and the enable secret.
        add_run(secrets, run_mode({"", {"--until-prompt"}, true}, bench));
    }
    std::fprintf(stderr, "ten commands: default mode (about 55 s)\n");
    Figures fixed_silence{"default", {}, {}, false, {}};
    add_run(fixed_silence, run_mode({"default", {}}, bench));

    std::printf("%-26s %9s %8s %17s  %s\n", "client", "wall s", "cpu s", "wall, all runs", "log");
    bool all_ok = true;
    for (const Figures* f : {&fixed_silence, &until_prompt, &expect, &secrets}) {
        print_figures(*f);
        // A client that is unavailable does not count against the result, one that ran and failed
        // does.
        all_ok = all_ok && (f->problem.empty() || f->unavailable);
    }
    std::printf(
        "(medians of %d runs, in turns, and one of the default mode; the last row takes the\n"
        "password and the enable secret from a credentials file and enables a device that\n"
        "starts at \"%s\")\n",
        runs, std::string(kDeviceUserPrompt).c_str());
    // Without this option the goals have no figure, and the error-text comparison, which runs with
    // it on both sides, is left out too.
    if (until_prompt.unavailable) {
        std::printf(
            "\ngoal: --until-prompt about %.1f s: not measured, this ostrel has no "
            "--until-prompt yet\n",
            kUntilPromptGoalS);
        return all_ok ? 0 : 1;
    }
    if (!until_prompt.problem.empty()) return 1;
    double wall_s = median(until_prompt.wall);
    // "About" allows twice the goal: with 0.1 s, 0.18 s is met and 0.21 s is missed.
    std::printf("\ngoal: --until-prompt about %.1f s: %.3f s, %s\n", kUntilPromptGoalS, wall_s,
                wall_s <= 2 * kUntilPromptGoalS ? "met" : "missed");
    // Left out when expect is not installed or one of its runs failed. A ratio below 1 means that
    // ostrel was faster: 0.09 s against 0.30 s prints 0.30 x.
    if (expect.problem.empty()) {
        double expect_s = median(expect.wall);
        std::printf(
            "goal: --until-prompt faster than the expect script: %.3f s against %.3f s "
            "(%.2f x), %s\n",
            wall_s, expect_s, wall_s / expect_s, wall_s < expect_s ? "met" : "missed");
    }
    std::fprintf(stderr, "ten commands: device error texts on and off\n");
    // The call stands first, so that the comparison still runs and prints when an earlier client
    // has failed.
    all_ok = compare_error_texts(bench) && all_ok;
    return all_ok ? 0 : 1;
}

int run_ten_commands_through(const std::string& program, const std::string& work_dir,
                             std::string_view opening, const std::string& proxy, int runs,
                             double setup_seconds) {
    Bench bench{program, work_dir, device_commands(), opening};
    std::printf(
        "ten commands with --until-prompt, directly and through\n"
        "--proxy-command \"%s\": median of %d runs each\n\n",
        proxy.c_str(), runs);
    struct Way {
        const char* label;
        std::vector<std::string> options;
        std::vector<double> wall, cpu;
        // The whole proxy command is a single argument, spaces included; no shell splits it here.
        std::string problem;
    } ways[] = {{"direct", {"--until-prompt"}, {}, {}, {}},
                {"proxy command", {"--until-prompt", "--proxy-command", proxy}, {}, {}, {}}};
    for (int i = 0; i < runs; ++i) {
        for (Way& way : ways) {
            ModeRun run = run_mode(Mode{way.label, way.options}, bench);
            if (!run.problem.empty()) {
                // Later runs go on, but a success does not clear the problem: one failed run is
                // enough to show dashes for this way and to return 1.
                way.problem = run.problem;
                continue;
            }
            way.wall.push_back(run.program.wall_seconds);
            way.cpu.push_back(run.program.cpu_seconds());
        }
    }
    std::printf("%-16s %9s %8s  %s\n", "way", "wall s", "cpu s", "log");
    for (const Way& way : ways) {
        if (!way.problem.empty()) {
            std::printf("%-16s %9s %8s  %s\n", way.label, "-", "-", way.problem.c_str());
        } else {
            std::printf("%-16s %9.3f %8.3f  complete\n", way.label, median(way.wall),
                        median(way.cpu));
        }
    }
    if (!ways[0].problem.empty() || !ways[1].problem.empty()) return 1;
    // Can be negative when the difference is smaller than the spread of the runs; the goal below
    // then counts as met. Missing that goal leaves the status at 0.
    double added = median(ways[1].wall) - median(ways[0].wall);
    std::printf("\nadded by the proxy command: %.3f s\n", added);
    if (setup_seconds > 0) {
        std::printf(
            "the proxy's own connection set-up: %.3f s\n"
            "goal: the proxy adds no more than its set-up: %s\n",
            setup_seconds, added <= setup_seconds ? "met" : "missed");
    }
    return 0;
}
