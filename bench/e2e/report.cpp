// Medians over the runs, the table, and the goals with their limits.

#include "report.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {
// Turns the measurements of repeated runs into a table and a verdict on fixed limits.
// figures_of_run flattens a Measurement, and figures_of and median_ratio condense the runs of a
// workload in two different ways: medians for the table and the absolute goals, ratios within a
// run or round for the comparisons. A workload with a failed run is shown as failed and takes no
// part in the goals. print_results and print_goals each return their own verdict, and neither
// needs the other to have run.
constexpr double kMiB = 1024.0 * 1024.0;
// The page count for which the time limit of the paged goal is stated; other counts scale from it.
constexpr int kReferencePages = 5000;

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 4 and 10
// give 3; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/// The figures of one run; "raw" is the raw client (the copy in large reads,
/// or the pager client), "small" the copy in reads of 64 KiB.
struct Figures {
    // Both functions below fill this by position, so a new or moved field has to be changed in
    // both, or figures land under the wrong name without an error.
    double active_s, cpu_s, rss_mib, raw_s, raw_cpu_s, small_s, small_cpu_s;
};

// Converts the peak from KiB to MiB, so 4096 becomes 4.0; times stay in seconds.
Figures figures_of_run(const Measurement& m) {
    return {m.active_s(),
            m.program.cpu_seconds(),
            m.program.peak_rss_kib / 1024.0,
            m.raw.wall_seconds,
            m.raw.cpu_seconds(),
            m.raw_small_reads.wall_seconds,
            m.raw_small_reads.cpu_seconds()};
}

/// Each figure's median over the runs, on its own.
Figures figures_of(const Result& r) {
    // Each field is sorted separately, so the figures of one row may come from different runs.
    auto median_of = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Measurement& m : r.runs) values.push_back(figures_of_run(m).*field);
        return median(values);
    };
    return {median_of(&Figures::active_s),   median_of(&Figures::cpu_s),
            median_of(&Figures::rss_mib),    median_of(&Figures::raw_s),
            median_of(&Figures::raw_cpu_s),  median_of(&Figures::small_s),
            median_of(&Figures::small_cpu_s)};
}

// The floor on the divisor turns a time of 0 into a very large ratio instead of a division by
// zero.
double ratio(double a, double b) { return a / std::max(b, 1e-9); }

// all_of is true for an empty list, so a workload that never ran has to be ruled out first. One
// failed run is enough to reject the whole workload.
bool went_through(const Result& r) {
    return !r.runs.empty() && std::all_of(r.runs.begin(), r.runs.end(),
                                          [](const Measurement& m) { return m.problem.empty(); });
}

/// The result of `kind` with the most (or fewest) bytes, or nullptr.
const Result* pick(const std::vector<Result>& results, const std::string& kind, bool largest) {
    const Result* chosen = nullptr;
    for (const Result& r : results) {
        if (r.kind != kind || !went_through(r)) continue;
        // On equal sizes the first result stays. The pointer leads into `results`, so that vector
        // must not change while it is in use.
        if (!chosen || (largest ? r.bytes > chosen->bytes : r.bytes < chosen->bytes)) chosen = &r;
    }
    return chosen;
}

std::string first_line_of(const char* path, const std::string& prefix = "") {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // rfind from position 0 tests only the start of the line, and an empty prefix fits the
        // first line, which is returned whole. With a prefix the part after the colon and one
        // space is returned: "model name : X" gives "X". A file that cannot be read, or has no
        // such line, gives "unknown".
        if (line.rfind(prefix, 0) == 0)
            return prefix.empty() ? line : line.substr(line.find(':') + 2);
    }
    return "unknown";
}

