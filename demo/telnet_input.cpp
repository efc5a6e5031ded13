// Keys and option answers from the client's bytes.

#include "telnet_input.h"

using namespace device_telnet;

namespace {
bool device_performs(unsigned char option) { return option == kEcho || option == kSuppressGoAhead; }

bool device_wants_from_client(unsigned char option) { return option == kTerminalType; }

void add_command(std::string& out, unsigned char verb, unsigned char option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

void ask_terminal_type(std::string& out) {
    out += {static_cast<char>(kIac),          static_cast<char>(kSb),
            static_cast<char>(kTerminalType), static_cast<char>(kTerminalTypeSend),
            static_cast<char>(kIac),          static_cast<char>(kSe)};
}

// A reply only when the option's state changes, so no two peers can answer
// each other for ever.
void answer_request(TelnetInput& input, unsigned char verb, unsigned char option,
                    std::string& replies) {
    OptionState& ours = input.ours[option];
    OptionState& his = input.his[option];
    switch (verb) {
        case kDo:
            if (!device_performs(option)) {
                add_command(replies, kWont, option);
            } else if (ours != OptionState::On) {
                if (ours == OptionState::Off) add_command(replies, kWill, option);
                ours = OptionState::On;
            }
            break;
        case kDont:
            if (ours == OptionState::On) add_command(replies, kWont, option);
            ours = OptionState::Off;
            break;
        case kWill:
            if (!device_wants_from_client(option)) {
                add_command(replies, kDont, option);
            } else if (his != OptionState::On) {
                if (his == OptionState::Off) add_command(replies, kDo, option);
                his = OptionState::On;
                ask_terminal_type(replies);
            }
            break;
        case kWont:
            if (his == OptionState::On) add_command(replies, kDont, option);
            his = OptionState::Off;
            break;
    }
}

void take_data_byte(TelnetInput& input, unsigned char byte, std::string& keys) {
    if (input.after_cr) {
        input.after_cr = false;
        if (byte == '\n' || byte == '\0') return;   // the rest of CR LF or CR NUL
    }
    if (byte == '\r') {
        keys.push_back(kEnterKey);
        input.after_cr = true;
    } else if (byte == '\n') {
        keys.push_back(kEnterKey);
    } else if (byte != '\0') {
        keys.push_back(static_cast<char>(byte));
    }
}
}   // namespace

std::string opening_negotiation(TelnetInput& input) {
    std::string out;
    add_command(out, kWill, kEcho);
    add_command(out, kWill, kSuppressGoAhead);
    add_command(out, kDo, kTerminalType);
    input.ours[kEcho] = OptionState::Asked;
    input.ours[kSuppressGoAhead] = OptionState::Asked;
    input.his[kTerminalType] = OptionState::Asked;
    return out;
}

void decode_client_bytes(TelnetInput& input, std::string_view bytes, std::string& keys,
                         std::string& replies) {
    using Stage = TelnetInput::Stage;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (input.stage) {
            case Stage::Data:
                if (byte == kIac) {
                    input.stage = Stage::Command;
                } else {
                    take_data_byte(input, byte, keys);
                }
                break;
            case Stage::Command:
                if (byte == kIac) {
                    input.after_cr = false;
                    keys.push_back(static_cast<char>(byte));
                    input.stage = Stage::Data;
                } else if (byte >= kWill && byte <= kDont) {
                    input.verb = byte;
                    input.stage = Stage::Option;
                } else if (byte == kSb) {
                    input.stage = Stage::Sub;
                } else {
                    input.stage = Stage::Data;   // NOP, GA, AYT and the like: nothing to do
                }
                break;
            case Stage::Option:
                answer_request(input, input.verb, byte, replies);
                input.stage = Stage::Data;
                break;
            case Stage::Sub:
                // The terminal type the client names is not needed.
                if (byte == kIac) input.stage = Stage::SubCommand;
                break;
            case Stage::SubCommand: input.stage = byte == kIac ? Stage::Sub : Stage::Data; break;
        }
    }
}

bool device_echoes(const TelnetInput& input) { return input.ours[kEcho] != OptionState::Off; }

std::string to_wire(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        out.push_back(text[i]);
        if (byte == kIac) out.push_back(text[i]);
        if (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) out.push_back('\0');
    }
    return out;
}
