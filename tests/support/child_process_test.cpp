// The child-process helper against small shell commands: what it passes to
// the program, what it collects, and the figures it reports.

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "support/test_files.h"

using namespace std::string_literals;

namespace {
ChildSetup shell(const std::string& command, const std::string& directory = ".") {
    return {.argv = {"/bin/sh", "-c", command}, .directory = directory};
}
}   // namespace

TEST(ChildProcess, RunsTheProgramAsSetUp) {
    TempDir dir;
    struct Case {
        const char* name;
        ChildSetup setup;
        std::string output;
        int status;
    } cases[] = {
        {"output by length, exit status", shell("printf 'a\\0b'; exit 3"), "a\0b"s, 3},
        {"killed by a signal", shell("kill -9 $$"), "", 128 + SIGKILL},
        {"working directory", shell("pwd", dir.path().string()), dir.path().string() + "\n", 0},
        {"standard input empty", shell("cat"), "", 0},
        {"the launcher's channels are not the program's",
         shell("test -e /proc/$$/fd/3 -o -e /proc/$$/fd/4 && echo leaked"), "", 1},
        {"open files limit",
         {.argv = {"/bin/sh", "-c", "ulimit -n"}, .open_files_limit = 32},
         "32\n",
         0},
        // SIGXFSZ ignored: the write fails with EFBIG and the program goes on.
        {"file size limit",
         {.argv = {"/bin/sh", "-c", "head -c 5000 /dev/zero > f 2>/dev/null; echo $?"},
          .directory = dir.path().string(),
          .file_size_limit = 1000},
         "1\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildEnd end = run_child(c.setup);
        EXPECT_EQ(end.problem, "");
        EXPECT_EQ(end.output, c.output);
        EXPECT_EQ(end.status, c.status);
        EXPECT_FALSE(end.timed_out);
    }
    EXPECT_EQ(std::filesystem::file_size(dir.file("f")), 1000u);
}

TEST(ChildProcess, KilledAtItsTimeLimit) {
    ChildSetup setup = shell("echo started; exec sleep 30");
    setup.time_limit_seconds = 1;
    ChildEnd end = run_child(setup);
    EXPECT_TRUE(end.timed_out);
    EXPECT_EQ(end.status, 128 + SIGKILL);
    EXPECT_EQ(end.output, "started\n");
}

TEST(ChildProcess, KilledOnRequest) {
    Child child(shell("exec sleep 30"));
    ChildEnd end = child.kill_now();
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(end.status, 128 + SIGKILL);
    EXPECT_EQ(end.problem, "");
}

TEST(ChildProcess, AProgramThatCannotStartIsAProblem) {
    ChildEnd end = run_child({.argv = {"/nonexistent/program"}});
    EXPECT_EQ(end.status, -1);
    EXPECT_NE(end.problem.find("No such file or directory"), std::string::npos) << end.problem;
}

TEST(ChildProcess, PeakMemoryIsTheProgramsOwn) {
    // Memory the caller holds must not count as the program's.
    constexpr std::size_t kHeld = std::size_t{128} << 20;
    auto held = std::make_unique<char[]>(kHeld);
    std::memset(held.get(), 1, kHeld);
    ChildEnd end = run_child(shell("exit 0"));
    EXPECT_EQ(end.status, 0);
    EXPECT_GT(end.peak_rss_kib, 0);
    EXPECT_LT(end.peak_rss_kib, 32 * 1024);
    EXPECT_EQ(held[kHeld - 1], 1);
}
