// ostrel-demo-host: a network device on a loopback address for the quick
// start, the tests and the fleet benchmark; serves until stopped.

#include <unistd.h>
#include <iostream>
#include <string>

#include "arguments.h"
#include "device.h"
#include "listen_address.h"
#include "serve.h"
#include "stop_signal.h"

namespace {
constexpr int kWrongUsage = 2;
}   // namespace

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
    if (settings.at_once) {
        serve_at_once(listener, settings.credentials, settings.manner);
    } else {
        serve_one_after_another(listener, settings.credentials, settings.manner);
    }
    close(listener);
    return 0;
}
