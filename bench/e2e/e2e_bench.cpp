// The end-to-end benchmark: the real ostrel binary against the bench host on
// loopback, side by side with raw socket-to-file copies of the same bytes.
//
//   ostrel_e2e_bench [--sizes 1M,256M] [--dense-sizes 1M,64M] [--pages 5000]
//                    [--runs 3] [--workloads plain,dense,paged] [--every-run]
//                    [--host-spins] [--no-option-requests] [--dir DIR]
//                    [--program PATH] [--option OPT]... [--check-goals]
//   ostrel_e2e_bench --smoke    small sizes, all workloads at once, every byte
//                               checked, no timing goals (about 10 s)
//   ostrel_e2e_bench --ten-commands [--runs 5] [--program PATH] [--dir DIR]
//                    [--no-option-requests]
//                               one login and ten commands: ostrel's default mode
//                               (once), ostrel --until-prompt and an expect script
//                               (about 60 s)
//   ostrel_e2e_bench --ten-commands --proxy-command CMD [--runs N]
//                    [--proxy-setup SECONDS]
//                               --until-prompt only, directly and through CMD
//                               (bench/bastion/run.sh)
//
// For bench/long_link, which runs the two ends in different namespaces, and
// the raw clients it starts itself:
//   ostrel_e2e_bench --serve telnet|raw SIZE ADDRESS PORT
//   ostrel_e2e_bench --raw-copy ADDRESS PORT PATH BUFFER_SIZE [READ_SIZE]
//                               (BUFFER_SIZE 0: the kernel's; READ_SIZE 65536 if not given)
//   ostrel_e2e_bench --raw-pager ADDRESS PORT PATH
//
// Exit status: 0 when every run went through and every byte arrived; 1
// otherwise, or with --check-goals when a goal is missed; 2 for bad usage.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "measurement.h"
#include "raw_copy.h"
#include "report.h"
#include "serve.h"
#include "ten_commands.h"
#include "workload.h"

namespace {
struct Options {
    bool smoke = false;
    bool check_goals = false;
    std::vector<std::size_t> sizes{std::size_t{1} << 20, std::size_t{256} << 20};
    std::vector<std::size_t> dense_sizes{std::size_t{1} << 20, std::size_t{64} << 20};
    int pages = 5000;
    int runs = 3;
    std::string dir = OSTREL_BENCH_DIR;
    std::string program = OSTREL_BINARY;
    bool host_spins = false;
    bool every_run = false;
    bool ten_commands = false;
    bool option_requests = true;
    bool runs_given = false;
    std::string proxy_command;   ///< with ten_commands: compared with the direct way
    double proxy_setup_seconds = 0;
    std::string workloads = "plain,dense,paged";
    /// Options of the program for every run ("--filter=rules", "--atomic-logs"):
    /// rules that match no line of the workloads keep its log exact.
    std::vector<std::string> program_options;
};

/// "64K", "1M", "256M", "1G" or a plain byte count.
bool parse_size(const std::string& text, std::size_t& size) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    std::string unit(end);
    int shift = unit == "" ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    if (shift < 0 || value == 0) return false;
    size = static_cast<std::size_t>(value) << shift;
    return true;
}

