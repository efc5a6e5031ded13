#pragma once
// How a fuzzer's input becomes a host's stream cut into reads, and the checks
// that end a run with a report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The last byte of the input gives a count n (0 to 8); the n bytes before
/// it give read lengths of 1 to 256, used in turn; the rest is the stream.
/// With n = 0 the stream comes as one read. No read is longer than the
/// program ever reads at once.
std::vector<std::string> fuzzed_reads(const std::uint8_t* data, std::size_t size);

std::string joined(const std::vector<std::string>& reads);

/// Reports `what` with both sides and aborts, so the fuzzer keeps the input.
[[noreturn]] void fail(std::string_view what, std::string_view got, std::string_view want);

inline void check(bool holds, std::string_view what) {
    if (!holds) fail(what, "", "");
}
inline void check_equal(std::string_view got, std::string_view want, std::string_view what) {
    if (got != want) fail(what, got, want);
}

/// A file descriptor for a LogStream whose writes can be read back.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    int fd() const { return fd_; }
    std::string text() const;

private:
    int fd_ = -1;
};
