"""The faults the hostile devices found, each as a check of what the program
should do. Prints FAIL with what happened, or ok. Run: python3 faults.py"""

import sys

from device import Host, run, STRICT, expected_log, compare
from devices import device, play, CLOSE
from scenarios import VERSION, PAGERS, paged, refusing_login, motd_login


def first_typed(r):
    return r["conns"][0].marks[0][0] if r["conns"] and r["conns"][0].marks else None


def session(r):
    s = [x for x in r["report"] if x["type"] == "session"]
    return s[0] if s else {}


def banner_in_two_reads(c):
    c.send("\r\nEnter your password at the second prompt")
    c.pause(0.05)
    c.send(".\r\n\r\n")


def log_exact(prompt="R1#"):
    def check(r):
        want = expected_log(r["conns"][0], prompt)
        return r["log"] == want, compare(r["log"], want)
    return check


def motd_cut_after_hash(c):
    c.send("\r\nLinux vm 6.1.0-18-amd64 #")
    c.pause(0.02)
    c.send("1 SMP PREEMPT_DYNAMIC Debian x86_64\r\n\r\nThe programs included...\r\n")


# name: (device, script body, options, check returning (good, what happened))
CASES = {
    "password sent at the user-name prompt (banner line cut after 'password')": (
        lambda: device(login_args={"banner": banner_in_two_reads}),
        "show version\nexit\n", STRICT,
        lambda r: (first_typed(r) == b"admin", "first typed line %r" % first_typed(r))),
    "close in the output at a line ending in '%' counts as done": (
        lambda: device(commands={"show run": ["Building configuration\r\nCPU 45%", CLOSE]}),
        "show run\n", STRICT,
        lambda r: (r["rc"] == 2 and b"Connection closed by" in r["log"],
                   "rc %s, report %s" % (r["rc"], session(r).get("failed_commands")))),
    "login refused by a close after a line ending in ']'": (
        lambda: device(login=refusing_login(0.1, "% Access denied [code 5]", [CLOSE])),
        "", STRICT,
        lambda r: (r["rc"] == 2, "rc %s, login %s" % (r["rc"], session(r).get("login")))),
    "refusal that comes after 6 s": (
        lambda: device(login=refusing_login(6, "% Authentication failed\r\n\r\nUsername: ", [])),
        "show version\n", STRICT,
        lambda r: (r["rc"] == 2, "rc %s, login %s" % (r["rc"], session(r).get("login")))),
    "output paused 0.5 s after a line ending in ':' is cut when exit follows": (
        lambda: device(commands={"ping": ["Sending 5, timeout is 2 seconds:", 0.5, "\r\n.....\r\n"]}),
        "ping\nexit\n", STRICT, log_exact()),
    "login reply ends at a MOTD line cut after '#'": (
        lambda: device(login=motd_login(motd_cut_after_hash), prompt="admin@vm:~$ ",
                       commands={"show version": VERSION}),
        "show version\nexit\n", STRICT,
        lambda r: (session(r).get("prompt") == "admin@vm:~$",
                   "prompt %r" % session(r).get("prompt"))),
    "MikroTik pager prompt gets the next command's keys": (
        lambda: device(commands={"print": paged(*PAGERS["mikrotik"])}),
        "print\nshow version\nexit\n", STRICT,
        lambda r: (all(k in (b" ", b"\r") for k in r["conns"][0].notes),
                   "keys at the pager %r" % r["conns"][0].notes)),
}

if __name__ == "__main__":
    import concurrent.futures as cf
    failed = 0
    with cf.ThreadPoolExecutor(max_workers=8) as pool:
        runs = {n: pool.submit(lambda m, b, o: run(Host(m()), b, o), m, b, o)
                for n, (m, b, o, _) in CASES.items()}
        for n, (_, _, _, check) in CASES.items():
            good, what = check(runs[n].result())
            failed += not good
            print("%-4s %s: %s" % ("ok" if good else "FAIL", n, what))
    sys.exit(1 if failed else 0)
