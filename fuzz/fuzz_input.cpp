#include "fuzz_input.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr std::size_t kLongestRead = 65535;

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes.substr(0, 400)) {
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    if (bytes.size() > 400) out += "...";
    return out;
}
}   // namespace

std::vector<std::string> fuzzed_reads(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    int count = input.ConsumeIntegralInRange<int>(0, 8);
    std::vector<std::size_t> lengths;
    for (int i = 0; i < count; ++i) lengths.push_back(input.ConsumeIntegral<std::uint8_t>() + 1u);
    std::string stream = input.ConsumeRemainingBytesAsString();
    std::vector<std::string> reads;
    for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
        std::size_t n = lengths.empty() ? kLongestRead : lengths[i % lengths.size()];
        n = std::min({n, kLongestRead, stream.size() - at});
        reads.push_back(stream.substr(at, n));
        at += n;
    }
    return reads;
}

std::string joined(const std::vector<std::string>& reads) {
    std::string all;
    for (const std::string& r : reads) all += r;
    return all;
}

void fail(std::string_view what, std::string_view got, std::string_view want) {
    std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!got.empty() || !want.empty()) {
        std::fprintf(stderr, "  got  (%zu): %s\n  want (%zu): %s\n", got.size(),
                     printable(got).c_str(), want.size(), printable(want).c_str());
    }
    std::abort();
}

CapturedLog::CapturedLog() : fd_(memfd_create("ostrel-log", MFD_CLOEXEC)) {}

CapturedLog::~CapturedLog() {
    if (fd_ >= 0) close(fd_);
}

std::string CapturedLog::text() const {
    std::string all;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd_, buffer, sizeof buffer, at);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return all;
}