void print_row(const std::string& label, std::size_t bytes, const Figures& f) {
    // The rate is in decimal megabytes while the labels count in MiB: 256 MiB in 0.5 s print as
    // 537 MB/s. The two ratios here divide the figures of the row itself, so in a row of medians
    // they can differ from the ratios judged by the goals.
    std::printf("%-18s %10zu | %8.4f %6.0f %7.4f %5.2f | %7.4f %7.4f | %5.2f %5.2f", label.c_str(),
                bytes, f.active_s, bytes / 1e6 / std::max(f.active_s, 1e-9), f.cpu_s, f.rss_mib,
                f.raw_s, f.raw_cpu_s, ratio(f.active_s, f.raw_s), ratio(f.cpu_s, f.raw_cpu_s));
    // Paged output has no copy in small reads, so its time is 0 and the columns get dashes.
    if (f.small_s > 0) {
        std::printf(" | %7.4f %7.4f | %5.2f %5.2f\n", f.small_s, f.small_cpu_s,
                    ratio(f.active_s, f.small_s), ratio(f.cpu_s, f.small_cpu_s));
    } else {
        std::printf(" | %7s %7s | %5s %5s\n", "-", "-", "-", "-");
    }
}

/// The median over the runs of a ratio taken within each run, so that each
/// ratio compares figures measured a few seconds apart, under the same load.
template <typename Ratio>
double median_ratio(const Result& r, Ratio of) {
    std::vector<double> ratios;
    // For active and raw times of 2 and 1, 9 and 6, 4 and 4 seconds the ratios are 2, 1.5 and 1,
    // so the result is 1.5. Dividing the medians, 4 by 4, would give 1 and hide the slower runs.
    for (const Measurement& m : r.runs) ratios.push_back(of(figures_of_run(m)));
    return median(ratios);
}

/// The same for a ratio between the runs of two workloads in the same round.
template <typename Ratio>
double median_ratio(const Result& a, const Result& b, Ratio of) {
    std::vector<double> ratios;
    // Runs are paired by their index, which stands for the round; runs without a partner are left
    // out.
    for (std::size_t i = 0; i < std::min(a.runs.size(), b.runs.size()); ++i) {
        ratios.push_back(of(figures_of_run(a.runs[i]), figures_of_run(b.runs[i])));
    }
    return median(ratios);
}

bool goal(const std::string& text, double figure, double limit, const char* unit) {
    // A figure exactly at the limit meets the goal.
    bool met = figure <= limit;
    std::printf("  %-60s %8.3f%-3s <= %5.2f%-3s %s\n", text.c_str(), figure, unit, limit, unit,
                met ? "met" : "NOT MET");
    return met;
}

// Returns nothing, so these figures cannot change the verdict.
void note(const std::string& text, double figure, const char* unit) {
    std::printf("  %-60s %8.3f%-3s    (for comparison)\n", text.c_str(), figure, unit);
}
}   // namespace

void print_machine(bool smoke, bool host_spins, bool option_requests) {
    utsname name{};
    uname(&name);
    double ram =
        static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (kMiB * 1024);
    std::printf("machine: %ld CPUs (nproc), %s, %.1f GiB RAM, Linux %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), first_line_of("/proc/cpuinfo", "model name").c_str(),
                ram, name.release);
    std::printf("load average at the start: %s\n", first_line_of("/proc/loadavg").c_str());
    std::printf("bench host: %s\n", host_spins ? "never sleeps (--host-spins)"
                                               : "blocks on its socket like an ordinary server");
    std::printf("telnet hosts: %s\n", option_requests
                                          ? "ask for four options before the banner, as servers do"
                                          : "ask for no options (--no-option-requests)");
    if (smoke) std::printf("smoke run: small sizes, all workloads at once, no timing goals\n");
    std::printf("\n");
}

