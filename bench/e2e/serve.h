#pragma once
// The bench host on its own, for runs where the program and the host sit in
// different network namespaces (bench/long_link): one connection, plain
// lines as the output, a one-line report on standard output.

#include <cstddef>
#include <cstdint>

#include "bench_host.h"

/// Serves `size` bytes of plain lines on `address`:`port` to one connection.
/// Prints "ok LOGIN_SILENCE_S COMMAND_TO_LOGOUT_S" or "failed STEP"; returns
/// the exit status (0 when it went through).
int serve_once(HostRole role, std::size_t size, const char* address, std::uint16_t port);
