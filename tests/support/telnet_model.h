#pragma once
// A reference model of the telnet byte layer, one byte at a time, against
// which the program's block-wise parser and its replies are checked: the data
// bytes of a host's stream, the option requests in it, and the replies due.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace model {

inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
/// A subnegotiation that runs longer than this without its end is no
/// subnegotiation: what follows is data again.
inline constexpr std::size_t kSubnegotiationLimit = 4096;

using Request = std::pair<std::uint8_t, std::uint8_t>;   ///< verb, option

class TelnetStream {
public:
    void feed(std::string_view bytes) {
        for (char c : bytes) step(static_cast<std::uint8_t>(c));
    }
    const std::string& data() const { return data_; }
    const std::vector<Request>& requests() const { return requests_; }
    /// Data bytes 255 that came as IAC IAC.
    std::size_t escaped_iacs() const { return escaped_iacs_; }
    /// True between commands: the next byte is data or begins a command.
    bool between_commands() const { return stage_ == Stage::Data; }

private:
    enum class Stage { Data, Iac, Verb, Sb, SbIac } stage_ = Stage::Data;

    void step(std::uint8_t b) {
        switch (stage_) {
            case Stage::Data:
                if (b == kIac)
                    stage_ = Stage::Iac;
                else if (b != 0)
                    data_.push_back(static_cast<char>(b));
                break;
            case Stage::Iac:
                if (b == kIac) {
                    data_.push_back(static_cast<char>(b));
                    ++escaped_iacs_;
                    stage_ = Stage::Data;
                } else if (b >= kWill && b <= kDont) {
                    verb_ = b;
                    stage_ = Stage::Verb;
                } else if (b == kSb) {
                    sb_length_ = 0;
                    stage_ = Stage::Sb;
                } else {
                    stage_ = Stage::Data;   // a two-byte command
                }
                break;
            case Stage::Verb:
                requests_.push_back({verb_, b});
                stage_ = Stage::Data;
                break;
            case Stage::Sb:
                if (sb_length_ == kSubnegotiationLimit) {
                    stage_ = Stage::Data;
                    step(b);
                    break;
                }
                ++sb_length_;
                if (b == kIac) stage_ = Stage::SbIac;
                break;
            case Stage::SbIac:
                if (b == kSe) {
                    stage_ = Stage::Data;
                } else if (b == kIac) {
                    stage_ = Stage::Sb;
                } else {
                    stage_ = Stage::Iac;   // the subnegotiation was never ended
                    step(b);
                }
                break;
        }
    }

    std::string data_;
    std::vector<Request> requests_;
    std::size_t escaped_iacs_ = 0;
    std::uint8_t verb_ = 0;
    std::size_t sb_length_ = 0;
};

/// The reply rule: the program offers to echo and accepts the host's echo and
/// suppress-go-ahead, and refuses every other option. A reply that changes
/// nothing goes out at most three times per option and side, so that two
/// parties cannot confirm each other for ever.
class Replies {
public:
    /// The three reply bytes due for `request`, or nothing.
    std::string reply(Request request) {
        auto [verb, option] = request;
        std::uint8_t answer;
        if (verb == kDo)
            answer = option == 1 ? kWill : kWont;
        else if (verb == kDont)
            answer = kWont;
        else if (verb == kWill)
            answer = option == 1 || option == 3 ? kDo : kDont;
        else
            answer = kDont;
        bool ours = verb == kDo || verb == kDont;
        bool& on = ours ? ours_[option] : his_[option];
        int& idle = ours ? ours_idle_[option] : his_idle_[option];
        bool enable = answer == kWill || answer == kDo;
        if (enable == on) {
            if (idle == 3) return {};
            ++idle;
        }
        on = enable;
        return {static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(option)};
    }

private:
    std::array<bool, 256> ours_{}, his_{};
    std::array<int, 256> ours_idle_{}, his_idle_{};
};

/// Every reply due for `requests`, in order, as one byte string.
inline std::string replies_for(const std::vector<Request>& requests) {
    Replies rule;
    std::string all;
    for (Request r : requests) all += rule.reply(r);
    return all;
}

}   // namespace model
