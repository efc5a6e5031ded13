/*
 * Writes script files with awkward contents and checks what the reader returns for them, read by
 * read. The helper read_all carries out the whole sequence of open, read until End and close, and
 * turns the outcome into a list of strings that the tests compare. Line ends, the length limit and
 * block boundaries are covered this way; the last test covers paths that must not open.
 */
#include <gtest/gtest.h>

#include "script/script_lines.h"
#include "script/script_reader.h"
#include "support/test_files.h"

using namespace std::string_literals;

namespace {
/// Every read of the script: a line, or "<too long>".
std::vector<std::string> read_all(const std::string& content) {
    TempDir dir;
    write_file(dir.file("t.scr"), content);
    ScriptReader script;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns a vector.
    EXPECT_TRUE(open_script(script, dir.file("t.scr")));
    std::vector<std::string> reads;
    std::string line;
    for (;;) {
        ScriptRead r = read_script_line(script, line);
        if (r == ScriptRead::End) break;
        // A line that is too long does not end the loop: the next read must start at the following
        // line.
        reads.push_back(r == ScriptRead::TooLong ? "<too long>" : line);
    }
    close_script(script);
    return reads;
}
}   // namespace

TEST(ReadScriptLine, Lines) {
    // 254 characters is the longest line accepted. The CR of a CR LF is not counted, but a CR with
    // no line feed after it is data, so 254 characters and a lone CR make 255 and are too long.
    std::string a254(254, 'a');
    struct Case {
        std::string name, content;
        std::vector<std::string> reads;
    } cases[] = {
        {"empty", "", {}},
        {"plain", "one\ntwo\n", {"one", "two"}},
        {"no final line feed", "one\nlast", {"one", "last"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"lone CR stays", "ab\rcd\r\ncmd\r\r\n", {"ab\rcd", "cmd\r"}},
        {"CR at the very end stays", "x\r", {"x\r"}},
        {"empty lines", "\n\n", {"", ""}},
        {"NUL and binary", "a\0b\n\xff\xfe\x01\n"s, {"a\0b"s, "\xff\xfe\x01"}},
        {"254 characters", a254 + "\n", {a254}},
        {"254 characters and CR LF", a254 + "\r\n", {a254}},
        {"255 characters", a254 + "b\nafter\n", {"<too long>", "after"}},
        {"300 characters, skipped whole", std::string(300, 'x') + "\nok", {"<too long>", "ok"}},
        {"254 and a lone CR", a254 + "\r", {"<too long>"}},
        {"100,000 characters", std::string(100000, 'c') + "\nafter\n", {"<too long>", "after"}},
    };
    for (auto& c : cases) EXPECT_EQ(read_all(c.content), c.reads) << c.name;
}

TEST(ReadScriptLine, LinesAcrossTheReadBuffer) {
    // Lines that straddle the reader's 64 KiB blocks come out whole.
    std::string content;
    std::vector<std::string> expected;
    // 300000 bytes span more than four blocks of 65536. Up to 199 dots vary the line lengths, well
    // under the limit of 254, and the line ends alternate between LF and CR LF.
    for (int i = 0; content.size() < 300000; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(i % 200, '.');
        content += line + (i % 2 ? "\r\n" : "\n");
        expected.push_back(line);
    }
    EXPECT_EQ(read_all(content), expected);
}

TEST(OpenScript, MissingOrDirectory) {
    TempDir dir;
    ScriptReader script;
    EXPECT_FALSE(open_script(script, dir.file("absent.scr")));
    // On Linux a directory can be opened for reading and fails only when read, so a successful
    // open alone does not prove that there is a script.
    EXPECT_FALSE(open_script(script, dir.path().string()));
}