bool print_results(const std::vector<Result>& results, bool every_run) {
    // Turns false at the first workload that did not go through and is the function's result, so a
    // failed run fails the report even when the other rows look fine.
    bool all_exact = true;
    std::printf("%-18s %10s | %-29s | %-15s | %-11s | %-15s | %-11s\n", "", "", "ostrel",
                "raw client", "vs raw", "raw, 64 KiB rd", "vs 64 KiB");
    std::printf("%-18s %10s | %8s %6s %7s %5s | %7s %7s | %5s %5s | %7s %7s | %5s %5s\n",
                "workload", "bytes", "active s", "MB/s", "cpu s", "RSS", "wall s", "cpu s", "act",
                "cpu", "wall s", "cpu s", "act", "cpu");
    for (const Result& r : results) {
        if (!went_through(r)) {
            all_exact = false;
            std::printf("%-18s FAILED: %s\n", r.label.c_str(),
                        r.runs.empty() ? "not run" : r.runs.back().problem.c_str());
            continue;
        }
        print_row(r.label, r.bytes, figures_of(r));
        // With a single run the row of medians already is that run.
        if (every_run && r.runs.size() > 1) {
            for (std::size_t i = 0; i < r.runs.size(); ++i) {
                print_row("  run " + std::to_string(i + 1), r.bytes, figures_of_run(r.runs[i]));
            }
        }
    }
    // One median over all workloads is enough, since the wait after the login does not depend on
    // what is sent later.
    std::vector<double> silences;
    for (const Result& r : results) {
        for (const Measurement& m : r.runs) silences.push_back(m.host.login_silence_s);
    }
    std::printf(
        "\nMedians of %zu run(s). RSS is the program's peak in MiB. Active = wall time less\n"
        "the program's two fixed silences, which last %.4f s each here (5 s and the\n"
        "kernel's timer slack). Raw client: a socket-to-file copy in reads of 1 MiB, for\n"
        "paged output a pager client that answers each prompt, writes each read to a file and\n"
        "spins for the next page. Every byte of every log and copy: %s.\n\n",
        results.empty() ? std::size_t{0} : results.front().runs.size(), median(silences),
        all_exact ? "checked, exact" : "NOT ALL EXACT");
    for (const Result& r : results) {
        if (r.kind != "paged" || !went_through(r)) continue;
        // The round trips of all runs are pooled before sorting, so the percentiles and the
        // maximum describe single pages and not medians of runs.
        std::vector<double> trips;
        for (const Measurement& m : r.runs) {
            trips.insert(trips.end(), m.host.page_round_trips_s.begin(),
                         m.host.page_round_trips_s.end());
        }
        std::sort(trips.begin(), trips.end());
        auto at_fraction = [&](double fraction) {
            // The index is rounded down and stays in range: for 5000 trips 0.5 gives 2499, 0.99
            // gives 4949 and 1.0 gives 4999, the last one.
            return trips.empty() ? 0.0
                                 : trips[static_cast<std::size_t>(fraction * (trips.size() - 1))];
        };
        auto slow = std::count_if(trips.begin(), trips.end(), [](double t) { return t > 1e-3; });
        std::printf(
            "%s, page sent to answer received, at the host: median %.1f us, 99th percentile\n"
            "%.1f us, max %.1f us; %ld of %zu over 1 ms\n\n",
            r.label.c_str(), at_fraction(0.5) * 1e6, at_fraction(0.99) * 1e6,
            at_fraction(1.0) * 1e6, static_cast<long>(slow), trips.size());
    }
    return all_exact;
}

