// ostrel-demo-host: a network device on a loopback address for the quick
// start and the tests; one connection after another until stopped.

#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "arguments.h"
#include "device.h"
#include "listen_address.h"
#include "stop_signal.h"

namespace {
constexpr int kWrongUsage = 2;

void serve_until_stopped(int listener, const Credentials& credentials,
                         const DeviceManner& manner) {
    for (;;) {
        WaitResult wait = wait_for(listener, POLLIN, -1);
        if (wait == WaitResult::Stopped) return;
        if (wait != WaitResult::Ready) {
            std::cerr << "ostrel-demo-host: waiting for connections failed\n";
            return;
        }
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;   // the client gave up before it was taken
        // Echo, prompt and pages go out in small writes; none should wait
        // for the client's acknowledgement of the one before.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve_session(fd, credentials, manner);
        close(fd);
        if (stop_requested()) return;
    }
}
}  // namespace

int main(int argc, char** argv) {
    DemoSettings settings;
    std::string error;
    switch (parse_arguments(argc, argv, settings, error)) {
        case ArgumentsResult::Help: std::cout << usage_text(); return 0;
        case ArgumentsResult::Wrong:
            std::cerr << "ostrel-demo-host: " << error << "\n" << usage_text();
            return kWrongUsage;
        case ArgumentsResult::Run: break;
    }
    ListenAddress address;
    if (!parse_listen_address(settings.listen_address, address, error)) {
        std::cerr << "ostrel-demo-host: " << error << "\n";
        return kWrongUsage;
    }
    install_stop_handlers();
    int listener = open_listener(address, error);
    if (listener < 0) {
        std::cerr << "ostrel-demo-host: " << settings.listen_address << ": " << error << "\n";
        return 1;
    }
    // Scripts wait for this line; it names no credentials.
    std::cout << "ostrel-demo-host: listening on " << bound_address_text(listener) << std::endl;
    serve_until_stopped(listener, settings.credentials, settings.manner);
    close(listener);
    return 0;
}
