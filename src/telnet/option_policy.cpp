// Accepting and refusing options, and when a reply is due.

#include "telnet/option_policy.h"

#include "telnet/telnet_codes.h"

std::uint8_t fixed_reply_verb(Negotiation request) {
    using namespace telnet;
    switch (request.verb) {
        case kDo: return request.option == kOptionEcho ? kWill : kWont;
        case kDont: return kWont;
        case kWill:
            return request.option == kOptionEcho || request.option == kOptionSuppressGoAhead
                       ? kDo
                       : kDont;
        default: return kDont;
    }
}

std::uint8_t reply_verb(OptionTable& table, Negotiation request) {
    using namespace telnet;
    std::uint8_t reply = fixed_reply_verb(request);
    bool ours = request.verb == kDo || request.verb == kDont;
    bool& enabled = ours ? table.ours[request.option] : table.his[request.option];
    std::uint8_t& idle =
        ours ? table.ours_idle_replies[request.option] : table.his_idle_replies[request.option];
    bool enable = reply == kWill || reply == kDo;
    if (enable != enabled) {
        enabled = enable;
        return reply;
    }
    if (idle >= kMaxIdleReplies) return 0;
    ++idle;
    return reply;
}
