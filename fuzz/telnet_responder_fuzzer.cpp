// The telnet byte layer and responder fed a host's stream in arbitrary reads:
// the data left, the requests found and the replies sent are those of the
// byte-by-byte reference model, however the stream is cut.

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "fuzz_input.h"
#include "support/telnet_model.h"
#include "telnet/responder.h"

namespace {
/// The program's end and the host's end of one connection; a thread reads
/// the host's end as the replies come, so no number of them can fill it.
class HostEnd {
public:
    HostEnd() {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
        program_ = ends[0];
        host_ = ends[1];
        reader_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                ssize_t n = recv(host_, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                replies_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    ~HostEnd() {
        if (reader_.joinable()) replies();
        close(program_);
        close(host_);
    }
    int program() const { return program_; }
    /// Everything the program sent, once it is done.
    std::string replies() {
        shutdown(program_, SHUT_WR);
        reader_.join();
        return replies_;
    }

private:
    int program_ = -1;
    int host_ = -1;
    std::string replies_;
    std::thread reader_;
};
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> reads = fuzzed_reads(data, size);
    model::TelnetStream model;
    model.feed(joined(reads));

    HostEnd host;
    Connection connection;
    connection.socket = host.program();
    TelnetState& telnet = connection.telnet;
    CapturedLog captured;
    LogStream log{captured.fd(), "log"};
    std::string text;
    std::vector<model::Request> requests;
    for (const std::string& read : reads) {
        // A buffer of the read's exact size, so a byte read beyond it shows.
        std::unique_ptr<char[]> buffer(new char[read.size()]);
        std::copy(read.begin(), read.end(), buffer.get());
        std::size_t kept = answer_telnet_commands(connection, buffer.get(), read.size(), log);
        check(kept <= read.size(), "more data left than was read");
        text.append(buffer.get(), kept);
        for (Negotiation n : telnet.requests) requests.push_back({n.verb, n.option});
    }
    check_equal(text, model.data(), "data bytes lost, added or reordered");
    check(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\xff')) ==
              model.escaped_iacs(),
          "a byte 255 in the data that was not IAC IAC");
    check(text.find('\0') == std::string::npos, "a NUL left in the data");
    check(requests == model.requests(), "option requests differ from the stream's");
    check_equal(host.replies(), model::replies_for(model.requests()), "replies are not those due");
    check_equal(captured.text(), "", "a message without a failure");
    return 0;
}
