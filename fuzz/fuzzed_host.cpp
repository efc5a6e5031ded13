#include "fuzzed_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

FuzzedHost::FuzzedHost(std::vector<std::string> reads) : reads_(std::move(reads)) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    program_ = ends[0];
    host_ = ends[1];
    thread_ = std::thread([this] { play(); });
}

FuzzedHost::~FuzzedHost() {
    finish();
    close(host_);
}

std::string FuzzedHost::finish() {
    if (program_ >= 0) {
        // Not close(): closing with records unread would reset the host's end
        // and drop what the program sent that the host has not yet read.
        shutdown(program_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(program_);
        program_ = -1;
    }
    return received_;
}

void FuzzedHost::play() {
    using Clock = std::chrono::steady_clock;
    // Bounded: the program either reads everything and sees the end, or
    // returns and has its end shut; a minute is far beyond both.
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    const int program = program_;
    std::size_t next = 0;
    bool sending = true;
    for (;;) {
        if (Clock::now() > deadline) {
            trouble_ = "a minute without the end";
            return;
        }
        bool all_sent = next == reads_.size();
        // The end goes out only once the program has taken the last record: a
        // non-blocking receive on a SOCK_SEQPACKET socket may report the end
        // while a record sent just before it is still on its way in.
        int waiting = 0;
        if (sending && all_sent && ioctl(program, FIONREAD, &waiting) == 0 && waiting == 0) {
            shutdown(host_, SHUT_WR);
            sending = false;
        }
        short events = static_cast<short>(POLLIN | (sending && !all_sent ? POLLOUT : 0));
        pollfd entry{host_, events, 0};
        // Waiting for the program to take the last record is a matter of
        // microseconds; everything else wakes the poll itself.
        timespec wait{0, sending && all_sent ? 20'000 : 100'000'000};
        int ready = ppoll(&entry, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            trouble_ = std::string("ppoll: ") + std::strerror(errno);
            return;
        }
        if (ready <= 0) continue;
        if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            ssize_t n = recv(host_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return;   // the program is done
            if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                trouble_ = std::string("recv: ") + std::strerror(errno);
                return;
            }
        }
        if (sending && !all_sent && (entry.revents & POLLOUT)) {
            const std::string& read = reads_[next];
            ssize_t n = send(host_, read.data(), read.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n >= 0) {
                ++next;
            } else if (errno == EPIPE || errno == ECONNRESET) {
                sending = false;   // the program is done
            } else if (errno != EAGAIN && errno != EINTR && errno != ENOBUFS) {
                trouble_ = std::string("send: ") + std::strerror(errno);
                sending = false;
            }
        }
    }
}

SentBytes take_apart(const std::string& sent, bool pager_answers) {
    SentBytes out;
    for (std::size_t i = 0; i < sent.size();) {
        unsigned char c = static_cast<unsigned char>(sent[i]);
        if (c == 255 && i + 2 < sent.size() && static_cast<unsigned char>(sent[i + 1]) >= 251 &&
            static_cast<unsigned char>(sent[i + 1]) <= 254) {
            out.replies += sent.substr(i, 3);
            i += 3;
        } else if (pager_answers && c == '\r' && i + 1 < sent.size() && sent[i + 1] == '\0') {
            ++out.pager_answers;
            i += 2;
        } else {
            out.rest.push_back(sent[i]);
            ++i;
        }
    }
    return out;
}
