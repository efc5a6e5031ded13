// The descriptor helpers against real pipes, FIFOs and devices, with a signal
// that interrupts the call while it waits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "output/descriptor.h"
#include "support/test_files.h"

namespace {
void ignore_signal(int) {}

/// SIGUSR1 interrupts a blocked system call (no SA_RESTART) while it lives.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = ignore_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &saved_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction saved_ {};
};

/// Signals `thread` ten times, 20 ms apart, then runs `then`.
template <typename Then>
std::thread interrupt_then(pthread_t thread, Then then) {
    return std::thread([thread, then] {
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(thread, SIGUSR1);
        }
        then();
    });
}
}   // namespace

TEST(WriteAll, EveryByteThroughShortWritesAndInterruptions) {
    InterruptingSignal signal;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // More than a pipe holds: the write blocks, is interrupted, goes on.
    const std::string text(1 << 20, 'x');
    std::string drained;
    std::thread reader = interrupt_then(pthread_self(), [&drained, fd = ends[0]] {
        char buffer[65536];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
    });
    Written written = write_all(ends[1], text);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(written.bytes, text.size());
    EXPECT_EQ(drained, text);
}

TEST(WriteAll, FailureSaysHowFarItGotAndWhy) {
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    Written written = write_all(full, "abc");
    close(full);
    EXPECT_EQ(written.bytes, 0u);
    EXPECT_EQ(written.error, ENOSPC);
    EXPECT_EQ(write_all(-1, "abc").error, EBADF);
    EXPECT_EQ(write_all(-1, "").error, 0);   // nothing to write is no failure
}

TEST(OpenRetrying, AFifoOpenedWhileSignalsArrive) {
    InterruptingSignal signal;
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The open for writing waits for a reader, which comes after the signals
    // (and never waits itself).
    std::atomic<int> reader_fd{-1};
    std::thread reader = interrupt_then(pthread_self(), [&reader_fd, fifo] {
        reader_fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    int fd = open_retrying(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    reader.join();
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) close(fd);
    if (reader_fd >= 0) close(reader_fd);
    EXPECT_EQ(open_retrying(dir.file("missing/x").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}
