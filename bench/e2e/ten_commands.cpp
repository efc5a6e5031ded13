// Running the ten commands through ostrel, in each mode, and through an
// expect script, and judging each log.

#include "ten_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "bench_host.h"
#include "device_host.h"
#include "support/child_process.h"

namespace {
constexpr int kTimeLimitS = 150;   // the default mode waits about 55 s
constexpr double kUntilPromptGoalS = 0.1;
constexpr const char* kLogName = "ten-commands.log";
constexpr const char* kScriptName = "ten-commands.scr";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The first `name` on PATH that can be run, or "".
std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        std::string candidate = dirs.substr(from, colon - from) + "/" + name;
        if (colon > from && access(candidate.c_str(), X_OK) == 0) return candidate;
        from = colon + 1;
    }
    return "";
}

/// A client of the device: how it is started and what its log must hold.
struct Client {
    std::string label;
    std::function<std::vector<std::string>(std::uint16_t port)> argv;
    std::string option;   ///< ostrel's option for the mode, or ""
    /// ostrel's log is the device's text after a line end (the LOGFILE
    /// line) and before a line feed (the end of the script); expect's holds
    /// the whole session, which ends with the device's text.
    bool whole_session_log = false;
};

struct ClientRun {
    ChildEnd client;
    bool unavailable = false;   ///< ostrel lacks the option, or expect is not installed
    std::string problem;        ///< empty when it went through with a complete log
};

bool log_complete(const Client& client, const std::string& log, const std::string& device_text) {
    if (!client.whole_session_log) return log == "\r\n" + device_text + "\n";
    return log.size() >= device_text.size() &&
           log.compare(log.size() - device_text.size(), device_text.size(), device_text) == 0;
}

ClientRun run_once(const Client& client, const std::string& work_dir,
                   const std::vector<DeviceCommand>& commands, std::string_view opening) {
    ClientRun run;
    DeviceHost device(commands, opening);
    if (!device.listening()) {
        run.problem = "the device cannot listen";
        return run;
    }
    std::string base = work_dir + "/ten-commands";
    std::string script = "LOGFILE=" + std::string(kLogName) + "\nHOST=127.0.0.1:" +
                         std::to_string(device.port()) + "\nLOGIN=" + std::string(kBenchUser) +
                         "/" + std::string(kBenchPassword) + "\n";
    for (const DeviceCommand& c : commands) script += c.command + "\n";
    script += "exit\n";
    std::ofstream(base + ".scr", std::ios::binary) << script;
    unlink((base + ".log").c_str());
    run.client = run_child({client.argv(device.port()), work_dir, kTimeLimitS});
    const std::string& out = run.client.output;
    bool finished = run.client.problem.empty() && !run.client.timed_out;
    run.unavailable = !client.option.empty() && finished && run.client.status != 0 &&
                      out.find("Usage") != std::string::npos;
    DeviceReport report = device.finish(!run.unavailable);
    bool complete = log_complete(client, read_file(base + ".log"), device_log_text(commands));
    if (run.unavailable) {
        run.problem = "ostrel does not know " + client.option + " (usage error, exit " +
                      std::to_string(run.client.status) + ")";
    } else if (!finished) {
        run.problem = "did not finish in time";
    } else if (run.client.status != 0) {
        run.problem = "exit status " + std::to_string(run.client.status);
    } else if (!report.ok) {
        run.problem = "device: " + report.failure;
    } else if (!complete) {
        run.problem = "the log is not complete";
    }
    for (const char* suffix : {".scr", ".log"}) unlink((base + suffix).c_str());
    return run;
}

/// The figures of a client's runs, or why there are none.
struct ClientFigures {
    std::string label;
    std::vector<double> wall_s, cpu_s;
    bool unavailable = false;
    std::string problem;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void print_figures(const ClientFigures& f) {
    if (!f.problem.empty()) {
        std::printf("%-22s %9s %8s %17s  %s\n", f.label.c_str(), "-", "-", "-", f.problem.c_str());
        return;
    }
    auto [low, high] = std::minmax_element(f.wall_s.begin(), f.wall_s.end());
    std::printf("%-22s %9.3f %8.3f %8.3f-%-8.3f  complete\n", f.label.c_str(), median(f.wall_s),
                median(f.cpu_s), *low, *high);
}
}   // namespace

