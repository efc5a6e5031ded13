// The progress line: its text, and its writer on a real pseudo-terminal and
// on a pipe.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "run/progress.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The total is fixed at 40 lines, so the expected texts all read "n/40"; the defaults give no
// command number, no elapsed time and no failures.
ProgressState state_at(int line, std::string host, ProgressStep step, int command = 0,
                       std::chrono::milliseconds elapsed = 0ms, int failures = 0) {
    return ProgressState{line, 40, std::move(host), step, command, elapsed, failures};
}

/// A pseudo-terminal of `columns` columns in raw mode: bytes written to the
/// terminal side arrive unchanged at the other side.
class PseudoTerminal {
public:
    explicit PseudoTerminal(unsigned short columns) {
        termios raw{};
        cfmakeraw(&raw);
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        // On failure both descriptors are set to -1, which makes open() false and leaves the
        // destructor nothing to close.
        if (openpty(&controller_, &terminal_, nullptr, &raw, &size) != 0) {
            controller_ = terminal_ = -1;
        }
    }
    ~PseudoTerminal() {
        if (controller_ >= 0) close(controller_);
        if (terminal_ >= 0) close(terminal_);
    }
    // A copy would close the same two descriptors a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open() const { return terminal_ >= 0; }
    int terminal() const { return terminal_; }
    /// Everything that has arrived; waits a little for the first bytes only.
    std::string drain(int first_wait_ms = 1000) {
        // Returns once the line has been quiet for the current wait. The first wait may be long
        // because the bytes may not be there yet; after a read it drops to 50 ms. Tests that
        // expect silence pass 200 so as not to sit out the full second.
        std::string seen;
        int wait = first_wait_ms;
        for (;;) {
            pollfd entry{controller_, POLLIN, 0};
            if (poll(&entry, 1, wait) <= 0) return seen;
            char buffer[4096];
            ssize_t n = read(controller_, buffer, sizeof buffer);
            if (n <= 0) return seen;
            seen.append(buffer, static_cast<std::size_t>(n));
            wait = 50;
        }
    }

private:
    int controller_ = -1;
    int terminal_ = -1;
};
}   // namespace

// The text stays one character short of the width. At width 41 that leaves 40: the parts around
// the host take 28, so the host gets 12, as five leading characters, three dots and four trailing
// ones. At width 20 the host shrinks no further than the eight of "cor...et", and the line ends
// there at 19.
TEST(Progress, FormatterTable) {
    struct Case {
        ProgressState state;
        std::size_t width;
        std::string expected;
    };
    Case cases[] = {
        {state_at(1, "", ProgressStep::Starting), 80, "line 1/40  starting  0:00"},
        {state_at(3, "rtr1:2323", ProgressStep::Connecting, 0, 7500ms), 80,
         "line 3/40  rtr1:2323  connecting  0:07"},
        {state_at(4, "rtr1", ProgressStep::LoggingIn, 0, 65s), 80,
         "line 4/40  rtr1  logging in  1:05"},
        {state_at(12, "rtr1", ProgressStep::Command, 3, 42s, 2), 80,
         "line 12/40  rtr1  command 3  0:42  2 failed"},
        {state_at(40, "rtr1", ProgressStep::LoggingOut, 0, 3723s), 80,
         "line 40/40  rtr1  logging out  1:02:03"},
        {state_at(40, "", ProgressStep::Done, 0, 0ms, 1), 80, "line 40/40  done  0:00  1 failed"},
        // A long host gives way in the middle; both of its ends stay.
        {state_at(3, "core-router-17.dc2.example.net:2323", ProgressStep::Command, 1), 41,
         "line 3/40  core-...2323  command 1  0:00"},
        // Too narrow for all of it: the host keeps a few characters, the end is cut.
        {state_at(3, "core-router-17.dc2.example.net", ProgressStep::Command, 1), 20,
         "line 3/40  cor...et"},
        {state_at(3, "rtr1", ProgressStep::Command, 1), 1, ""},
        {state_at(3, "rtr1", ProgressStep::Command, 1), 0, ""},
        // Control characters and other bytes cannot reach the terminal as such.
        {state_at(2, "evil\x1b[2J\r\nhost\x7f\xc3\xa9", ProgressStep::Connecting), 80,
         "line 2/40  evil?[2J??host???  connecting  0:00"},
    };
    for (const Case& c : cases) {
        std::string line = format_progress(c.state, c.width);
        EXPECT_EQ(line, c.expected) << "width " << c.width;
        // For widths 0 and 1 the bound is 1, so the text must be empty.
        EXPECT_LT(line.size(), std::max<std::size_t>(c.width, 1));
    }
}

TEST(Progress, ElapsedTime) {
    struct Case {
        std::chrono::milliseconds elapsed;
        const char* expected;
    };
    // Fractions are dropped, not rounded, hours appear from 3600 s on, and a negative time counts
    // as zero.
    for (const Case& c :
         {Case{0ms, "0:00"}, Case{999ms, "0:00"}, Case{59s, "0:59"}, Case{600s, "10:00"},
          Case{3599s, "59:59"}, Case{3600s, "1:00:00"}, Case{-5s, "0:00"}}) {
        EXPECT_EQ(format_elapsed(c.elapsed), c.expected);
    }
}

