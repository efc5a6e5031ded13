#pragma once
// The baseline: a plain copy from a loopback socket into a file, no telnet
// processing, in reads of 65,536 bytes.

#include <cstdint>

/// Connects to 127.0.0.1:`port` and copies everything into `path`.
/// `buffer_size` > 0 sets the socket buffers as the program sets its own;
/// 0 leaves the kernel's. Returns the exit status.
int raw_copy(std::uint16_t port, const char* path, int buffer_size);
