#pragma once
// One side-by-side measurement: the real program against the bench host, and
// raw clients of the same bytes, each checked byte for byte: for streamed
// output a copy in large reads and one in the program's reads of 64 KiB,
// for paged output a pager client that answers each prompt.

#include <cstddef>
#include <string>
#include <string_view>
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
    /// The raw client: a copy in reads of kRawCopyLargeRead, or for paged
    /// output the raw pager client.
    ChildEnd raw;
    ChildEnd raw_small_reads;   ///< a copy in reads of kRawCopyRead; not for paged output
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
    std::string_view opening;                   ///< what the bench host sends before its banner
};

Measurement measure(const Workload& workload, const MeasureSetup& setup, const std::string& tag);
