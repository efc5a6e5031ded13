// A secret on the wire, and nowhere else afterwards.

#include "device/secret_line.h"

#include <string>

#include "output/secret.h"
#include "telnet/connection.h"
#include "telnet/telnet_codes.h"

bool send_secret_line(int socket, std::string_view secret, LogStream& log) {
    std::string typed;
    // Room for every byte doubled and the line end, made once, so that the
    // buffer never moves and one wipe clears it.
    typed.reserve(2 * secret.size() + 2);
    for (char c : secret) {
        typed.push_back(c);
        if (static_cast<unsigned char>(c) == telnet::kIac) typed.push_back(c);
    }
    typed += "\r\n";
    bool sent = send_or_report(socket, typed, log);
    wipe_string(typed);
    return sent;
}
