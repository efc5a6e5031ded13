// Typed text in its telnet form.

#include "telnet/outgoing.h"

#include "telnet/telnet_codes.h"

std::string telnet_data(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == telnet::kIac) out.push_back(c);
    }
    return out;
}