int run_ten_commands(const std::string& program, const std::string& work_dir,
                     std::string_view opening, int runs) {
    std::vector<DeviceCommand> commands = device_commands();
    std::printf("ten commands: one login, ten commands, one of them a %zu-page configuration\n"
                "(2,000 lines behind \"%s\"), against a device that answers at once\n\n",
                commands[3].pages.size(), std::string(kDevicePager).c_str());
    auto ostrel = [&](std::string option) {
        return [program, option](std::uint16_t) {
            std::vector<std::string> argv{program};
            if (!option.empty()) argv.push_back(option);
            argv.push_back(kScriptName);
            return argv;
        };
    };
    std::string expect_path = find_on_path("expect");
    auto expect = [&](std::uint16_t port) {
        std::vector<std::string> argv{expect_path, "-f", OSTREL_EXPECT_CLIENT,
                                      std::to_string(port), kLogName};
        for (const DeviceCommand& c : commands) argv.push_back(c.command);
        return argv;
    };
    const std::vector<Client> clients = {
        {"ostrel --until-prompt", ostrel("--until-prompt"), "--until-prompt", false},
        {"expect script", expect, "", true},
        {"ostrel default", ostrel(""), "", false},
    };
    std::vector<ClientFigures> figures;
    for (const Client& c : clients) figures.push_back({c.label, {}, {}, false, {}});
    if (expect_path.empty()) {
        figures[1].unavailable = true;
        figures[1].problem = "expect is not installed (Debian: expect)";
    }
    // The two quick clients take turns, so that both see the same machine;
    // the default mode (about 55 s) runs once.
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < clients.size(); ++i) {
            ClientFigures& f = figures[i];
            bool once = clients[i].label == "ostrel default";
            if (!f.problem.empty() || (once && run > 0)) continue;
            std::fprintf(stderr, "ten commands: %s, run %d of %d\n", f.label.c_str(), run + 1,
                         once ? 1 : runs);
            ClientRun r = run_once(clients[i], work_dir, commands, opening);
            f.unavailable = r.unavailable;
            f.problem = r.problem;
            f.wall_s.push_back(r.client.wall_seconds);
            f.cpu_s.push_back(r.client.cpu_seconds());
        }
    }

    std::printf("%-22s %9s %8s %17s  %s\n", "client", "wall s", "cpu s", "wall, all runs", "log");
    bool all_ok = true;
    for (const ClientFigures& f : {figures[2], figures[0], figures[1]}) {
        print_figures(f);
        all_ok = all_ok && (f.problem.empty() || f.unavailable);
    }
    std::printf("\nMedians of %d run(s) of the first two, one of the default mode (its eleven\n"
                "5 s silences).\n", runs);
    const ClientFigures& until_prompt = figures[0];
    if (until_prompt.unavailable) {
        std::printf("\ngoal: --until-prompt about %.1f s: not measured, this ostrel has no "
                    "--until-prompt yet\n", kUntilPromptGoalS);
        return all_ok ? 0 : 1;
    }
    if (!until_prompt.problem.empty()) return 1;
    double wall_s = median(until_prompt.wall_s);
    std::printf("\ngoal: --until-prompt about %.1f s: %.3f s, %s\n", kUntilPromptGoalS, wall_s,
                wall_s <= 2 * kUntilPromptGoalS ? "met" : "missed");
    if (figures[1].problem.empty()) {
        double expect_s = median(figures[1].wall_s);
        std::printf("goal: --until-prompt faster than the expect script: %.3f s against %.3f s "
                    "(%.2f x), %s\n",
                    wall_s, expect_s, wall_s / expect_s, wall_s < expect_s ? "met" : "missed");
    }
    return all_ok ? 0 : 1;
}
