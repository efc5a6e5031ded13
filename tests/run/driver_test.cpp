/*
 * Runs a HOST, LOGIN and exit script against a scripted host and checks the bytes it received, the
 * output shown, the exit status and the return to Idle.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "run/driver.h"
#include "run/run_lines.h"
#include "telnet/connection.h"

namespace {
class Driver : public ::testing::Test {
protected:
    RunState state;
};
}   // namespace

TEST_F(Driver, FullSessionThenEndOfSessionLine) {
    FakeHost host({quick_login()});
    ScriptRun run = run_lines(state, {"HOST=" + host.host_text(), "LOGIN=u/p", "exit"});
    EXPECT_EQ(host.received()[0], kLogin + "exit" + kLogout);
    EXPECT_EQ(run.output, "\r\nhost$ \n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(state.session.stage, SessionStage::Idle);
}
