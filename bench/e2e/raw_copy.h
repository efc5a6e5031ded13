#pragma once
// The baseline: a plain copy from a socket into a file, no telnet
// processing, in reads of 65,536 bytes.

#include <cstdint>

/// Connects to the IPv4 `address` and `port` and copies everything into `path`.
/// `buffer_size` > 0 sets the socket buffers as the program sets its own;
/// 0 leaves the kernel's. Returns the exit status.
int raw_copy(const char* address, std::uint16_t port, const char* path, int buffer_size);
