// Drop and mask rules over the lines of a log, whole and cut at every byte.

#include <gtest/gtest.h>

#include "output/line_filter.h"

namespace {
// Compiles the rules and fills in a fixed key by hand, so no key file is needed and filters made
// here give equal tokens for equal secrets.
LineFilter filter_of(std::vector<FilterRule> rules) {
    LineFilter filter;
    std::size_t bad = 0;
    std::string why;
    EXPECT_TRUE(compile_line_filter(rules, filter, bad, why)) << why;
    filter.key.bytes.fill(7);
    filter.key.loaded = true;
    return filter;
}

std::string token(const LineFilter& filter, std::string_view secret) {
    return mask_token(filter.key, secret);
}

/// The whole text in one read, then in reads cut at `cut`.
std::string filtered(LineFilter& filter, std::string_view text, std::size_t cut = 0) {
    std::string out;
    // A cut of 0 means one read. The flush is needed in both cases: a last line without a line end
    // waits in the filter until then. It also ends the text, so one filter can be used for several
    // texts in a row.
    if (cut > 0 && cut < text.size()) {
        filter_feed(filter, text.substr(0, cut), out);
        filter_feed(filter, text.substr(cut), out);
    } else {
        filter_feed(filter, text, out);
    }
    filter_flush(filter, out);
    return out;
}

FilterRule drop(std::string pattern) { return {FilterAction::Drop, std::move(pattern), 1}; }
FilterRule mask(std::string pattern) { return {FilterAction::Mask, std::move(pattern), 1}; }
}   // namespace

