#pragma once
// Telnet state of one connection; starts afresh on every connection.

#include <vector>

#include "telnet/option_policy.h"
#include "telnet/telnet_parser.h"

struct TelnetState {
    TelnetParser parser;
    OptionTable options;
    std::vector<Negotiation> requests;   ///< scratch for one read
    bool replies_failed = false;         ///< a reply could not be sent: no more are tried
};
