/*
 * Feeds the output of network systems and shells to the error scan and checks which error text, if
 * any, it reports. found_in() carries one scan from its start with the typed command through the
 * reads to its end, then turns the index it found into a text. The table of outputs is scanned
 * whole and again cut at each inner byte, so a result must not depend on how the reads fall. The
 * remaining tests cover how deep into the output a text still counts and which list of texts is in
 * force.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/error_texts.h"

namespace {
const std::vector<ErrorText> kBuiltIn = built_in_error_texts();

/// The text found in `reads`, fed one after another; "" for none.
std::string found_in(const std::string& command, const std::vector<std::string>& reads,
                     const std::vector<ErrorText>& texts = kBuiltIn) {
    // The scan needs the command to tell its echo from the output: "show logging | include command
    // not found" holds an error text itself and must not be reported.
    ErrorScan scan = error_scan_start(command);
    for (const std::string& read : reads) error_scan_feed(scan, texts, read);
    // Has to follow the last read. A text at the very end, such as "% Incomplete command." with no
    // line end behind it, must be found too.
    error_scan_end(scan, texts);
    // The index is negative when nothing was found and otherwise counts within the list that was
    // fed, so the lookup must use that same list.
    return scan.found < 0 ? "" : texts[scan.found].text;
}

struct Case {
    std::string system;
    std::string command;
    std::string output;   ///< everything the device sends back, its prompt last
    std::string found;
};

// What each system shows when it rejects a command, and what it shows when
// it does not; echo first, as the device sends it.
const Case kCases[] = {
    {"IOS invalid input", "show versoin",
     "show versoin\r\n        ^\r\n% Invalid input detected at '^' marker.\r\n\r\nR1#",
     "% Invalid input"},
    {"IOS incomplete", "show ip", "R1#show ip\r\n% Incomplete command.\r\n\r\nR1#",
     "% Incomplete command"},
    {"IOS ambiguous", "sh i", "sh i\r\n% Ambiguous command:  \"sh i\"\r\nR1#",
     "% Ambiguous command"},
    {"IOS unknown", "frobnicate",
     "frobnicate\r\n% Unknown command or computer name, or unable to find computer address\r\nR1>",
     "% Unknown command"},
    {"NX-OS invalid command", "show vlan brie",
     "switch# show vlan brie\r\n                   ^\r\n% Invalid command at '^' "
     "marker.\r\n\r\nswitch# ",
     "% Invalid command"},
    {"Junos syntax error", "show intrefaces",
     "user@mx> show intrefaces \r\n           ^\r\nsyntax error, expecting "
     "<command>.\r\n\r\nuser@mx> ",
     "syntax error"},
    {"Junos unknown command", "frob",
     "user@mx> frob \r\n           ^\r\nunknown command.\r\nuser@mx> ", "unknown command"},
    {"Junos commit check", "commit",
     "[edit]\r\nuser@mx# commit \r\n[edit interfaces ge-0/0/0]\r\n  'unit 0'\r\n"
     "    Missing mandatory statement: 'family'\r\nerror: configuration check-out failed\r\n"
     "\r\n[edit]\r\nuser@mx# ",
     "error:"},
    {"Junos error at once", "commit",
     "commit \r\nerror: configuration check-out failed\r\nuser@mx# ", "error:"},
    {"Huawei unrecognized", "dis vresion",
     "<HUAWEI>dis vresion\r\n             ^\r\nError: Unrecognized command found at '^' "
     "position.\r\n<HUAWEI>",
     "Error: Unrecognized command"},
    {"Huawei wrong parameter", "display interface x",
     "display interface x\r\n                  ^\r\nError: Wrong parameter found at '^' "
     "position.\r\n<HUAWEI>",
     "Error: Wrong parameter"},
    {"Huawei incomplete", "display",
     "display\r\n       ^\r\nError: Incomplete command found at '^' position.\r\n<HUAWEI>",
     "Error: Incomplete command"},
    {"Huawei too many", "display clock now",
     "display clock now\r\nError: Too many parameters found at '^' position.\r\n<HUAWEI>",
     "Error: Too many parameters"},
    {"H3C unrecognized", "dis vresion",
     "dis vresion\r\n    ^\r\n % Unrecognized command found at '^' position.\r\n<H3C>",
     "% Unrecognized command"},
    {"H3C wrong parameter", "dis int x",
     "dis int x\r\n        ^\r\n % Wrong parameter found at '^' position.\r\n<H3C>",
     "% Wrong parameter"},
    {"bash", "sl", "user@vm:~$ sl\r\nbash: sl: command not found\r\nuser@vm:~$ ",
     "command not found"},
    {"zsh: the error ends in the command", "sl", "vm% sl\r\nzsh: command not found: sl\r\nvm% ",
     "command not found"},
    {"coloured", "show versoin",
     "show versoin\r\n\x1b[31m% Invalid input detected at '^' marker.\x1b[0m\r\nR1#",
     "% Invalid input"},
    {"without a line end before the close", "show x", "show x\r\n% Incomplete command.",
     "% Incomplete command"},
    {"a bare CR before it", "show x", "show x\r\n\r% Invalid input detected\r\nR1#",
     "% Invalid input"},
    // Output that only mentions errors.
    {"the echo names an error text", "show logging | include command not found",
     "R1#show logging | include command not found\r\n\r\nR1#", ""},
    {"counters", "show interfaces",
     "show interfaces\r\nGi0/0 is up\r\n  0 input errors, 0 CRC\r\n  Last error: none\r\nR1#", ""},
    {"not at a line start", "show x", "show x\r\nLast syntax error: none\r\nR1#", ""},
    {"another case", "show x", "show x\r\nERROR: disk full\r\nR1#", ""},
};
}   // namespace

TEST(ErrorScan, FindsTheTextsOfCommonSystems) {
    for (const Case& c : kCases) EXPECT_EQ(found_in(c.command, {c.output}), c.found) << c.system;
}

// A text cut across two reads anywhere, control sequences and line ends
// included, is found all the same; nothing is found that is not there.
TEST(ErrorScan, ReadsCutAtEveryByte) {
    for (const Case& c : kCases) {
        // Both pieces hold at least one byte: an output of 3 bytes is cut at 1 and at 2. The uncut
        // output is the test above.
        for (std::size_t cut = 1; cut < c.output.size(); ++cut) {
            EXPECT_EQ(found_in(c.command, {c.output.substr(0, cut), c.output.substr(cut)}), c.found)
                << c.system << " cut at " << cut;
        }
    }
    std::vector<std::string> bytes;
    // One read per byte puts a cut at every place at once, which the pairs above cannot do. The
    // arguments 1 and c build a string of one character.
    for (char c : kCases[0].output) bytes.emplace_back(1, c);
    EXPECT_EQ(found_in(kCases[0].command, bytes), kCases[0].found);
}

// Only the first lines count: an error text deep in long output is output.
TEST(ErrorScan, ATextDeepInLongOutputDoesNotCount) {
    std::string log = "show logging\r\nSyslog logging: enabled\r\n";
    for (int i = 0; i < 500; ++i)
        log += "Dec 21 04:25:" + std::to_string(i) + " %SYS-5-CONFIG_I\r\n";
    // The text stands at a line start and would be found near the top; only the 500 lines in front
    // of it make the difference.
    std::string deep = log + "% Invalid input detected at '^' marker.\r\nR1#";
    EXPECT_EQ(found_in("show logging", {deep}), "");

    std::string lines = "show x\r\n";
    for (int i = 1; i < kErrorScanLines; ++i) lines += "line " + std::to_string(i) + "\r\n\r\n";
    EXPECT_EQ(found_in("show x", {lines + "% Invalid input\r\n"}), "% Invalid input");
    // One more line puts the error text just past the limit, so the two checks pin the boundary
    // from both sides.
    EXPECT_EQ(found_in("show x", {lines + "line\r\n% Invalid input\r\n"}), "");
}

TEST(ErrorScan, TextsOfOurOwnAndNone) {
    ErrorText mine;
    std::string problem;
    ASSERT_TRUE(parse_error_text("Permission denied", mine, problem));
    std::vector<ErrorText> added{mine};
    // The text stands in the middle of its line here. The table's "Last syntax error: none" shows
    // a built-in text that does not count in such a place; this parsed one does.
    const std::string output = "cat /etc/shadow\r\ncat: /etc/shadow: Permission denied\r\n$ ";
    EXPECT_EQ(found_in("cat /etc/shadow", {output}, error_texts_in_force(true, added)),
              "Permission denied");
    // With false the built-in texts drop out and only the added one is looked for, so an output
    // that gives "% Invalid input" with the built-in list gives nothing.
    EXPECT_EQ(found_in("show versoin", {kCases[0].output}, error_texts_in_force(false, added)), "");
    EXPECT_EQ(found_in("show versoin", {kCases[0].output}, {}), "");
    EXPECT_EQ(error_texts_in_force(false, {}).size(), 0u);
    // Blanks alone make no text to search for, and the refusal must come with a reason. Reusing
    // mine is harmless, as added holds its own copy.
    EXPECT_FALSE(parse_error_text(" \t", mine, problem));
    EXPECT_FALSE(problem.empty());
}