TEST(Progress, WriterShowsAndClearsOnATerminal) {
    PseudoTerminal pty(60);
    ASSERT_TRUE(pty.open());
    // The second argument is where the progress line is drawn and the third where the output goes;
    // here they are the same terminal, so output has to clear the line first.
    ProgressWriter writer = make_progress_writer(true, pty.terminal(), pty.terminal());
    ASSERT_TRUE(writer.active);
    EXPECT_TRUE(writer.output_is_terminal);

    clear_progress(writer);   // nothing shown yet: nothing written
    Clock::time_point t0 = Clock::now();
    // The times are passed in, so the redraw interval is tested without sleeping.
    show_progress(writer, state_at(3, "rtr1", ProgressStep::Connecting), t0);
    EXPECT_EQ(pty.drain(), "\rline 3/40  rtr1  connecting  0:00\x1b[K");

    // Within the interval nothing is drawn; after it, the new state is.
    show_progress(writer, state_at(4, "rtr1", ProgressStep::LoggingIn), t0 + 50ms);
    show_progress(writer, state_at(5, "rtr1", ProgressStep::Command, 1), t0 + 100ms);
    // The same line again is not drawn again.
    show_progress(writer, state_at(5, "rtr1", ProgressStep::Command, 1), t0 + 300ms);
    // One drawing for three calls: the one at 50 ms came too soon after the first, the one at 100
    // ms was drawn, and the one at 300 ms brought the same text.
    EXPECT_EQ(pty.drain(), "\rline 5/40  rtr1  command 1  0:00\x1b[K");

    // The call only erases the line and does not write the output itself, so the terminal sees one
    // erase sequence; the second call finds nothing shown.
    progress_before_output(writer, "output\n");
    progress_before_output(writer, "more\n");
    EXPECT_EQ(pty.drain(), "\r\x1b[K");

    // Output that ends inside a line keeps the line away until a line ends.
    progress_before_output(writer, "router# ");
    // The last drawing was at 100 ms, so the interval has passed and only the unfinished output
    // line holds this one back.
    show_progress(writer, state_at(6, "rtr1", ProgressStep::Command, 2), t0 + 350ms);
    EXPECT_EQ(pty.drain(200), "");
    progress_before_output(writer, "\n");
    show_progress(writer, state_at(6, "rtr1", ProgressStep::Command, 2), t0 + 400ms);
    clear_progress(writer);
    // The second clear finds no line and writes nothing: a single erase follows the drawing below.
    clear_progress(writer);
    EXPECT_EQ(pty.drain(), "\rline 6/40  rtr1  command 2  0:00\x1b[K\r\x1b[K");
}

TEST(Progress, FittedToTheTerminalWidth) {
    PseudoTerminal pty(30);
    ASSERT_TRUE(pty.open());
    ProgressWriter writer = make_progress_writer(true, pty.terminal(), pty.terminal());
    show_progress(writer, state_at(12, "core-router-17.example.net", ProgressStep::Command, 3),
                  Clock::now());
    // 30 columns leave 29 characters. The host is already at its shortest, so the end is cut: 22
    // characters up to and including the gap after the host, then the 7 of "command".
    EXPECT_EQ(pty.drain(), "\rline 12/40  cor...et  command\x1b[K");
}

TEST(Progress, OutputToAPipeNeedsNoClearing) {
    PseudoTerminal pty(60);
    ASSERT_TRUE(pty.open());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ProgressWriter writer = make_progress_writer(true, pty.terminal(), out[1]);
    EXPECT_FALSE(writer.output_is_terminal);
    show_progress(writer, state_at(1, "", ProgressStep::Starting), Clock::now());
    // Takes the drawn line away, so that the next drain shows only what the output call adds.
    pty.drain();
    progress_before_output(writer, "x");
    EXPECT_EQ(pty.drain(200), "");
    close(out[0]);
    close(out[1]);
}

TEST(Progress, InertWhenNotWantedOrNotATerminal) {
    int pipe_fds[2];
    // Non-blocking, so that the read at the end returns -1 on an empty pipe instead of waiting;
    // the write end is still open then, so it cannot report an end of file either.
    ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
    PseudoTerminal pty(60);
    ASSERT_TRUE(pty.open());
    struct Case {
        const char* name;
        bool wanted;
        int fd;
    };
    // Either reason is enough alone: a wanted line on a pipe, and an unwanted one on a real
    // terminal.
    for (const Case& c :
         {Case{"pipe", true, pipe_fds[1]}, Case{"--no-progress", false, pty.terminal()}}) {
        ProgressWriter writer = make_progress_writer(c.wanted, c.fd, c.fd);
        EXPECT_FALSE(writer.active) << c.name;
        show_progress(writer, state_at(1, "rtr1", ProgressStep::Connecting), Clock::now());
        progress_before_output(writer, "x\n");
        clear_progress(writer);
    }
    char byte;
    EXPECT_EQ(read(pipe_fds[0], &byte, 1), -1) << "a byte reached the pipe";
    EXPECT_EQ(pty.drain(200), "");
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}
