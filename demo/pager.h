#pragma once
// Long output page by page, behind a pager prompt.

#include <string_view>

#include "connection.h"

/// The device's "terminal length" when the session starts: lines on the
/// screen, the pager prompt's line included.
inline constexpr int kDefaultTerminalLength = 24;
inline constexpr std::string_view kMorePrompt = " --More-- ";
inline constexpr std::string_view kSpacePrompt = "Press <SPACE> to continue or <Q> to quit:";

/// More: " --More-- ", any key shows the next page, the prompt is erased
/// with backspaces. Space: a prompt without "More" that asks for the space
/// bar; Return shows one more line, other keys are ignored, and the prompt
/// is erased with CR, spaces, CR.
enum class PagerStyle { More, Space };

/// Sends `text` ("\n"-ended lines) with CR LF line ends, `terminal_length`
/// - 1 lines at a time (0: all at once); 'q' ends the listing. The prompt is
/// erased before what follows. Input::Ok, or why the session is over.
Input show_paged(Connection& connection, std::string_view text, int terminal_length,
                 PagerStyle style);
