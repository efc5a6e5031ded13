#pragma once
// Long output page by page, behind a " --More-- " prompt.

#include <string_view>

#include "connection.h"

/// The device's "terminal length" when the session starts: lines on the
/// screen, the pager prompt's line included.
inline constexpr int kDefaultTerminalLength = 24;
inline constexpr std::string_view kMorePrompt = " --More-- ";

/// Sends `text` ("\n"-ended lines) with CR LF line ends, `terminal_length`
/// - 1 lines at a time (0: all at once). Any key shows the next page, 'q'
/// ends the listing; the prompt is erased before what follows. Input::Ok, or
/// why the session is over.
Input show_paged(Connection& connection, std::string_view text, int terminal_length);
