// The raw clients the program is measured against.

#include "raw_copy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/pager_spin.h"
#include "host_io.h"
#include "workload.h"

namespace {
// Receives a stream over TCP and stores it in a file with as little work as possible, as the
// yardstick for the program's times. Both clients open the output, connect, loop over read_some
// and write_all until the peer closes, and end in finish. raw_pager also watches the end of the
// stream for the prompt and answers it, which is what makes the host go on. The result is an exit
// status: 0 for a complete copy, 2 for a failure.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Takes a dotted IPv4 address only, as inet_pton looks up no names.
int connect_to(const char* host, std::uint16_t port, int buffer_size) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    if (buffer_size > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
    }
    return fd;
}

/// One read of up to `size` bytes; `wait` false: only what has arrived
/// (-1 with EAGAIN when nothing has).
ssize_t read_some(int fd, char* buffer, std::size_t size, bool wait) {
    for (;;) {
        ssize_t n = recv(fd, buffer, size, wait ? 0 : MSG_DONTWAIT);
        // Only an interrupted call is repeated; EAGAIN goes back to the caller, whose spin loop
        // depends on seeing it.
        if (n >= 0 || errno != EINTR) return n;
    }
}

int finish(int fd, int out) {
    close(fd);
    // A write error may show only when the file is closed, so that result decides the status.
    return close(out) == 0 ? 0 : 2;
}
}   // namespace

int raw_copy(const char* host, std::uint16_t port, const char* path, int buffer_size,
             std::size_t read_size) {
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int fd = connect_to(host, port, buffer_size);
    if (out < 0 || fd < 0) return 2;
    // `read_size` must be above 0: a recv into an empty buffer returns 0, which the loop takes for
    // the end of the stream.
    std::vector<char> buffer(read_size);
    for (;;) {
        ssize_t n = read_some(fd, buffer.data(), buffer.size(), true);
        if (n < 0) return 2;
        if (n == 0) break;
        if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) return 2;
    }
    return finish(fd, out);
}

int raw_pager(const char* host, std::uint16_t port, const char* path) {
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int fd = connect_to(host, port, 0);
    if (out < 0 || fd < 0) return 2;
    std::vector<char> buffer(kRawCopyRead);
    std::string tail;   // the last characters received, as long as the prompt
    bool spin = false;
    for (;;) {
        ssize_t n = -1;
        if (spin) {
            auto until = std::chrono::steady_clock::now() + kPagerSpin;
            do {
                n = read_some(fd, buffer.data(), buffer.size(), false);
            } while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                     std::chrono::steady_clock::now() < until);
        }
        // Without a spin `n` is still -1 and this is the first read; after a spin that found
        // nothing it is the fallback that sleeps. Other errors of the spin go on to the return
        // below.
        if (n < 0 && (!spin || errno == EAGAIN || errno == EWOULDBLOCK)) {
            n = read_some(fd, buffer.data(), buffer.size(), true);
        }
        if (n < 0) return 2;
        if (n == 0) break;
        std::string_view got(buffer.data(), static_cast<std::size_t>(n));
        // Keeping the end across reads finds a prompt that arrives in two pieces. If the prompt
        // had 8 characters, a read of 3 would make the tail 11 long, and the next line would cut
        // the oldest 3.
        tail += got.substr(got.size() - std::min(got.size(), kPagerPrompt.size()));
        tail.erase(0, tail.size() - std::min(tail.size(), kPagerPrompt.size()));
        spin = tail == kPagerPrompt;
        // Answering before the write keeps the file work out of the time the host measures for the
        // page.
        if (spin && !send_all(fd, kPagerAnswer)) return 2;
        if (!write_all(out, got.data(), got.size())) return 2;
    }
    return finish(fd, out);
}
