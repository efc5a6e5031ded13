// Accepting connections and handing each to a session.

#include "serve.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "stop_signal.h"

namespace {
enum class Accepted { Client, NoClient, Stopped };

/// Waits for the next connection; its socket goes to `fd`.
Accepted accept_client(int listener, int& fd) {
    WaitResult wait = wait_for(listener, POLLIN, -1);
    if (wait == WaitResult::Stopped) return Accepted::Stopped;
    if (wait != WaitResult::Ready) {
        std::cerr << "ostrel-demo-host: waiting for connections failed\n";
        return Accepted::Stopped;
    }
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return Accepted::NoClient;   // the client gave up before it was taken
    // Echo, prompt and pages go out in small writes; none should wait for the
    // client's acknowledgement of the one before.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return Accepted::Client;
}

/// The sockets of the sessions being served at once.
struct OpenSessions {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<int> fds;
};

void serve_beside_others(OpenSessions& open, int fd, const Credentials& credentials,
                         const DeviceManner& manner) {
    take_no_stop_signals_in_this_thread();
    serve_session(fd, credentials, manner);
    std::lock_guard lock(open.mutex);
    std::erase(open.fds, fd);
    close(fd);   // under the lock, so a stop never shuts down a reused number
    open.ended.notify_all();
}
}   // namespace

void serve_one_after_another(int listener, const Credentials& credentials,
                             const DeviceManner& manner) {
    for (;;) {
        int fd = -1;
        Accepted accepted = accept_client(listener, fd);
        if (accepted == Accepted::Stopped) return;
        if (accepted == Accepted::NoClient) continue;
        serve_session(fd, credentials, manner);
        close(fd);
        if (stop_requested()) return;
    }
}

void serve_at_once(int listener, const Credentials& credentials, const DeviceManner& manner) {
    OpenSessions open;
    for (;;) {
        int fd = -1;
        Accepted accepted = accept_client(listener, fd);
        if (accepted == Accepted::Stopped) break;
        if (accepted == Accepted::NoClient) continue;
        std::lock_guard lock(open.mutex);
        try {
            std::thread(serve_beside_others, std::ref(open), fd, std::cref(credentials),
                        std::cref(manner))
                .detach();
            open.fds.push_back(fd);   // the thread takes the lock before it removes it
        } catch (const std::system_error&) {
            close(fd);   // no thread to be had: the client sees the line refused
        }
    }
    // Sessions waiting for keys see their client gone; one in its answer delay
    // ends when the delay has passed.
    std::unique_lock lock(open.mutex);
    for (int fd : open.fds) shutdown(fd, SHUT_RDWR);
    open.ended.wait(lock, [&open] { return open.fds.empty(); });
}
