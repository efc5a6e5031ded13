#pragma once
// A LOGIN line in a run with --credentials, --credential-helper or --enable:
// the user name and password found beside the script where it leaves them
// out, every secret typed kept out of the outputs, and privileged mode after
// the login.

#include <string_view>

#include "run/session.h"

/// Logs the connected session in (see log_in_session) with the user name and
/// password of the script (`from_script`) or of the run's sources for
/// `value`; then, with --enable, moves it to privileged mode. A login
/// without a password found fails as a login does, saying why.
void log_in_from_sources(RunState& state, std::string_view value, bool from_script,
                         std::string_view user, std::string_view password);

/// --enable on the logged-in session of `user`: nothing at a "#" prompt,
/// "enable" and its secret at a ">" prompt. A failure is said, filed, and
/// ends the session, so that no command is sent.
void enable_session(RunState& state, std::string_view user);
