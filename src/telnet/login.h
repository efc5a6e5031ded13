#pragma once
// The login dialogue: a step machine that reads the host's text and says
// what to do next, and the few lines of I/O around it.
//
// The dialogue waits for a prompt holding "ser", "ogin" or "assword"; sends
// the user name unless that prompt already asked for the password; waits for
// "assword"; sends the password; and collects the reply until the host falls
// silent or closes. A reply that asks for credentials again ("serid:",
// "ser:", "ogin", "assword", but not "ast" as in "Last login") is a refusal.
// Some switches first show a banner that waits for a key ("Press any key to
// continue"): while the first prompt is awaited, that text is answered with a
// carriage return, up to three times.

#include <string>
#include <string_view>

#include "output/log_stream.h"
#include "telnet/collected_text.h"
#include "telnet/connection.h"

enum class LoginStage { FirstPrompt, PasswordPrompt, Reply, Over };

/// Banners answered on one connection at most.
inline constexpr int kMaxBannerKeys = 3;

struct LoginDialogue {
    LoginStage stage = LoginStage::FirstPrompt;
    CollectedText text;   ///< the host's text of the current stage
    int banner_keys = 0;  ///< "any key to continue" answered so far
};

/// What the host did in one read.
enum class LoginEvent {
    Text,     ///< sent text (possibly none after the telnet layer)
    Closed,   ///< ended the connection
    Silent,   ///< sent nothing within the wait
};

enum class LoginStep {
    Wait,           ///< read on
    PressKey,       ///< a banner waits for a key: send a carriage return
    SendUser,
    SendPassword,
    Refused,        ///< the host asked for credentials again
    Done,           ///< logged in; the reply's last line is the prompt
};

LoginDialogue login_start();

/// Takes one read's text (or the close, or the silence) and gives the next step.
LoginStep login_step(LoginDialogue& dialogue, LoginEvent event, std::string_view text);

/// True once the password is out: the next read waits only for the reply's silence.
bool login_awaits_reply(const LoginDialogue& dialogue);

/// After Done: sets `prompt` to the reply's last line, when a line feed came.
bool login_reply_prompt(const LoginDialogue& dialogue, std::string& prompt);

enum class LoginResult {
    LoggedIn,
    Refused,    ///< the host asked for credentials again
    Failed,     ///< a send or read failed, after its message
    TimedOut,   ///< a prompt or the reply took longer than the step's limit
};

struct LoginLimits {
    int reply_silence_ms = kSilenceMs;
    int step_ms = -1;            ///< no wait for a prompt or the reply lasts longer; -1: none
    bool until_prompt = false;   ///< the reply also ends at a line that ends like a prompt
};

/// Sends IAC NOP and runs the dialogue on the connection. When logged in,
/// `prompt` becomes the reply's last line (unless no line came) and is
/// written to the log. Otherwise `host_words`, when given, receives the end
/// of what the host said last (at most kHostWordsKept bytes), for a report.
LoginResult log_in(Connection& connection, std::string_view user, std::string_view password,
                   std::string& prompt, LogStream& log, const LoginLimits& limits = {},
                   std::string* host_words = nullptr);

inline constexpr std::size_t kHostWordsKept = 1024;
