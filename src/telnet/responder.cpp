// Answering the host's option requests as they arrive.

#include "telnet/socket_io.h"
#include "telnet/telnet.h"
#include "telnet/telnet_codes.h"

int answer_one_command(int socket, OptionTable& options, Negotiation request, LogStream& log) {
    std::uint8_t verb = reply_verb(options, request);
    if (verb == 0) return 0;
    const char reply[3] = {static_cast<char>(telnet::kIac), static_cast<char>(verb),
                           static_cast<char>(request.option)};
    if (!send_all(socket, std::string_view(reply, sizeof reply))) {
        log_write(log, "Send error\n");
        return -1;
    }
    return 0;
}

std::size_t answer_telnet_commands(int socket, TelnetState& telnet, char* text,
                                   std::size_t length, LogStream& log) {
    telnet.requests.clear();
    std::size_t kept = strip_telnet(telnet.parser, text, length, telnet.requests);
    // After one failed reply the connection is gone or the host reads nothing:
    // one message, and no more sends that would fail or wait the same way.
    for (Negotiation request : telnet.requests) {
        if (telnet.replies_failed) break;
        if (answer_one_command(socket, telnet.options, request, log) != 0) {
            telnet.replies_failed = true;
        }
    }
    return kept;
}

HostText read_host_text(int socket, TelnetState& telnet, std::span<char> buffer,
                        LogStream& log, int wait_ms) {
    std::size_t size = std::min(buffer.size(), kMaxRead);
    // While output streams in, data is usually waiting already and the
    // wait would only cost a system call per read.
    ssize_t n = wait_ms >= 0 ? receive_waiting(socket, buffer.data(), size) : kNothingWaiting;
    if (n == kNothingWaiting) {
        if (wait_ms >= 0 && wait_readable(socket, wait_ms) != 1) return {HostRead::Silent, {}};
        n = receive_some(socket, buffer.data(), size);
    }
    if (n < 0) {
        log_write(log, "Receive error\n");
        return {HostRead::Failed, {}};
    }
    if (n == 0) return {HostRead::Closed, {}};
    std::size_t kept = answer_telnet_commands(socket, telnet, buffer.data(),
                                              static_cast<std::size_t>(n), log);
    return {HostRead::Text, std::string_view(buffer.data(), kept)};
}
