// Scripts nobody should write: binary bytes, NULs, lines of 100,000
// characters, a million lines, no final line feed. The run ends with 0,
// over-long lines are reported and skipped, and nothing else happens.

#include <gtest/gtest.h>

#include <random>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

namespace {
const std::string kTooLong = "Command more than 255 characters long in script file\n";

/// Random bytes without a line feed, and never a directive that would act.
std::string binary_line(std::mt19937& random) {
    for (;;) {
        std::string line(1 + random() % 200, '\0');
        for (char& c : line) {
            c = static_cast<char>(random() % 256);
            if (c == '\n') c = '\0';
        }
        std::string upper = line;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("HOST") == std::string::npos && upper.find("LOG") == std::string::npos) {
            return line;
        }
    }
}

/// The script, and how many of its lines are over-long.
std::string junk_script(int& too_long) {
    std::mt19937 random(3);
    std::string script;
    too_long = 0;
    auto add_too_long = [&](std::string line) {
        script += line + "\n";
        ++too_long;
    };
    add_too_long(std::string(100'000, 'x'));
    // Would connect if any part of it were taken for a line of its own.
    add_too_long("HOST=127.0.0.1:1 " + std::string(100'000, ' ') + "HOST=127.0.0.1:1");
    add_too_long(std::string(255, 'y'));
    add_too_long(std::string(40'000, '\0') + "\r" + std::string(60'000, '\r'));
    script += std::string(254, 'z') + "\r\n";     // at the limit: no report
    script += std::string(253, 'z') + "\r\r\n";   // a lone CR stays: at the limit again
    for (int i = 0; i < 1'000'000; ++i) {
        switch (random() % 6) {
            case 0: script += binary_line(random) + "\n"; break;
            case 1: script += "# comment " + std::to_string(i) + "\n"; break;
            case 2: script += " \t \r\n"; break;
            case 3: script += "exit\n"; break;   // ends no session: none is open
            case 4: script += std::string(1 + random() % 5, '\0') + "\n"; break;
            default: script += "show interfaces " + std::to_string(i) + "\n"; break;
        }
        if (i % 250'000 == 0) add_too_long(binary_line(random) + std::string(300, '#'));
    }
    script += "LOGFILE=last.log";   // the last line, without its line feed
    return script;
}
}   // namespace

TEST(HostileScript, MillionLinesOfJunkRunToTheEnd) {
    TempDir dir;
    int too_long = 0;
    write_file(dir.file("t.scr"), junk_script(too_long));
    ChildEnd end = run_ostrel({"t.scr"}, dir.path().string());
    const std::string& output = end.output;
    EXPECT_EQ(end.status, 0);
    std::string expected;
    for (int i = 0; i < too_long; ++i) expected += kTooLong;
    EXPECT_EQ(output, expected);
    EXPECT_EQ(read_file(dir.file("last.log")), "\r\n\n");
    if (!kProgramIsSanitized) {
        EXPECT_LT(end.peak_rss_kib, 16 * 1024) << "the script is read, not held";
    }
    RecordProperty("peak_rss_kb", std::to_string(end.peak_rss_kib));
}

TEST(HostileScript, ThousandsOfHostsAndLogFilesLeakNoDescriptor) {
    // With 32 descriptors, a leak of one per line fails within a few lines.
    // Nothing listens on port 1 (a freed port could be taken by another test).
    const std::string closed = "127.0.0.1:1";
    constexpr int kAccepted = 40;
    FakeHost open(std::vector<Dialogue>(kAccepted, Dialogue{hangup()}));
    std::string script;
    for (int i = 0; i < kAccepted; ++i)
        script += "LOGFILE=run.log\nHOST=" + open.host_text() + "\n";
    for (int i = 0; i < 2000; ++i) script += "LOGFILE=run.log\nHOST=" + closed + "\n";
    TempDir dir;
    write_file(dir.file("t.scr"), script);
    ChildEnd end = run_child({.argv = {ostrel_binary(), "t.scr"},
                              .directory = dir.path().string(),
                              .open_files_limit = 32});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output, "");
    EXPECT_EQ(read_file(dir.file("run.log")),
              "\r\nConnect failure\nUnable to connect to " + closed + "\n\n");
    EXPECT_EQ(open.failure(), "");
}
