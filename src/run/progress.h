#pragma once
// The progress line: one status line on a terminal's standard error that is
// redrawn in place. It is only ever written to a terminal, and it is cleared
// before output goes to a terminal standard output, so no byte of it reaches
// a log, a pipe or a file, and it never lands in the middle of output.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

enum class ProgressStep { Starting, Connecting, LoggingIn, Command, LoggingOut, Done };

/// Where the run is, as the progress line shows it.
struct ProgressState {
    int script_line = 0;    ///< current line, counted from 1
    int script_lines = 0;   ///< lines in the script
    std::string host;       ///< as the HOST line wrote it; empty before the first
    ProgressStep step = ProgressStep::Starting;
    int command_number = 0;   ///< Command: the how-manieth of this session, from 1
    std::chrono::milliseconds elapsed{0};
    int failures = 0;   ///< so far, all sessions together
};

/// Width used when the terminal does not tell its own.
inline constexpr std::size_t kDefaultTerminalWidth = 80;

/// One line, no line end, at most `width - 1` bytes (the last column is left
/// free so that no terminal wraps): "line 12/40  rtr1:2323  command 3  0:42  2 failed".
/// A host that does not fit is shortened in the middle; every byte of it that
/// is not printable ASCII becomes "?", so a host name cannot move the cursor.
std::string format_progress(const ProgressState& state, std::size_t width);

/// "0:07", "12:34", "1:02:03".
std::string format_elapsed(std::chrono::milliseconds elapsed);

/// The writer of the line, bound to one file descriptor (standard error).
struct ProgressWriter {
    int fd = 2;
    bool active = false;               ///< fd is a terminal and the line is wanted
    bool output_is_terminal = false;   ///< standard output shares the screen
    bool shown = false;                ///< a line stands on the screen now
    std::string last_line;
    std::chrono::steady_clock::time_point last_draw{};
    std::chrono::milliseconds min_interval{100};
    /// Standard output is a terminal and its last line is unfinished: a line
    /// drawn now would stand on the same screen line, so none is drawn.
    bool output_mid_line = false;
};

/// Active only when `wanted` (not --no-progress) and `fd` is a terminal.
/// `output_fd` is standard output, looked at once here.
ProgressWriter make_progress_writer(bool wanted, int fd = 2, int output_fd = 1);

/// Draws "\r" + line + "\x1b[K" unless the last draw is less than
/// `min_interval` before `now`, or the same line already stands. Inert when
/// not active.
void show_progress(ProgressWriter& writer, const ProgressState& state,
                   std::chrono::steady_clock::time_point now);

/// Erases the line ("\r\x1b[K") when one is shown; otherwise writes nothing.
/// Call at the end of the run.
void clear_progress(ProgressWriter& writer);

/// Call before writing `text` to standard output: clears the line when
/// standard output is a terminal too.
void progress_before_output(ProgressWriter& writer, std::string_view text);
