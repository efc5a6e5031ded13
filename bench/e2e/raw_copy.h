#pragma once
// The baselines: raw clients that do only the socket and file work, no
// telnet processing. A copy from a socket into a file, and a pager client
// that also answers each page's prompt.

#include <cstddef>
#include <cstdint>

/// What a copy reads at a time when not told otherwise: as the program does.
inline constexpr std::size_t kRawCopyRead = 65536;
/// Reads as large as a copy gains from (cat reads 128 KiB, dd bs=1M 1 MiB):
/// on loopback the fastest socket-to-file copy there is.
inline constexpr std::size_t kRawCopyLargeRead = std::size_t{1} << 20;

/// Connects to the IPv4 `address` and `port` and copies everything into
/// `path`, in reads of up to `read_size` bytes. `buffer_size` > 0 sets the
/// socket buffers; 0 leaves the kernel's. Returns the exit status.
int raw_copy(const char* address, std::uint16_t port, const char* path, int buffer_size,
             std::size_t read_size = kRawCopyRead);

/// As raw_copy with the kernel's buffers and reads of 65,536 bytes, and
/// whenever what arrived ends in the pager prompt, answers it (CR NUL)
/// before writing the read and then spins for the next page, as the program
/// does: reads without waiting for up to kPagerSpin before a read that waits.
int raw_pager(const char* address, std::uint16_t port, const char* path);
