#pragma once
// Small helpers shared by the microbenchmarks.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "output/log_stream.h"

/// A connected local socket pair: replies go into `ours`; the few the loop
/// guard lets through fit in its buffer, so nobody needs to read `theirs`.
struct ReplySocket {
    int ours = -1;
    int theirs = -1;
    ReplySocket() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~ReplySocket() {
        close(ours);
        close(theirs);
    }
    ReplySocket(const ReplySocket&) = delete;
    ReplySocket& operator=(const ReplySocket&) = delete;
};

/// A log stream that throws its text away, at the cost of a real write.
struct NullLog {
    LogStream log;
    NullLog() {
        log.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        log.path = "/dev/null";
    }
    ~NullLog() { log_close(log); }
    NullLog(const NullLog&) = delete;
    NullLog& operator=(const NullLog&) = delete;
};