bool print_goals(const std::vector<Result>& results) {
    // If only one plain size went through, both plain pointers name the same result, and the
    // memory growth below comes out as 0.
    const Result* plain = pick(results, "plain", true);
    const Result* plain_small = pick(results, "plain", false);
    const Result* dense = pick(results, "dense", true);
    const Result* paged = pick(results, "paged", true);
    // A goal that cannot be judged counts as not met, so a partial set of workloads returns false.
    if (!plain || !plain_small || !dense || !paged) {
        std::printf("goals: not judged, a workload is missing or did not go through\n");
        return false;
    }
    // These medians serve the goals on absolute figures and on memory; the time ratios go back to
    // the single runs through median_ratio.
    Figures p = figures_of(*plain);
    Figures ps = figures_of(*plain_small);
    Figures g = figures_of(*paged);
    bool met = true;
    std::printf("goals (each ratio the median of the runs' own ratios):\n");
    auto active_to_raw = [](const Figures& f) { return ratio(f.active_s, f.raw_s); };
    auto cpu_to_raw = [](const Figures& f) { return ratio(f.cpu_s, f.raw_cpu_s); };
    // `&=` calls goal whatever `met` already is, so a missed goal does not keep the later ones
    // from being judged and printed.
    met &= goal(plain->label + ": active time / raw copy's", median_ratio(*plain, active_to_raw),
                1.3, "x");
    met &=
        goal(plain->label + ": CPU time / raw copy's", median_ratio(*plain, cpu_to_raw), 2.0, "x");
    note(plain->label + ": active time / raw copy's in 64 KiB reads",
         median_ratio(*plain, [](const Figures& f) { return ratio(f.active_s, f.small_s); }), "x");
    note(plain->label + ": CPU time / raw copy's in 64 KiB reads",
         median_ratio(*plain, [](const Figures& f) { return ratio(f.cpu_s, f.small_cpu_s); }), "x");
    // Per MiB: seconds per MiB of dense output over those of plain output.
    double sizes = static_cast<double>(plain->bytes) / static_cast<double>(dense->bytes);
    met &= goal(dense->label + " / " + plain->label + ", per MiB: active time",
                median_ratio(*dense, *plain,
                             [sizes](const Figures& dense_run, const Figures& plain_run) {
                                 // Dividing each time by its own size is the same as multiplying
                                 // the ratio of times by plain bytes over dense bytes. If 64 MiB
                                 // of dense output took 0.5 s and 256 MiB of plain output 1 s,
                                 // this gives 0.5 * 4 = 2, just within the limit.
                                 return ratio(dense_run.active_s, plain_run.active_s) * sizes;
                             }),
                2.0, "x");
    met &= goal(dense->label + " / " + plain->label + ", per MiB: CPU time",
                median_ratio(*dense, *plain,
                             [sizes](const Figures& dense_run, const Figures& plain_run) {
                                 return ratio(dense_run.cpu_s, plain_run.cpu_s) * sizes;
                             }),
                2.0, "x");
    met &= goal(paged->label + ": active time / raw pager client's",
                median_ratio(*paged, active_to_raw), 1.2, "x");
    // This allows 50 microseconds a page: 0.25 s for 5000 pages, 0.05 s for 1000. The
    // multiplication by 0.25 comes first and makes the division one of doubles; pages /
    // kReferencePages alone would round down to 0 for small runs.
    double page_limit = 0.25 * paged->pages / kReferencePages;
    met &= goal(paged->label + ": active time", g.active_s, page_limit, "s");
    // A prompt not answered at once would have cost the program's 5 s silence
    // and ended the command, so a full count proves every answer came straight.
    bool answered = std::all_of(paged->runs.begin(), paged->runs.end(), [&](const Measurement& m) {
        // The count has to match in each run by itself; a run with 4999 of 5000 answers is not
        // made up for by another.
        return static_cast<int>(m.host.page_round_trips_s.size()) == paged->pages;
    });
    std::printf("  %-60s %8s       %8s %s\n",
                (paged->label + ": every prompt answered at once").c_str(),
                answered ? "all" : "not all", "", answered ? "met" : "NOT MET");
    met &= answered;
    // Taking the larger of the two ratios makes this the size of the difference in either
    // direction: 4.3 MiB against 4.0 gives 7.5 percent, whichever workload used more.
    double growth = std::max(ratio(p.rss_mib, ps.rss_mib), ratio(ps.rss_mib, p.rss_mib)) - 1;
    met &=
        goal("peak RSS, " + plain->label + " against " + plain_small->label, growth * 100, 10, "%");
    double largest_rss = 0;
    for (const Result& r : results) {
        // The highest of the workloads' medians, so one run with an unusual peak does not decide
        // it alone.
        if (went_through(r)) largest_rss = std::max(largest_rss, figures_of(r).rss_mib);
    }
    met &= goal("peak RSS, highest of all workloads", largest_rss, 5, "MiB");
    std::printf("%s\n", met ? "all goals met" : "SOME GOALS NOT MET");
    return met;
}
