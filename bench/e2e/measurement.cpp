// Running the program and the raw copy, and checking what they wrote.

#include "measurement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "raw_copy.h"
#include "telnet/connection.h"
#include "workload.h"

namespace {

/// True when the file at `path` holds exactly `parts`, one after another.
bool file_holds(const std::string& path, std::initializer_list<std::string_view> parts) {
    // Compares in pieces of at most 1 MiB, so a log of hundreds of MiB is never held in memory a
    // second time.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buffer(1 << 20);
    bool same = true;
    for (std::string_view part : parts) {
        while (same && !part.empty()) {
            // Asking for no more than the rest of the part keeps a read from running into the next
            // one. A short read is fine, as only the `n` bytes that came are compared and dropped.
            ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), part.size()));
            same =
                n > 0 && std::memcmp(buffer.data(), part.data(), static_cast<std::size_t>(n)) == 0;
            if (same) part.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    char extra;
    // One more read must find the end of the file, or a log with extra bytes after the last part
    // would pass.
    same = same && read(fd, &extra, 1) == 0;
    close(fd);
    return same;
}

bool write_text(const std::string& path, std::string_view text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first so that it runs even after a failed write.
    return close(fd) == 0 && ok;
}

int time_limit_s(const Workload& workload) {
    // 40 s cover the fixed silences and the start; on top comes a second for each 2 MiB and each
    // 100 pages. A wire of 256 MiB gets 40 + 128 = 168 s.
    return 40 + static_cast<int>(workload.wire.size() >> 21) +
           static_cast<int>(workload.pages.size() / 100);
}

// Leaves `m.problem` empty on success; otherwise it holds the first cause found, and measure
// relies on that.
void run_program(const Workload& workload, const MeasureSetup& setup, const std::string& tag,
                 Measurement& m) {
    HostOutput output{workload.wire, nullptr, setup.host_spins, setup.opening};
    if (!workload.pages.empty()) {
        // The pages are passed by address, so the workload must outlive the host.
        output = {workload.tail, &workload.pages, setup.host_spins, setup.opening};
    }
    BenchHost host(HostRole::Telnet, output);
    if (!host.listening()) {
        m.problem = "bench host cannot listen";
        return;
    }
    std::string base = setup.work_dir + "/" + tag;
    // The port is known only once the host listens, so the script is written after that. Its log
    // name is relative and matches `base` because the child is given the work directory to run in.
    std::string script = "LOGFILE=" + tag + ".log\nHOST=127.0.0.1:" + std::to_string(host.port()) +
                         "\nLOGIN=" + std::string(kBenchUser) + "/" + std::string(kBenchPassword) +
                         "\n" + std::string(kBenchCommand) + "\nexit\n";
    if (!write_text(base + ".scr", script)) {
        m.problem = "cannot write the script";
        return;
    }
    std::vector<std::string> args{setup.program};
    args.insert(args.end(), setup.program_options.begin(), setup.program_options.end());
    args.push_back(tag + ".scr");
    m.program = run_child({args, setup.work_dir, time_limit_s(workload)});
    // The host is finished only after the child has ended, and the log is read after both, when
    // nothing is being added to it.
    m.host = host.finish();
    // A log file first prints the (still empty) prompt, the login the prompt
    // it found; the end of the script adds a line feed.
    m.log_exact =
        file_holds(base + ".log", {"\r\n", "\r\n", kShellPrompt, workload.expected(), "\n"});
    // The order goes from cause to effect: a program that was killed or failed also leaves a wrong
    // log, and the earlier reason says more.
    if (!m.program.problem.empty()) {
        m.problem = "ostrel: " + m.program.problem;
    } else if (m.program.timed_out) {
        m.problem = "ostrel did not finish in time";
    } else if (m.program.status != 0) {
        m.problem = "ostrel exit status " + std::to_string(m.program.status);
    } else if (!m.host.ok) {
        m.problem = "bench host: " + m.host.failure;
    } else if (!m.log_exact) {
        m.problem = "the log differs from what the host sent";
    } else if (!m.program.output.empty()) {
        m.problem = "ostrel wrote to standard output";
    }
    for (const char* suffix : {".scr", ".log"}) unlink((base + suffix).c_str());
}

/// A raw client against the raw host: the copy in reads of `read_size`, or
/// the pager client for paged output (`read_size` 0).
ChildEnd run_raw(const Workload& workload, const MeasureSetup& setup, const std::string& tag,
                 std::size_t read_size, Measurement& m) {
    bool paged = !workload.pages.empty();
    // No opening is sent here: the raw clients do no telnet processing and would not answer option
    // requests.
    HostOutput output{paged ? std::string_view(workload.tail) : std::string_view(workload.wire),
                      paged ? &workload.pages : nullptr,
                      setup.host_spins,
                      {}};
    BenchHost host(HostRole::Raw, output);
    if (!host.listening()) {
        m.problem = "bench host cannot listen";
        return {};
    }
    std::string base = setup.work_dir + "/" + tag;
    std::vector<std::string> argv{setup.self, paged ? "--raw-pager" : "--raw-copy", kLoopback,
                                  std::to_string(host.port()), base + ".raw"};
    // The buffer size 0 leaves the socket buffers to the kernel, so only the read size differs
    // between the two copies.
    if (!paged) argv.insert(argv.end(), {"0", std::to_string(read_size)});
    ChildEnd copy = run_child({argv, setup.work_dir, time_limit_s(workload)});
    HostReport report = host.finish();
    // The copy is checked against `wire` and not expected(), since telnet bytes reach the file
    // unprocessed.
    bool exact = file_holds(base + ".raw", {workload.wire});
    if (!copy.problem.empty() || copy.timed_out || copy.status != 0 || !report.ok || !exact) {
        m.problem = paged ? "raw pager client failed" : "raw copy failed";
    }
    unlink((base + ".raw").c_str());
    return copy;
}
}   // namespace

double Measurement::active_s() const {
    // Both silences are the same wait; the host times the first one exactly.
    double silence_s = host.login_silence_s > 0 ? host.login_silence_s : kSilenceMs / 1000.0;
    // With a wall time of 12 s and a login silence of 5.0001 s, 1.9998 s remain as active.
    return program.wall_seconds - 2 * silence_s;
}

// The runs go one after another, so they do not compete for the machine and can share the file
// names made from `tag`. A failure skips the runs after it and leaves their fields at their
// defaults, as does paged output for the small reads.
Measurement measure(const Workload& workload, const MeasureSetup& setup, const std::string& tag) {
    Measurement m;
    bool paged = !workload.pages.empty();
    m.raw = run_raw(workload, setup, tag, paged ? 0 : kRawCopyLargeRead, m);
    if (m.problem.empty() && !paged) {
        m.raw_small_reads = run_raw(workload, setup, tag, kRawCopyRead, m);
    }
    if (m.problem.empty()) run_program(workload, setup, tag, m);
    return m;
}
