/*
 * Writes through LogStream to real files, to captured standard output and to a device that refuses
 * writes. Text goes to the descriptor while one is open and to standard output otherwise. Closing
 * or losing the file brings the stream back to standard output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "output/log_stream.h"
#include "support/test_files.h"

TEST(LogWrite, FailureIsReportedOnceAndNothingIsLost) {
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full on this system";
    CapturedStdout out;
    LogStream log{fd, "/dev/full"};
    // This write fails, so the message comes out first and then the refused text. The second write
    // finds no file any more and goes straight to standard output, with no second message.
    log_write(log, "first ");
    log_write(log, "second");
    EXPECT_FALSE(log_is_file(log));
    EXPECT_EQ(out.text(), "Unable to write file /dev/full\nfirst second");
}

TEST(LogWrite, MidLineIsKeptForStandardOutputAndTheFileApart) {
    TempDir dir;
    CapturedStdout out;
    LogStream log;
    EXPECT_FALSE(log_mid_line(log));   // nothing written yet
    log_write(log, "host$ ");
    EXPECT_TRUE(log_mid_line(log));
    log.fd = open(dir.file("run.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(log.fd, 0);
    EXPECT_FALSE(log_mid_line(log));   // a new file
    log_write(log, "line\n");
    EXPECT_FALSE(log_mid_line(log));
    log_write(log, "part");
    EXPECT_TRUE(log_mid_line(log));
    log_close(log);
    EXPECT_TRUE(log_mid_line(log));   // standard output still after "host$ "
    log_write(log, "\n");
    EXPECT_FALSE(log_mid_line(log));
}

TEST(LogWrite, PositionCountsWhatTheFileTookUntilItIsClosed) {
    TempDir dir;
    int fd = open(dir.file("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    LogStream log{fd, "log"};
    log_write(log, "abc");
    log_format(log, "%s\n", {std::string_view("d\0e", 3)});
    // 3 bytes of "abc", 3 of "d\0e" and the newline make 7; the NUL counts like any other byte.
    EXPECT_EQ(log.position, 7u);
    log_close(log);
    EXPECT_EQ(log.position, 0u);
}

TEST(LogFormat, ReplacesEachPlaceholderByLength) {
    LogStream log;
    CapturedStdout out;
    log_format(log, "Unable to connect to %s\n", {std::string_view("a\0b", 3)});
    log_format(log, "%s and %s, 100%\n", {"x", "y"});
    // The length 25 is 21 for the words, 3 for "a\0b" and 1 for the newline. Without it the string
    // would end at the NUL.
    EXPECT_EQ(out.text(), std::string("Unable to connect to a\0b\n", 25) + "x and y, 100%\n");
}
