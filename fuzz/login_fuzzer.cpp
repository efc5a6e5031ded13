// The login dialogue against a fuzzed host: whatever the host sends, the
// dialogue ends, sends the user name and password only as the dialogue says,
// answers every request it read as the reply rule says, and writes nothing
// to the log but the prompt line.

#include "fuzz_input.h"
#include "fuzzed_host.h"
#include "support/telnet_model.h"
#include "telnet/telnet.h"

namespace {
constexpr std::string_view kUser = "fuzzuser";
constexpr std::string_view kPassword = "Pw-9x7q";
constexpr std::string_view kOldPrompt = "old$ ";
/// The fuzzed host always ends with a close, which ends the reply.
constexpr int kReplySilenceMs = kSilenceMs;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> reads = fuzzed_reads(data, size);
    model::TelnetStream model;
    model.feed(joined(reads));

    FuzzedHost host(reads);
    TelnetState telnet;
    std::vector<char> buffer(kExchangeBufferSize);
    std::string prompt(kOldPrompt);
    CapturedLog captured;
    LogStream log{captured.fd(), "log"};
    int result = log_in(host.program_socket(), telnet, buffer, kUser, kPassword, prompt, log,
                        kReplySilenceMs);
    SentBytes sent = take_apart(host.finish(), false);
    check_equal(host.trouble(), "", "the fuzzed host failed");

    check(result == 0 || result == -1, "a result other than 0 and -1");
    const std::string nop = "\xff\xf1";
    const std::string user_line = std::string(kUser) + "\r\n";
    const std::string password_line = std::string(kPassword) + "\r\n";
    // The host reads everything and never fails a read: each step is sent.
    if (sent.rest != nop + password_line) {
        check_equal(sent.rest, nop + user_line + password_line,
                    "the program sent more or less than NOP, user name and password");
    }
    check(model::replies_for(model.requests()).starts_with(sent.replies),
          "replies are not those due for the requests read");

    std::string logged = captured.text();
    if (result == 0) {
        check_equal(logged, "\r\n" + prompt, "the log holds more than the prompt line");
        check(prompt == kOldPrompt || prompt.find('\n') == std::string::npos,
              "a prompt of more than one line");
        check(prompt == kOldPrompt || model.data().find(prompt) != std::string::npos,
              "a prompt the host never sent");
    } else {
        check_equal(logged, "", "a message for a refusal");
    }
    check(logged.find(kPassword) == std::string::npos ||
              model.data().find(kPassword) != std::string::npos,
          "the password in the log");
    return 0;
}
