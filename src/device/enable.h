#pragma once
// Privileged mode (--enable): after a login whose prompt ends in ">", the
// command "enable", the enable secret at the password prompt, and a prompt
// ending in "#". A step machine like the login's (the host's text in, the
// next step out, no socket or clock), and the short loop of I/O around it.
//
// Before the secret: a last line asking for the password ("Password:") draws
// the secret, a "#" prompt means the device asked for none, and a ">" prompt
// (after "% No password set") is a refusal. After it: a "#" prompt is
// privileged mode; the password prompt again ("Password:" after a wrong
// secret) or a ">" prompt ("% Access denied") is a refusal, taken after a
// short quiet; anything else that ends in a silence or a close is a failure.
// A prompt line is told by its visible text, trailing blanks aside.

#include <string>
#include <string_view>

#include "device/collected_text.h"
#include "device/login.h"
#include "output/log_stream.h"
#include "telnet/connection.h"

/// What a prompt line says of the session's privilege.
enum class PromptPrivilege {
    User,         ///< ends in ">": enable is due
    Privileged,   ///< ends in "#": nothing to do
    Other,        ///< a shell, or no prompt: enable means nothing there
};

PromptPrivilege prompt_privilege(std::string_view prompt);

enum class EnableStage { PasswordPrompt, Reply, Over };

struct EnableDialogue {
    EnableStage stage = EnableStage::PasswordPrompt;
    CollectedText text;   ///< the host's text of the current stage
};

enum class EnableStep {
    Wait,          ///< read on
    WaitBriefly,   ///< a refusal, or a password prompt still arriving: a short quiet decides
    Privileged,    ///< a "#" prompt: done when nothing more is waiting
    SendSecret,
    NoSecretKnown,   ///< the host asks for a secret and there is none to give
    Refused,
    Failed,   ///< the host closed the connection, or fell silent without a prompt
};

EnableDialogue enable_start();

/// Takes one read's text (or the close, or the silence) and gives the next
/// step. `have_secret`: a secret is there to give.
EnableStep enable_step(EnableDialogue& dialogue, LoginEvent event, std::string_view text,
                       bool have_secret);

/// The visible last line of the current stage's text.
std::string enable_last_line(const EnableDialogue& dialogue);

enum class EnableResult {
    Privileged,
    AlreadyPrivileged,   ///< the prompt ended in "#" already: nothing was sent
    Refused,             ///< the secret was refused, or the device asked for none and said no
    NoSecret,            ///< the device asked for a secret and none was known; nothing was typed
    Failed,              ///< no "#" prompt came, the host closed the connection, or a send failed
    TimedOut,
};

/// At a `prompt` that ends in ">", sends "enable" and runs the dialogue,
/// writing what the host sends to the log (its mask keeps the secret out);
/// at one that ends in "#" sends nothing. `secret` null: none is known. On
/// Privileged, `prompt` becomes the new prompt line; on a failure
/// `host_words`, when given, receives the host's last line.
EnableResult enable_privileged(Connection& connection, const std::string_view* secret,
                               std::string& prompt, LogStream& log, const LoginLimits& limits,
                               std::string* host_words = nullptr);
