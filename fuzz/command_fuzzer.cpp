// The command exchange against a fuzzed host: every data byte the host sent
// reaches the log, exactly; every request gets the reply due; the program
// sends nothing but the command, those replies and pager answers.

#include "fuzz_input.h"
#include "fuzzed_host.h"
#include "support/telnet_model.h"
#include "telnet/command.h"

namespace {
constexpr std::string_view kCommand = "show run\r\n";
/// The fuzzed host always ends with a close, which ends the exchange; the
/// program's own silence would end it only if the host thread stalled, and
/// then bytes would be missing from the log for no fault of the program.
constexpr int kOutputSilenceMs = kSilenceMs;

bool holds_pager_word(std::string_view text) {
    return text.find("More") != std::string_view::npos ||
           text.find("MORE") != std::string_view::npos ||
           text.find("more") != std::string_view::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> reads = fuzzed_reads(data, size);
    model::TelnetStream model;
    model.feed(joined(reads));

    FuzzedHost host(reads);
    Connection connection;
    connection.socket = host.program_socket();
    CapturedLog captured;
    LogStream log{captured.fd(), "log"};
    CommandSettings limits;
    limits.silence_ms = kOutputSilenceMs;
    bool ok = run_remote_command(connection, kCommand, log, limits) == CommandResult::Done;
    SentBytes sent = take_apart(host.finish(), true);
    check_equal(host.trouble(), "", "the fuzzed host failed");

    check(ok, "the exchange failed on a connection that never fails");
    check_equal(captured.text(), model.data(), "the log is not the data the host sent");
    check_equal(sent.rest, kCommand, "the program sent more than the command");
    check_equal(sent.replies, model::replies_for(model.requests()), "replies are not those due");
    check(sent.pager_answers <= static_cast<int>(reads.size()), "more pager answers than reads");
    check(sent.pager_answers == 0 || holds_pager_word(model.data()),
          "a pager answer without a pager prompt");
    return 0;
}
