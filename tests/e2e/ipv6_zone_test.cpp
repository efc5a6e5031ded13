// HOST lines with an IPv6 zone, run by the real binary against a link-local
// address, which is reached only through the interface the zone names. The
// address sits on the loopback device of a network namespace of the test's
// own (root only), so nothing outside the test sees it.

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "support/child_process.h"
#include "support/fake_host.h"
#include "support/test_files.h"

namespace {
const std::string kLinkLocal = "fe80::1";

std::string ip_command() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

/// Runs `body` on a thread of its own in a fresh network namespace whose
/// loopback device is up and holds fe80::1/64 (at once usable: no duplicate
/// address detection, which would leave it tentative for a while); a namespace belongs to the
/// thread that made it and to the processes it starts. Why it could not be
/// had, or empty once `body` ran.
std::string in_own_network(const std::function<void()>& body) {
    std::string ip = ip_command();
    if (ip.empty()) return "no ip command (Debian package iproute2)";
    std::string problem;
    std::thread([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            problem = std::string("no network namespace of its own: ") + std::strerror(errno);
            return;
        }
        for (std::vector<std::string> argv :
             {std::vector<std::string>{ip, "link", "set", "lo", "up"},
              {ip, "addr", "add", kLinkLocal + "/64", "dev", "lo", "nodad"}}) {
            ChildEnd end = run_child({argv, "/", 10});
            if (end.status != 0) {
                problem = argv[1] + " " + argv[2] + " failed: " + end.output + end.problem;
                return;
            }
        }
        body();
    }).join();
    return problem;
}

struct ZoneRun {
    std::string host;   ///< the HOST value, PORT for the host's port
    bool reached;
};
}   // namespace

TEST(Ipv6Zone, LinkLocalHostIsReachedThroughItsZone) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    const ZoneRun cases[] = {
        {"[fe80::1%lo]:PORT", true},
        {"[fe80::1%1]:PORT", true},   // the interface's number: lo is the first
        {"fe80::1%lo", true},         // bare, on port 23
        {"[fe80::1]:PORT", false},    // a link-local address needs its zone
        {"[fe80::1%nosuch0]:PORT", false},
    };
    struct Got {
        std::string host, output, expected;
        std::string received, failure;
    };
    std::vector<Got> got;
    std::string problem = in_own_network([&] {
        for (const ZoneRun& c : cases) {
            bool bare = c.host.find("PORT") == std::string::npos;
            std::vector<Dialogue> dialogues;
            if (c.reached) {
                Dialogue d = login_dialogue();
                d.push_back(half_close());
                dialogues.push_back(d);
            }
            FakeHost host(dialogues, kLinkLocal + "%lo", bare ? 23 : 0);
            std::string value = c.host;
            if (!bare) value.replace(value.find("PORT"), 4, std::to_string(host.port()));
            TempDir dir;
            ChildEnd run =
                run_script_file(dir.path().string(), "HOST=" + value + "\nLOGIN=u/p\n", 20);
            std::string expected = c.reached
                                       ? "\r\nhost$ \n"
                                       : "Connect failure\nUnable to connect to " + value + "\n\n";
            std::vector<std::string> received = host.received();
            got.push_back({value, run.output, expected, received.empty() ? "" : received[0],
                           host.listening() ? host.failure() : "the host could not listen"});
        }
    });
    if (!problem.empty()) GTEST_SKIP() << problem;
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].host);
        EXPECT_EQ(got[i].output, got[i].expected);
        EXPECT_EQ(got[i].failure, "");
        if (cases[i].reached) {
            EXPECT_EQ(got[i].received, "\xff\xf1u\r\np\r\n" + kLogout);
        }
    }
}
