// Answering the host's option requests as they arrive.

#include "telnet/responder.h"

#include <algorithm>

#include "telnet/socket_io.h"
#include "telnet/telnet_codes.h"

bool answer_one_command(int socket, OptionTable& options, Negotiation request, LogStream& log) {
    std::uint8_t verb = reply_verb(options, request);
    if (verb == 0) return true;
    const char reply[3] = {static_cast<char>(telnet::kIac), static_cast<char>(verb),
                           static_cast<char>(request.option)};
    return send_or_report(socket, std::string_view(reply, sizeof reply), log);
}

std::size_t answer_telnet_commands(Connection& connection, char* text, std::size_t length,
                                   LogStream& log) {
    TelnetState& telnet = connection.telnet;
    telnet.requests.clear();
    std::size_t kept = strip_telnet(telnet.parser, text, length, telnet.requests);
    // After one failed reply the connection is gone or the host reads nothing:
    // one message, and no more sends that would fail or wait the same way.
    for (Negotiation request : telnet.requests) {
        if (telnet.replies_failed) break;
        if (!answer_one_command(connection.socket, telnet.options, request, log)) {
            telnet.replies_failed = true;
        }
    }
    return kept;
}

HostText read_host_text(Connection& connection, LogStream& log, int wait_ms) {
    std::vector<char>& buffer = connection.exchange_buffer;
    std::size_t size = std::min(buffer.size(), kMaxRead);
    // While output streams in, data is usually waiting already and the
    // wait would only cost a system call per read.
    Received got{ReceiveStatus::NothingWaiting};
    if (wait_ms >= 0) got = receive_waiting(connection.socket, buffer.data(), size);
    if (got.status == ReceiveStatus::NothingWaiting) {
        if (wait_ms >= 0 && wait_readable(connection.socket, wait_ms) != Readiness::Readable) {
            return {HostRead::Silent, {}};
        }
        got = receive_some(connection.socket, buffer.data(), size);
    }
    if (got.status == ReceiveStatus::Closed) return {HostRead::Closed, {}};
    if (got.status != ReceiveStatus::Data) {
        log_write(log, "Receive error\n");
        return {HostRead::Failed, {}};
    }
    connection.bytes_received += got.length;
    std::size_t kept = answer_telnet_commands(connection, buffer.data(), got.length, log);
    return {HostRead::Text, std::string_view(buffer.data(), kept)};
}