/// "1M,256M": sizes as parse_size reads them.
bool parse_sizes(const std::string& list, std::vector<std::size_t>& sizes) {
    sizes.clear();
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t comma = std::min(list.find(',', from), list.size());
        std::size_t size;
        if (!parse_size(list.substr(from, comma - from), size)) return false;
        sizes.push_back(size);
        from = comma + 1;
    }
    return true;
}

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--smoke") {
            options.smoke = true;
            options.sizes = {std::size_t{64} << 10};
            options.dense_sizes = options.sizes;
            options.pages = 20;
            options.runs = 1;
        } else if (arg == "--ten-commands") {
            options.ten_commands = true;
        } else if (arg == "--workloads" && has_value) {
            options.workloads = argv[++i];
        } else if (arg == "--every-run") {
            options.every_run = true;
        } else if (arg == "--host-spins") {
            options.host_spins = true;
        } else if (arg == "--proxy-command" && has_value) {
            options.proxy_command = argv[++i];
        } else if (arg == "--proxy-setup" && has_value) {
            options.proxy_setup_seconds = std::atof(argv[++i]);
        } else if (arg == "--option" && has_value) {
            options.program_options.push_back(argv[++i]);
        } else if (arg == "--no-option-requests") {
            options.option_requests = false;
        } else if (arg == "--check-goals") {
            options.check_goals = true;
        } else if (arg == "--sizes" && has_value) {
            if (!parse_sizes(argv[++i], options.sizes)) return false;
        } else if (arg == "--dense-sizes" && has_value) {
            if (!parse_sizes(argv[++i], options.dense_sizes)) return false;
        } else if (arg == "--pages" && has_value) {
            options.pages = std::atoi(argv[++i]);
        } else if (arg == "--runs" && has_value) {
            options.runs = std::atoi(argv[++i]);
            options.runs_given = true;
        } else if (arg == "--dir" && has_value) {
            options.dir = argv[++i];
        } else if (arg == "--program" && has_value) {
            // The program runs in the work directory, so the path must not be relative.
            options.program = std::filesystem::absolute(argv[++i]).string();
        } else {
            return false;
        }
    }
    return options.pages > 0 && options.runs > 0 && !options.sizes.empty() &&
           !options.dense_sizes.empty();
}

std::string size_label(std::size_t size) {
    if (size % (1 << 20) == 0) return std::to_string(size >> 20) + " MiB";
    if (size % (1 << 10) == 0) return std::to_string(size >> 10) + " KiB";
    return std::to_string(size) + " B";
}

Workload plain_workload(std::size_t size) {
    Workload w{"plain", "plain " + size_label(size), plain_lines(size), {}, {}, {}};
    return w;
}

Workload dense_workload(std::size_t size) {
    DenseOutput dense = dense_output(size);
    return {
        "dense", "dense " + size_label(size), std::move(dense.wire), std::move(dense.expected), {},
        {}};
}

Workload paged_workload(int pages) {
    Workload w{
        "paged",          "paged " + std::to_string(pages) + " pages", {}, {}, paged_output(pages),
        after_last_page()};
    for (const std::string& page : w.pages) w.wire += page;
    w.wire += w.tail;
    return w;
}

std::string self_path() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

/// A workload's result, still without runs.
Result result_for(const Workload& workload) {
    return {workload.kind,
            workload.label,
            workload.wire.size(),
            static_cast<int>(workload.pages.size()),
            {}};
}

/// Runs the workload `runs` times, stopping at the first failure.
Result run_workload(const Workload& workload, const MeasureSetup& setup, int runs,
                    std::size_t index) {
    Result result = result_for(workload);
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "%s: run %d of %d\n", workload.label.c_str(), run + 1, runs);
        std::string tag = workload.kind + "-" + std::to_string(index) + "-" + std::to_string(run);
        result.runs.push_back(measure(workload, setup, tag));
        if (!result.runs.back().problem.empty()) break;
    }
    return result;
}
}   // namespace

