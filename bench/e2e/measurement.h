#pragma once
// One side-by-side measurement: the real program against the bench host, and
// raw copies of the same bytes (one with the kernel's socket buffers, one with
// the program's fixed 65,536-byte buffers), each checked byte for byte.

#include <cstddef>
#include <string>
#include <vector>

#include "bench_host.h"
#include "support/child_process.h"

struct Workload {
    std::string kind;                 ///< "plain", "dense" or "paged"
    std::string label;                ///< e.g. "plain 256 MiB"
    std::string wire;                 ///< every byte the host sends after the command, in order
    std::string stripped;             ///< after the telnet layer, when it differs from `wire`
    std::vector<std::string> pages;   ///< paged: sent one at a time, before `tail`
    std::string tail;                 ///< paged: what follows the last page
    const std::string& expected() const { return stripped.empty() ? wire : stripped; }
};

struct Measurement {
    ChildEnd program;
    ChildEnd raw;                ///< raw copy, the kernel's socket buffers
    ChildEnd raw_same_buffers;   ///< raw copy, the program's socket buffers
    HostReport host;
    bool log_exact = false;   ///< the log holds every byte, nothing else
    std::string problem;      ///< empty when both runs went as they should
    /// Wall time without the program's two fixed silences (after the login
    /// reply and after the command's output), as long as they really last.
    double active_s() const;
};

struct MeasureSetup {
    std::string program;       ///< the ostrel binary
    std::string self;          ///< this benchmark, for its raw-copy mode
    std::string work_dir;      ///< scripts, logs and copies go here and are removed
    bool host_spins = false;   ///< the bench host never sleeps (see HostOutput)
    std::vector<std::string> program_options;   ///< given to the program before the script
};

Measurement measure(const Workload& workload, const MeasureSetup& setup, const std::string& tag);
