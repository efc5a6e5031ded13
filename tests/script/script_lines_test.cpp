/*
 * Checks the pure string functions that take a script line apart: upper-casing, keyword and value,
 * the kind of line, the login pair and the completed script name. The tests are tables of input
 * and expected result, with the input printed on failure. The functions build on one another:
 * classify_line is given a line already passed through to_upper together with the result of
 * keyword_of, and the classification test calls them in that order.
 */
#include <gtest/gtest.h>

#include "script/script_lines.h"

using namespace std::string_literals;

TEST(ToUpper, ChangesOnlyAsciiLetters) {
    // The last two bytes are letters in Latin-1; a locale-aware toupper could turn \xe4 into \xc4,
    // so they show that bytes above ASCII stay as they are.
    std::string text = "host = alpha-1 \xe4\xc3";
    to_upper(text);
    EXPECT_EQ(text, "HOST = ALPHA-1 \xe4\xc3");
}

TEST(KeywordAndValue, FollowLastAndFirstEquals) {
    // The keyword is what stands before the last "=", trimmed and upper-cased; the value is what
    // follows the first, untouched. So "HOST=a=b" gives "HOST=A" and "a=b", and " alpha" keeps its
    // blank. An empty value alone does not mean that "=" is absent: "LOGFILE=" has one too, but
    // its keyword is not empty.
    struct Case {
        std::string line, keyword, value;
    } cases[] = {
        {"HOST=alpha", "HOST", "alpha"},
        {"host = alpha", "HOST", " alpha"},
        {"HOST=a=b", "HOST=A", "a=b"},
        {"\tLOGIN\t=\tbob/pw", "LOGIN", "\tbob/pw"},
        {"MYHOST=alpha", "MYHOST", "alpha"},
        {"ls -l", "", ""},
        {"LOGFILE=", "LOGFILE", ""},
        {"primary_remote_HOST_for_today = x", "PRIMARY_REMOTE_HOST_FOR_TODAY", " x"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(keyword_of(c.line), c.keyword) << c.line;
        EXPECT_EQ(value_of(c.line), c.value) << c.line;
    }
}

TEST(ClassifyLine, SubstringsAndPrecedence) {
    // A keyword needs just to contain the name: "HOST=A" from "HOST=a=b" still makes a Host line.
    // When two names occur, LOGFILE beats HOST and LOGIN beats HOST. End-of-session matching also
    // works on parts of a line, so "type index.txt" ends the session while "show ex" does not.
    struct Case {
        std::string line;
        LineKind kind;
    } cases[] = {
        {"exit", LineKind::EndSession},
        {"Logout", LineKind::EndSession},
        {"quit", LineKind::EndSession},
        {"BYE", LineKind::EndSession},
        {"logoff", LineKind::EndSession},
        {"show logging", LineKind::Command},
        {"cat /var/log/messages", LineKind::EndSession},
        {"type index.txt", LineKind::EndSession},
        {"ls -l", LineKind::Command},
        {"host = alpha", LineKind::Host},
        {"MYHOST=alpha", LineKind::Host},
        {"HOST=a=b", LineKind::Host},
        {"LOGIN=u/p", LineKind::Login},
        {"LOGFILE=x.log", LineKind::LogFile},
        {"my_LOGIN=carol/x", LineKind::Login},
        // keywords win over the end-of-session substrings, LOGFILE over all
        {"HOST=exit.example", LineKind::Host},
        {"HOSTLOGFILE=x", LineKind::LogFile},
        {"LOGINHOST=x", LineKind::Login},
        // a keyword is needed: without "=" HOST is just a command
        {"HOST alpha", LineKind::Command},
        {"echo a=b", LineKind::Command},
        {"show ex", LineKind::Command},
    };
    for (auto& c : cases) {
        // Upper-cases a copy, because the failure message and keyword_of take the line as written.
        std::string upper = c.line;
        to_upper(upper);
        EXPECT_EQ(classify_line(upper, keyword_of(c.line)), c.kind) << c.line;
    }
}

TEST(SplitLogin, PasswordAfterFirstSlashUserBeforeLast) {
    // With several slashes the two parts overlap: "a/b/c" gives user "a/b" and password "b/c".
    // Outer blanks are trimmed, inner ones stay, and either part may be empty.
    struct Case {
        std::string value, user, password;
    } cases[] = {
        {"alice/s3cret", "alice", "s3cret"},
        {" alice / s3cret ", "alice", "s3cret"},
        {"a/b/c", "a/b", "b/c"},
        {"\tbob\t/\tpw\t", "bob", "pw"},
        {"carol/x y", "carol", "x y"},
        {"/pw", "", "pw"},
        {"user/", "user", ""},
    };
    for (auto& c : cases) {
        std::string user, password;
        ASSERT_TRUE(split_login(c.value, user, password)) << c.value;
        EXPECT_EQ(user, c.user) << c.value;
        EXPECT_EQ(password, c.password) << c.value;
    }
    std::string user, password;
    EXPECT_FALSE(split_login("no slash here", user, password));
}

TEST(CompleteScriptName, AddsScrWithoutDotS) {
    // A ".s" anywhere in the name, in either case, prevents the suffix, even in a directory part
    // such as "jobs.sun\\daily"; "run.txt" has none and becomes "run.txt.scr".
    struct Case {
        std::string in, out;
    } cases[] = {
        {"daily", "daily.scr"},     {"daily.SCR", "daily.SCR"},
        {"daily.s", "daily.s"},     {"jobs.sun\\daily", "jobs.sun\\daily"},
        {"my.script", "my.script"}, {"run.txt", "run.txt.scr"},
        {"dir/x", "dir/x.scr"},
    };
    for (auto& c : cases) EXPECT_EQ(complete_script_name(c.in), c.out) << c.in;
}
