// Writing and opening on file descriptors.

#include "output/descriptor.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

Written write_all(int fd, std::string_view text) {
    Written written;
    while (written.bytes < text.size()) {
        // Each pass offers only what is left: if 3 of 10 bytes went out, the next call starts at
        // byte 3 with 7.
        ssize_t n = write(fd, text.data() + written.bytes, text.size() - written.bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, and error 0 would read as success.
            written.error = n < 0 ? errno : ENOSPC;
            break;
        }
        written.bytes += static_cast<std::size_t>(n);
    }
    return written;
}

int open_retrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
