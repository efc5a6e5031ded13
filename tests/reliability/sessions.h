#pragma once
// Host dialogues and script lines shared by the reliability tests.

#include <string>

#include "support/fake_host.h"
#include "telnet/connection.h"

namespace sessions {

inline const std::string kNop = "\xff\xf1";
/// A login reply and a command's output each end with this much silence.
inline constexpr double kSilenceSeconds = kSilenceMs / 1000.0;

/// A host that behaves: logs in u/p, runs "date" once, and closes when the
/// logout text arrives. Costs two silences.
inline Dialogue good_host() {
    Dialogue d = login_dialogue("u", "p", "Last login: Mon\r\ngood$ ");
    d.push_back(expect("date\r\n"));
    d.push_back(send("date\r\nMon Jan  1 00:00:00 UTC 2024\r\ngood$ "));
    d.push_back(expect("exit" + kLogout));
    d.push_back(hangup());
    return d;
}

inline std::string good_host_lines(const std::string& host_text) {
    return "HOST=" + host_text + "\nLOGIN=u/p\ndate\nexit\n";
}

/// What the log holds of a good_host session.
inline const std::string kGoodHostLog = "\r\ngood$ date\r\nMon Jan  1 00:00:00 UTC 2024\r\ngood$ ";

/// What good_host receives.
inline const std::string kGoodHostReceived = kNop + "u\r\np\r\ndate\r\nexit" + kLogout;

}   // namespace sessions
