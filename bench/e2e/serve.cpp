// One run of the bench host, reported for a script to read.

#include "serve.h"

#include <cstdio>
#include <string>

#include "workload.h"

int serve_once(HostRole role, std::size_t size, const char* address, std::uint16_t port) {
    std::string lines = plain_lines(size);
    BenchHost host(role, {lines, nullptr, false, {}}, address, port);
    if (!host.listening()) {
        std::printf("failed listen\n");
        return 1;
    }
    HostReport report = host.finish();
    if (!report.ok) {
        std::printf("failed %s\n", report.failure.c_str());
        return 1;
    }
    // Login silence first, then command to logout, both in seconds with six decimals. A failed run
    // prints its step and returns 1 instead, so a script can go by the first word or the status.
    std::printf("ok %.6f %.6f\n", report.login_silence_s, report.command_to_logout_s);
    return 0;
}