int main(int argc, char** argv) {
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--raw-copy") == 0) {
        std::size_t read_size = kRawCopyRead;
        if (argc == 7 && !parse_size(argv[6], read_size)) return 2;
        return raw_copy(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])), argv[4],
                        std::atoi(argv[5]), read_size);
    }
    if (argc == 5 && std::strcmp(argv[1], "--raw-pager") == 0) {
        return raw_pager(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])), argv[4]);
    }
    if (argc == 6 && std::strcmp(argv[1], "--serve") == 0) {
        std::size_t size;
        std::string role = argv[2];
        if ((role != "telnet" && role != "raw") || !parse_size(argv[3], size)) return 2;
        return serve_once(role == "raw" ? HostRole::Raw : HostRole::Telnet, size, argv[4],
                          static_cast<std::uint16_t>(std::atoi(argv[5])));
    }
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--smoke] [--sizes 1M,256M] [--dense-sizes 1M,64M] [--pages N]\n"
                     "          [--runs N] [--workloads plain,dense,paged] [--every-run]\n"
                     "          [--host-spins] [--no-option-requests] [--dir DIR]\n"
                     "          [--program PATH] [--option OPT]... [--check-goals]\n"
                     "       %s --ten-commands [--runs N] [--dir DIR] [--program PATH]\n"
                     "          [--no-option-requests]\n"
                     "          [--proxy-command CMD [--proxy-setup SECONDS]]\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::string pattern = options.dir + "/e2e-XXXXXX";
    std::filesystem::create_directories(options.dir);
    if (!mkdtemp(pattern.data())) {
        std::perror(pattern.c_str());
        return 2;
    }
    std::string_view opening = options.option_requests ? kServerOptionRequests : std::string_view();
    MeasureSetup setup{options.program,         self_path(), pattern, options.host_spins,
                       options.program_options, opening};
    for (const std::string& option : options.program_options) {
        std::printf("program option: %s\n", option.c_str());
    }
    print_machine(options.smoke, options.host_spins, options.option_requests);
    if (options.ten_commands) {
        int runs = options.runs_given ? options.runs : 5;
        int status = options.proxy_command.empty()
                         ? run_ten_commands(options.program, setup.work_dir, opening, runs)
                         : run_ten_commands_through(options.program, setup.work_dir, opening,
                                                    options.proxy_command, runs,
                                                    options.proxy_setup_seconds);
        std::filesystem::remove_all(setup.work_dir);
        return status;
    }

    std::vector<Result> results;
    if (options.smoke) {
        // Nothing is timed, so the three workloads share their silences.
        std::vector<Workload> workloads{plain_workload(options.sizes[0]),
                                        dense_workload(options.sizes[0]),
                                        paged_workload(options.pages)};
        std::vector<std::future<Result>> running;
        for (std::size_t i = 0; i < workloads.size(); ++i) {
            running.push_back(std::async(
                std::launch::async, [&, i] { return run_workload(workloads[i], setup, 1, i); }));
        }
        for (auto& r : running) results.push_back(r.get());
    } else {
        auto wanted = [&](const char* kind) {
            return options.workloads.find(kind) != std::string::npos;
        };
        // Each round runs every workload once, so that the workloads a goal
        // compares are measured minutes apart at most; each is built anew, so
        // that only one large workload is held at a time.
        std::vector<std::function<Workload()>> builders;
        for (std::size_t size : options.sizes) {
            if (wanted("plain")) builders.push_back([size] { return plain_workload(size); });
        }
        for (std::size_t size : options.dense_sizes) {
            if (wanted("dense")) builders.push_back([size] { return dense_workload(size); });
        }
        if (wanted("paged")) builders.push_back([&] { return paged_workload(options.pages); });
        for (int round = 0; round < options.runs; ++round) {
            for (std::size_t i = 0; i < builders.size(); ++i) {
                Workload workload = builders[i]();
                if (round == 0) results.push_back(result_for(workload));
                Result& result = results[i];
                if (!result.runs.empty() && !result.runs.back().problem.empty()) continue;
                std::fprintf(stderr, "%s: run %d of %d\n", workload.label.c_str(), round + 1,
                             options.runs);
                std::string tag =
                    workload.kind + "-" + std::to_string(i) + "-" + std::to_string(round);
                result.runs.push_back(measure(workload, setup, tag));
            }
        }
    }
    std::filesystem::remove_all(setup.work_dir);

    bool all_exact = print_results(results, options.every_run);
    bool goals_met = options.smoke || print_goals(results);
    if (!all_exact) return 1;
    return options.check_goals && !goals_met ? 1 : 0;
}
