#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/bytes.h"
#include "telnet/responder.h"
#include "telnet/telnet_codes.h"

using namespace telnet;

TEST(AnswerTelnetCommands, RepliesInOrderOnTheSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Connection connection;
    connection.socket = pair[0];
    LogStream log;
    std::string text = "a" + bytes({kIac, kDo, kOptionEcho, kIac, kWill, kOptionSuppressGoAhead}) +
                       "b" + bytes({kIac, kDo, 24}) + "c";
    std::size_t kept = answer_telnet_commands(connection, text.data(), text.size(), log);
    EXPECT_EQ(text.substr(0, kept), "abc");
    char got[16];
    ssize_t n = recv(pair[1], got, sizeof got, MSG_DONTWAIT);
    EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0),
              bytes({kIac, kWill, 1, kIac, kDo, 3, kIac, kWont, 24}));

    std::string plain = "no telnet here";
    EXPECT_EQ(answer_telnet_commands(connection, plain.data(), plain.size(), log), plain.size());
    EXPECT_EQ(recv(pair[1], got, sizeof got, MSG_DONTWAIT), -1);   // nothing sent
    close(pair[0]);
    close(pair[1]);
}
