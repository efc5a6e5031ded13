#include <gtest/gtest.h>

#include "device/echo_watch.h"

namespace {
struct Watched {
    bool found = false;
    std::size_t behind = std::string::npos;   ///< in the whole text
    std::string prompt;
};

/// Feeds `text` cut at `cut` (0: whole) and says where the echo ended.
Watched watch(const std::string& command, const std::string& text, std::size_t cut = 0) {
    EchoWatch echo = echo_watch_start(command);
    Watched w;
    std::size_t offset = 0;
    for (std::string_view piece :
         {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}) {
        std::size_t at = echo_watch_feed(echo, piece);
        if (at != std::string_view::npos) w.behind = offset + at;
        offset += piece.size();
    }
    w.found = echo.found;
    w.prompt = echo.prompt;
    return w;
}
}   // namespace

// Wherever the reads are cut, the echo ends at the same byte and the prompt
// in front of it is the same.
TEST(EchoWatch, FindsTheEchoAcrossEveryCut) {
    struct Case {
        std::string command, text;
        bool found;
        std::size_t behind;
        std::string prompt;
    } cases[] = {
        {"show version\r\n", "\r\nR1#show version\r\nCisco", true, 17, "R1#"},
        {"seq 1 5\r\n", "\x1b[?2004h\x1b]0;u@vm: ~\au@vm:~$ seq 1 5\r\n\x1b[?2004l\r", true, 35,
         "u@vm:~$"},
        {"show run\r\n", "\r\nR1#\r\nR1#show run\r\n", true, 18, "R1#"},
        {"ls\r\n", "no echo here\r\n", false, std::string::npos, ""},
        {"show x\r\n", "show\r\n x", false, std::string::npos, ""},   // a line end between
        {"show x\r\n", "sh\x1b[1mow x", true, 10, ""},                // colour inside
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            Watched w = watch(c.command, c.text, cut);
            EXPECT_EQ(w.found, c.found) << c.text << " cut at " << cut;
            EXPECT_EQ(w.behind, c.behind) << c.text << " cut at " << cut;
            EXPECT_EQ(w.prompt, c.prompt) << c.text << " cut at " << cut;
        }
    }
}

// A long command that the device scrolls sideways still shows its end.
TEST(EchoWatch, LongCommandIsKnownByItsEnd) {
    std::string command = "show interfaces GigabitEthernet0/0/1 counters errors detail";
    Watched w = watch(command, "R1#$rfaces GigabitEthernet0/0/1 counters errors detail\r\n");
    EXPECT_TRUE(w.found);
    EXPECT_EQ(w.prompt, "");   // the text in front is no prompt of a whole echo
}

TEST(EchoWatch, GivesUpAfterItsLimit) {
    EchoWatch echo = echo_watch_start("never shown\r\n");
    std::string flood(kEchoSearchLimit + 10, 'x');
    EXPECT_EQ(echo_watch_feed(echo, flood), kEchoSearchLimit);
    EXPECT_TRUE(echo.done);
    EXPECT_FALSE(echo.found);
}
