// Running ostrel through the ten commands, in each mode, and judging the log.

#include "ten_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "bench_host.h"
#include "device_host.h"
#include "support/child_process.h"

namespace {
constexpr int kTimeLimitS = 150;   // the default mode waits about 55 s
constexpr double kUntilPromptGoalS = 0.1;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The fast modes run this often; their median is shown.
constexpr int kFastRuns = 5;
constexpr std::string_view kEnableSecret = "bench-enable";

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

ModeRun run_mode(const Mode& mode, const std::string& program, const std::string& work_dir,
                 const std::vector<DeviceCommand>& commands) {
    ModeRun run{mode.label, {}, false, false, {}};
    DeviceHost device(commands, mode.secrets ? std::string(kEnableSecret) : std::string());
    if (!device.listening()) {
        run.problem = "the device cannot listen";
        return run;
    }
    std::string base = work_dir + "/ten-commands";
    std::string login =
        mode.secrets ? std::string() : std::string(kBenchUser) + "/" + std::string(kBenchPassword);
    std::string script =
        "LOGFILE=ten-commands.log\nHOST=127.0.0.1:" + std::to_string(device.port()) +
        "\nLOGIN=" + login + "\n";
    for (const DeviceCommand& c : commands) script += c.command + "\n";
    script += "exit\n";
    std::ofstream(base + ".scr", std::ios::binary) << script;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), mode.options.begin(), mode.options.end());
    if (mode.secrets) {
        std::ofstream(base + ".netrc", std::ios::binary)
            << "machine 127.0.0.1 login " << kBenchUser << " password " << kBenchPassword
            << " account " << kEnableSecret << "\n";
        chmod((base + ".netrc").c_str(), 0600);
        argv.insert(argv.end(), {"--credentials", "ten-commands.netrc", "--enable"});
    }
    argv.push_back("ten-commands.scr");
    unlink((base + ".log").c_str());
    run.program = run_child({argv, work_dir, kTimeLimitS});
    const std::string& out = run.program.output;
    bool finished = run.program.problem.empty() && !run.program.timed_out;
    run.usage_error = finished && run.program.status != 0 && out.find("Usage") != std::string::npos;
    DeviceReport report = device.finish(!run.usage_error);
    // The log opens with a line end, the login adds one and the prompt, the
    // end of the script a line feed.
    run.log_complete =
        read_file(base + ".log") == "\r\n" + device_log_text(commands, mode.secrets) + "\n";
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
    for (const char* suffix : {".scr", ".log", ".netrc"}) unlink((base + suffix).c_str());
    return run;
}

/// Runs `mode` kFastRuns times; the run of median wall time, or the first
/// that went wrong.
ModeRun run_median(const Mode& mode, const std::string& program, const std::string& work_dir,
                   const std::vector<DeviceCommand>& commands) {
    std::vector<ModeRun> runs;
    for (int i = 0; i < kFastRuns; ++i) {
        runs.push_back(run_mode(mode, program, work_dir, commands));
        if (!runs.back().problem.empty()) return runs.back();
    }
    std::sort(runs.begin(), runs.end(), [](const ModeRun& a, const ModeRun& b) {
        return a.program.wall_seconds < b.program.wall_seconds;
    });
    return runs[runs.size() / 2];
}
}   // namespace

int run_ten_commands(const std::string& program, const std::string& work_dir) {
    std::vector<DeviceCommand> commands = device_commands();
    std::printf(
        "ten commands: one login, ten commands, one of them a %zu-page configuration\n"
        "(2,000 lines behind \"%s\"), against a device that answers at once\n\n",
        commands[3].pages.size(), std::string(kDevicePager).c_str());
    std::fprintf(stderr,
                 "ten commands: --until-prompt, %d runs each with the password in the "
                 "script and with --credentials and --enable\n",
                 kFastRuns);
    ModeRun until_prompt =
        run_median({"--until-prompt", {"--until-prompt"}}, program, work_dir, commands);
    ModeRun secrets = run_median({"  --credentials --enable", {"--until-prompt"}, true}, program,
                                 work_dir, commands);
    std::fprintf(stderr, "ten commands: default mode (about 55 s)\n");
    ModeRun fixed_silence = run_mode({"default", {}}, program, work_dir, commands);

    std::printf("%-26s %9s %8s  %s\n", "mode", "wall s", "cpu s", "log");
    bool all_ok = true;
    for (const ModeRun* run : {&fixed_silence, &until_prompt, &secrets}) {
        if (run->problem.empty()) {
            std::printf("%-26s %9.3f %8.3f  complete\n", run->label, run->program.wall_seconds,
                        run->program.cpu_seconds());
        } else {
            std::printf("%-26s %9s %8s  %s\n", run->label, "-", "-", run->problem.c_str());
            all_ok = all_ok && run->usage_error;
        }
    }
    std::printf(
        "(--until-prompt rows: the median of %d runs; the last one takes the password "
        "and the enable secret from a credentials file and enables a device that starts "
        "at \"%s\")\n",
        kFastRuns, std::string(kDeviceUserPrompt).c_str());
    if (until_prompt.usage_error) {
        std::printf(
            "\ngoal: --until-prompt about %.1f s: not measured, this ostrel has no "
            "--until-prompt yet\n",
            kUntilPromptGoalS);
    } else if (until_prompt.problem.empty()) {
        double wall_s = until_prompt.program.wall_seconds;
        std::printf("\ngoal: --until-prompt about %.1f s: %.3f s, %s\n", kUntilPromptGoalS, wall_s,
                    wall_s <= 2 * kUntilPromptGoalS ? "met" : "missed");
    }
    return all_ok ? 0 : 1;
}

namespace {
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}   // namespace

int run_ten_commands_through(const std::string& program, const std::string& work_dir,
                             const std::string& proxy, int runs, double setup_seconds) {
    std::vector<DeviceCommand> commands = device_commands();
    std::printf(
        "ten commands with --until-prompt, directly and through\n"
        "--proxy-command \"%s\": median of %d runs each\n\n",
        proxy.c_str(), runs);
    struct Way {
        const char* label;
        std::vector<std::string> options;
        std::vector<double> wall, cpu;
        std::string problem;
    } ways[] = {{"direct", {"--until-prompt"}, {}, {}, {}},
                {"proxy command", {"--until-prompt", "--proxy-command", proxy}, {}, {}, {}}};
    for (int i = 0; i < runs; ++i) {
        for (Way& way : ways) {
            ModeRun run = run_mode(Mode{way.label, way.options}, program, work_dir, commands);
            if (!run.problem.empty()) {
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
