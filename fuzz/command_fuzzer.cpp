// The command exchange against a fuzzed host: every data byte the host sent
// reaches the log, exactly; every request gets the reply due; the program
// sends nothing but the command, those replies and pager answers (CR NUL, or
// a space for the prompts that ask for one).

#include "device/command.h"
#include "fuzz_input.h"
#include "fuzzed_host.h"
#include "support/telnet_model.h"

namespace {
constexpr std::string_view kCommand = "show run\r\n";
/// The fuzzed host always ends with a close, which ends the exchange; the
/// program's own silence would end it only if the host thread stalled, and
/// then bytes would be missing from the log for no fault of the program.
constexpr int kOutputSilenceMs = kSilenceMs;

bool holds_any(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (text.find(part) != std::string_view::npos) return true;
    }
    return false;
}

constexpr std::initializer_list<std::string_view> kSpacePrompts = {"<SPACE>", "<space>",
                                                                   "SPACE n Next Page"};
}   // namespace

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
    CommandResult result = run_remote_command(connection, kCommand, log, limits);
    // The host closes after its last read: the output ends there, cut or not.
    bool ok = result == CommandResult::Done || result == CommandResult::Closed;
    SentBytes sent = take_apart(host.finish(), true);
    check_equal(host.trouble(), "", "the fuzzed host failed");

    check(ok, "the exchange failed on a connection that never fails");
    check_equal(captured.text(), model.data(), "the log is not the data the host sent");
    // The command goes first; every byte after it that is no reply is an answer.
    check(sent.rest.starts_with(kCommand), "the command did not go first");
    std::string_view after = std::string_view(sent.rest).substr(kCommand.size());
    check(after.find_first_not_of(' ') == std::string_view::npos,
          "the program sent more than the command and its answers");
    int spaces = static_cast<int>(after.size());
    check_equal(sent.replies, model::replies_for(model.requests()), "replies are not those due");
    check(sent.pager_answers + spaces <= static_cast<int>(reads.size()),
          "more pager answers than reads");
    check(sent.pager_answers == 0 ||
              holds_any(model.data(), {"More", "MORE", "more", "any key to continue"}),
          "a carriage return without a pager prompt that asks for one");
    check(spaces == 0 || holds_any(model.data(), kSpacePrompts),
          "a space without a pager prompt that asks for one");
    return 0;
}