TEST(LineFilter, RulesOverLines) {
    // It has no rules because only its key matters here: it is the same key as in the filters
    // under test, so t() gives the tokens they must write.
    LineFilter reference = filter_of({});
    auto t = [&](std::string_view secret) { return token(reference, secret); };
    struct Case {
        const char* name;
        std::vector<FilterRule> rules;
        std::string text;
        std::string expected;
    } cases[] = {
        {"no rules", {}, "a\r\nb", "a\r\nb"},
        {"a dropped line goes with its line end",
         {drop("^! Last configuration change")},
         "!\r\n! Last configuration change at 09:14\r\nversion 15\r\n",
         "!\r\nversion 15\r\n"},
        {"LF alone", {drop("^ntp clock-period")}, "a\nntp clock-period 1\nb\n", "a\nb\n"},
        {"$ stands before the line end", {drop("^end$")}, "end\r\nending\r\n", "ending\r\n"},
        {"the first group is hidden",
         {mask("^ enable secret \\d (\\S+)")},
         " enable secret 5 $1$Xd9q$Zk\r\n",
         " enable secret 5 " + t("$1$Xd9q$Zk") + "\r\n"},
        {"without a group, the whole match",
         {mask("s3cr[e]t-\\w+")},
         "key s3cret-one and s3cret-two\n",
         "key " + t("s3cret-one") + " and " + t("s3cret-two") + "\n"},
        {"a group that took no part hides the match",
         {mask("pw=(x)?\\w+")},
         "pw=abc\n",
         t("pw=abc") + "\n"},
        {"an empty match hides nothing and ends", {mask("z*")}, "abc\n", "abc\n"},
        {"later rules see the masked line",
         {mask("community (\\S+)"), drop("community <hidden:")},
         "snmp community public RO\nx\n",
         "x\n"},
        {"a drop before a mask leaves nothing to mask",
         {drop("^username"), mask("secret (\\S+)")},
         "username a secret 5 x\nsecret y\n",
         "secret " + t("y") + "\n"},
        {"the unfinished last line is filtered at the end",
         {mask("secret (\\S+)")},
         "a\nsecret tail",
         "a\nsecret " + t("tail")},
        {"bytes that are not UTF-8", {drop("^\\xff")}, "\xff\xfe\r\nok\r\n", "ok\r\n"},
        // What PCRE2 knows of a pattern's first byte is only a shortcut.
        {"caseless, anchored", {drop("(?i)^no shut")}, "NO SHUT\nno shut\nx\n", "x\n"},
        {"caseless, anywhere", {drop("(?i)uptime")}, "a UpTime\nx\n", "x\n"},
        {"a byte every match holds, caseless", {drop("(?i)(?:ab|cd)Q")}, "xCDq\nx\n", "x\n"},
        {"one of several first bytes",
         {drop("^\\s*(?:ntp|clock) ")},
         " ntp x\nclock y\nz\n",
         "z\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every cut of the text into two reads gives the same log, so a line
        // (and a secret) split across reads is matched whole.
        for (std::size_t cut = 0; cut < c.text.size(); ++cut) {
            // A new filter for each cut keeps state from one cut out of the next. The ASSERT ends
            // the whole test at the first wrong cut, which the message names.
            LineFilter filter = filter_of(c.rules);
            ASSERT_EQ(filtered(filter, c.text, cut), c.expected) << "cut at " << cut;
        }
    }
}

TEST(LineFilter, TokensFollowTheSecretAndTheKey) {
    // One filter takes three texts in turn; the same secret must give the same token in each, so
    // that logs of different runs can be compared.
    LineFilter filter = filter_of({mask("secret (\\S+)")});
    std::string first = filtered(filter, "secret alpha\n");
    EXPECT_EQ(filtered(filter, "secret alpha\n"), first);   // another night, the same token
    EXPECT_NE(filtered(filter, "secret alphb\n"), first);   // a changed secret shows
    EXPECT_EQ(first.find("alpha"), std::string::npos);
    // The secret's five letters are replaced by a token of fixed size, so the length of the line
    // does not tell the length of the secret.
    EXPECT_EQ(first.size(), std::string("secret \n").size() + kMaskTokenSize);
    LineFilter other = filter_of({mask("secret (\\S+)")});
    // Changed after compiling, so the two filters differ in nothing but the key.
    other.key.bytes.fill(8);
    EXPECT_NE(filtered(other, "secret alpha\n"), first);   // no token without the key
}

TEST(LineFilter, LongLinesAreMatchedInPieces) {
    LineFilter filter = filter_of({mask("secret (\\S+)")});
    // The line is longer than the filter holds at once, and the secret lies past the limit.
    std::string line = std::string(kMaxFilteredLine, 'x') + " secret abc\n";
    std::string out;
    filter_feed(filter, line.substr(0, 100), out);
    filter_feed(filter, line.substr(100), out);
    // The bound on held bytes is what forces a long line to be matched in pieces; without it a
    // host that sends no line end could make the filter grow without limit.
    EXPECT_LE(filter.pending.size(), kMaxFilteredLine);
    filter_flush(filter, out);
    // The pieces join without an added or lost byte, and the secret in the later piece is still
    // masked.
    EXPECT_EQ(out, std::string(kMaxFilteredLine, 'x') + " secret " + token(filter, "abc") + "\n");
}

TEST(LineFilter, AMaskThatGivesUpHidesTheLine) {
    // Catastrophic backtracking runs into the match limit on this line.
    LineFilter filter = filter_of({mask("^(a+)+$")});
    // The final b rules out a match, but 40 letters a can be split into groups in 2^39 ways, and
    // the matcher would try them before saying so.
    std::string line = std::string(40, 'a') + "b";
    // When matching gives up, nobody knows whether the line holds a secret, so the whole line
    // becomes one token. The line end is not part of what is hidden.
    EXPECT_EQ(filtered(filter, line + "\n"), token(filter, line) + "\n");
}

TEST(LineFilter, RefusedPatternIsNamed) {
    LineFilter filter;
    // Starts at a value that is no valid index, to show that the failed compile sets it.
    std::size_t bad = 9;
    std::string why;
    EXPECT_FALSE(
        compile_line_filter(std::vector<FilterRule>{drop("ok"), mask("(open")}, filter, bad, why));
    // Rules are counted from 0, so the second one is 1. The offset 5 below is the end of "(open",
    // where the parenthesis is missing.
    EXPECT_EQ(bad, 1u);
    EXPECT_NE(why.find("missing closing parenthesis at offset 5"), std::string::npos) << why;
}
