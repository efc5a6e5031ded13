// Running ostrel through the ten commands, in each mode, and judging the log.

#include "ten_commands.h"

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
/// Runs of each side of the error-text comparison, taken in turns.
constexpr int kErrorTextRuns = 21;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ModeRun {
    const char* label;
    ChildEnd program;
    bool usage_error = false;   ///< the program does not know the mode's option
    bool log_complete = false;
    std::string problem;
};

ModeRun run_mode(const char* label, const std::vector<std::string>& options,
                 const std::string& program, const std::string& work_dir,
                 const std::vector<DeviceCommand>& commands) {
    ModeRun run{label, {}, false, false, {}};
    DeviceHost device(commands);
    if (!device.listening()) {
        run.problem = "the device cannot listen";
        return run;
    }
    std::string base = work_dir + "/ten-commands";
    std::string script =
        "LOGFILE=ten-commands.log\nHOST=127.0.0.1:" + std::to_string(device.port()) +
        "\nLOGIN=" + std::string(kBenchUser) + "/" + std::string(kBenchPassword) + "\n";
    for (const DeviceCommand& c : commands) script += c.command + "\n";
    script += "exit\n";
    std::ofstream(base + ".scr", std::ios::binary) << script;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("ten-commands.scr");
    unlink((base + ".log").c_str());
    run.program = run_child({argv, work_dir, kTimeLimitS});
    const std::string& out = run.program.output;
    bool finished = run.program.problem.empty() && !run.program.timed_out;
    run.usage_error = finished && run.program.status != 0 && out.find("Usage") != std::string::npos;
    DeviceReport report = device.finish(!run.usage_error);
    // The log opens with a line end, the login adds one and the prompt, the
    // end of the script a line feed.
    run.log_complete = read_file(base + ".log") == "\r\n" + device_log_text(commands) + "\n";
    if (run.usage_error) {
        std::string named;
        for (const std::string& option : options) named += (named.empty() ? "" : " ") + option;
        run.problem = "ostrel does not know " + named + " (usage error, exit " +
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
    for (const char* suffix : {".scr", ".log"}) unlink((base + suffix).c_str());
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// --until-prompt with the built-in device error texts and without them,
/// in turns, so that a slower spell of the machine falls on both. False
/// when a run failed.
bool compare_error_texts(const std::string& program, const std::string& work_dir,
                         const std::vector<DeviceCommand>& commands) {
    const std::vector<std::string> sides[2] = {{"--until-prompt"},
                                               {"--until-prompt", "--no-error-texts"}};
    std::vector<double> wall[2], cpu[2];
    for (int i = 0; i < kErrorTextRuns; ++i) {
        for (int side = 0; side < 2; ++side) {
            ModeRun run = run_mode("", sides[side], program, work_dir, commands);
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
    std::printf("%-28s %9.4f %8.4f\n", "built-in (the default)", median(wall[0]), median(cpu[0]));
    std::printf("%-28s %9.4f %8.4f\n", "none (--no-error-texts)", median(wall[1]), median(cpu[1]));
    return true;
}
}   // namespace

int run_ten_commands(const std::string& program, const std::string& work_dir) {
    std::vector<DeviceCommand> commands = device_commands();
    std::printf(
        "ten commands: one login, ten commands, one of them a %zu-page configuration\n"
        "(2,000 lines behind \"%s\"), against a device that answers at once\n\n",
        commands[3].pages.size(), std::string(kDevicePager).c_str());
    std::fprintf(stderr, "ten commands: --until-prompt\n");
    ModeRun until_prompt =
        run_mode("--until-prompt", {"--until-prompt"}, program, work_dir, commands);
    std::fprintf(stderr, "ten commands: default mode (about 55 s)\n");
    ModeRun fixed_silence = run_mode("default", {}, program, work_dir, commands);

    std::printf("%-16s %9s %8s  %s\n", "mode", "wall s", "cpu s", "log");
    bool all_ok = true;
    for (const ModeRun* run : {&fixed_silence, &until_prompt}) {
        if (run->problem.empty()) {
            std::printf("%-16s %9.3f %8.3f  complete\n", run->label, run->program.wall_seconds,
                        run->program.cpu_seconds());
        } else {
            std::printf("%-16s %9s %8s  %s\n", run->label, "-", "-", run->problem.c_str());
            all_ok = all_ok && run->usage_error;
        }
    }
    if (until_prompt.usage_error) {
        std::printf(
            "\ngoal: --until-prompt about %.1f s: not measured, this ostrel has no "
            "--until-prompt yet\n",
            kUntilPromptGoalS);
    } else if (until_prompt.problem.empty()) {
        double wall_s = until_prompt.program.wall_seconds;
        std::printf("\ngoal: --until-prompt about %.1f s: %.3f s, %s\n", kUntilPromptGoalS, wall_s,
                    wall_s <= 2 * kUntilPromptGoalS ? "met" : "missed");
        std::fprintf(stderr, "ten commands: device error texts on and off\n");
        all_ok = compare_error_texts(program, work_dir, commands) && all_ok;
    }
    return all_ok ? 0 : 1;
}
