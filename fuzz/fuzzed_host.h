#pragma once
// The host's end of a socketpair for fuzzing the session functions. A thread
// sends the host's stream as the given reads (one SOCK_SEQPACKET record
// each, so every read of the program ends where the fuzzer cut), shuts its
// sending side, and keeps everything the program sends until the program is
// done.

#include <string>
#include <thread>
#include <vector>

class FuzzedHost {
public:
    explicit FuzzedHost(std::vector<std::string> reads);
    ~FuzzedHost();
    FuzzedHost(const FuzzedHost&) = delete;
    FuzzedHost& operator=(const FuzzedHost&) = delete;

    int program_socket() const { return program_; }
    /// Ends the program's side; everything the program sent.
    std::string finish();
    /// What went wrong on the host's side, if anything: then the run says
    /// nothing about the program.
    const std::string& trouble() const { return trouble_; }

private:
    void play();

    std::vector<std::string> reads_;
    int program_ = -1;
    int host_ = -1;
    std::string received_;
    std::string trouble_;
    std::thread thread_;
};

/// What the program sent, taken apart: well-formed option replies (IAC,
/// WILL/WONT/DO/DONT, option) and pager answers (CR NUL) out of the rest.
struct SentBytes {
    std::string replies;
    int pager_answers = 0;
    std::string rest;
};
SentBytes take_apart(const std::string& sent, bool pager_answers);
