"""The hostile scenarios: logins, outputs, pagers, echoes, closes and floods."""

from attack import scenario, both, summary
from device import Host, run, STRICT, expected_log, compare
from devices import device, cisco_login, play, CLOSE, RESET

VERSION = ["Cisco IOS Software, Version 15.2\r\n", "uptime is 5 weeks\r\n"]

@scenario("baseline")
def _():
    return both("baseline", lambda: device(commands={"show version": VERSION}),
                "show version\nshow clock\nexit\n")

@scenario("split-every-byte")
def _():
    return both("split-every-byte",
                lambda: device(commands={"show version": VERSION}, split=1, gap=0.002,
                               login_args={"split": 1}),
                "show version\nshow version\nexit\n")


def typed_lines(r):
    c = r["conns"][0] if r["conns"] else None
    return [t for t, _ in c.marks] if c else None


def login_case(name, banner, split, body="show version\nexit\n", user="Username: ",
               opts_list=((), STRICT)):
    out = []
    for opts in opts_list:
        h = Host(device(commands={"show version": VERSION},
                        login_args={"banner": banner, "split": split, "user": user}))
        r = run(h, body, opts)
        out.append(summary(name, opts, r, None, "typed: %r" % typed_lines(r)[:3]))
    return out


@scenario("banner-password-split")
def _():
    return login_case("banner-password-split",
                      "\r\nWARNING: change the default password after first use\r\n\r\n", 1)


@scenario("banner-password-2reads")
def _():
    # the banner line arrives in two reads, cut after the word
    def banner(c):
        c.send("\r\nEnter your password at the second prompt")
        c.pause(0.05)
        c.send(".\r\n\r\n")
    return login_case("banner-password-2reads", banner, None)


@scenario("banner-user-split")
def _():
    return login_case("banner-user-split", "\r\nUser Access Verification\r\n\r\n", 1)


def refusing_login(delay_before, words, then, split=None):
    """Takes a user name and password, then refuses after `delay_before` s."""
    def login(c):
        c.negotiate()
        c.send("\r\nUser Access Verification\r\n\r\nUsername: ")
        u = c.line()
        c.send(u + b"\r\nPassword: ")
        c.line()
        c.send("\r\n")
        c.pause(delay_before)
        play(c, [words], split)
        play(c, then)
        # whatever comes now is typed at a refused prompt
        for _ in range(6):
            c.line(timeout=30)
    return login


def refusal_case(name, delay, words, then=(), split=None):
    out = []
    for opts in ((), STRICT):
        h = Host(device(login=refusing_login(delay, words, then, split)))
        r = run(h, "show version\nexit\n", opts)
        out.append(summary(name, opts, r, None,
                           "typed: %r\n    log: %r" % (typed_lines(r), r["log"][:200])))
    return out


@scenario("refuse-slow-aaa")
def _():
    # an AAA server that answers after 6 s
    return refusal_case("refuse-slow-aaa", 6, "% Authentication failed\r\n\r\nUsername: ")


@scenario("refuse-fast")
def _():
    return refusal_case("refuse-fast", 0.1, "% Login invalid\r\n\r\nUsername: ")


@scenario("refuse-split")
def _():
    return refusal_case("refuse-split", 0.1, "% Login invalid\r\n\r\nUsername: ", split=1)


@scenario("refuse-close")
def _():
    return refusal_case("refuse-close", 0.1, "% Authentication failed\r\n", [CLOSE])


@scenario("refuse-close-prompt-like")
def _():
    return refusal_case("refuse-close-prompt-like", 0.1, "Access denied [code 5]", [CLOSE])


@scenario("refuse-reset")
def _():
    return refusal_case("refuse-reset", 0.1, "", [RESET])


@scenario("refuse-no-colon")
def _():
    # some prompts have no colon: "Username>" or "login as"
    return refusal_case("refuse-no-colon", 0.1, "Bad passwords\r\nPassword", [])


def step_login(steps):
    """A login dialogue given as actions; "USER"/"PASS" read a typed line."""
    def login(c):
        c.negotiate()
        for s in steps:
            if s == "USER" or s == "PASS":
                c.line()
            else:
                play(c, [s])
    return login


def close_case(name, steps, body="show version\nexit\n"):
    out = []
    for opts in ((), STRICT):
        h = Host(device(login=step_login(steps), commands={"show version": VERSION}))
        r = run(h, body, opts)
        out.append(summary(name, opts, r, None,
                           "typed: %r\n    log: %r\n    stdout: %r" % (typed_lines(r), r["log"][:300], r["stdout"][:200])))
    return out


for n, steps in {
    "close-before-prompt": ["\r\nWelcome\r\n", CLOSE],
    "close-at-user": ["Username: ", CLOSE],
    "close-after-user": ["Username: ", "USER", CLOSE],
    "close-at-pass": ["Username: ", "USER", "Password: ", CLOSE],
    "close-after-pass": ["Username: ", "USER", "Password: ", "PASS", CLOSE],
    "close-after-motd": ["Username: ", "USER", "Password: ", "PASS", "\r\nWelcome to R1\r\n", CLOSE],
    "close-after-prompt": ["Username: ", "USER", "Password: ", "PASS", "\r\nR1#", CLOSE],
    "reset-at-user": ["Username: ", RESET],
    "reset-after-pass": ["Username: ", "USER", "Password: ", "PASS", RESET],
    "reset-after-prompt": ["Username: ", "USER", "Password: ", "PASS", "\r\nR1#", 0.3, RESET],
    "silent-after-pass": ["Username: ", "USER", "Password: ", "PASS", 30],
    "silent-before-prompt": [30],
}.items():
    scenario(n)(lambda n=n, steps=steps: close_case(n, steps))


def motd_login(motd, prompt_after=True, split=None, gap=0.003):
    def login(c):
        c.negotiate()
        c.send("Username: ")
        u = c.line()
        c.send(u + b"\r\nPassword: ")
        c.line()
        play(c, motd if isinstance(motd, list) else [motd], split, gap)
    return login


def motd_case(name, motd, split=None, gap=0.003, prompt="R1#"):
    out = []
    for opts in ((), STRICT):
        h = Host(device(login=motd_login(motd, split=split, gap=gap), prompt=prompt,
                        commands={"show version": VERSION}))
        r = run(h, "show version\nshow version\nexit\n", opts)
        want = expected_log(r["conns"][0], prompt)
        out.append(summary(name, opts, r, want))
    return out


@scenario("motd-bracket-split")
def _():
    return motd_case("motd-bracket-split",
                     "\r\nWelcome to [lab-3]\r\nAuthorized use only\r\n\r\n", split=1)


@scenario("motd-kernel-hash")
def _():
    # the first line of a Linux reply, cut by the network after its '#'
    def motd(c):
        c.send("\r\nLinux vm 6.1.0-18-amd64 #")
        c.pause(0.02)
        c.send("1 SMP PREEMPT_DYNAMIC Debian x86_64\r\n\r\nThe programs included...\r\n")
    return motd_case("motd-kernel-hash", motd, prompt="admin@vm:~$ ")


@scenario("motd-slow-prompt")
def _():
    # a MOTD, then the prompt 300 ms later (a device loading its profile)
    return motd_case("motd-slow-prompt", ["\r\nLast login: Mon from 10.0.0.1\r\n", 0.3])


def output_case(name, commands, body, prompt="R1#", modes=("plain", "strict"), **kw):
    out = []
    for m in modes:
        opts = STRICT if m == "strict" else ()
        h = Host(device(prompt=prompt, commands=commands, **kw))
        r = run(h, body, opts)
        want = expected_log(r["conns"][0], prompt)
        out.append(summary(name, opts, r, want, "typed: %r" % typed_lines(r)))
    return out


@scenario("ping-question-pause")
def _():
    ping = ["Type escape sequence to abort.\r\n",
            "Sending 5, 100-byte ICMP Echos to 10.9.9.9, timeout is 2 seconds:", 0.5,
            "\r\n.", 0.5, ".", 0.5, ".", 0.5, ".", 0.5, ".",
            "\r\nSuccess rate is 0 percent (0/5)\r\n"]
    return output_case("ping-question-pause", {"ping 10.9.9.9": ping},
                       "ping 10.9.9.9\nshow version\nexit\n", modes=("strict",),
                       )


@scenario("traceroute-paren-pause")
def _():
    tr = ["Type escape sequence to abort.\r\nTracing the route to 10.9.9.9\r\n",
          "VRF info: (vrf in name/id, vrf out name/id)", 1.0,
          "\r\n  1 10.0.0.1 4 msec 0 msec 4 msec", 1.0, "\r\n  2  *  *  *\r\n"]
    return output_case("traceroute-paren-pause", {"traceroute 10.9.9.9": tr},
                       "traceroute 10.9.9.9\nexit\n", modes=("strict",))


@scenario("progress-percent-stall")
def _():
    cp = ["Copying image.bin\r\n", "Progress 45%", 6, "\rProgress 100%\r\nDone\r\n"]
    return output_case("progress-percent-stall", {"copy image": cp},
                       "copy image\nshow version\nshow version\nexit\n", modes=("strict",))


@scenario("exact-prompt-in-output")
def _():
    hist = ["Session recording:\r\n", "R1#", 0.02, "show clock\r\n*10:00:00 UTC\r\n"]
    return output_case("exact-prompt-in-output", {"show archive": hist},
                       "show archive\nexit\n", modes=("strict",))


@scenario("loose-prompt-in-output")
def _():
    hist = ["Config log:\r\n", "R1(config)#", 0.4, "interface Gi0/1\r\n"]
    return output_case("loose-prompt-in-output", {"show archive log": hist},
                       "show archive log\nexit\n", modes=("strict",))


@scenario("slow-output-known-prompt")
def _():
    slow = ["Building configuration...\r\n", 7, "hostname R1\r\nend\r\n"]
    return output_case("slow-output-known-prompt", {"show running-config": slow},
                       "show running-config\nexit\n", modes=("strict",))


PAGERS = {
    "ios": (" --More-- ", "\b" * 10 + " " * 10 + "\b" * 10),
    "asa": ("<--- More --->", "\r" + " " * 14 + "\r"),
    "junos": ("---(more)---", "\r" + " " * 12 + "\r"),
    "junos-pct": ("---(more 45%)---", "\r" + " " * 16 + "\r"),
    "huawei": ("  ---- More ----", "\x1b[42D" + " " * 42 + "\x1b[42D"),
    "procurve": ("-- MORE --, next page: Space, next line: Enter, quit: Control-C", "\r\x1b[K"),
    "brocade": ("--More--, next page: Space, next line: Return key, quit: Control-c", "\r\x1b[K"),
    "zyxel": ("-- more --", "\r          \r"),
    "extreme": ("---MORE---", "\r          \r"),
    "xos": ("Press <SPACE> to continue or <Q> to quit:", "\r\x1b[K"),
    "sros": ("Press any key to continue (Q to quit)", "\r\x1b[K"),
    "alcatel": ("Press <space>(page)/<enter>(line)/q(quit) to continue...", "\r\x1b[K"),
    "avocent": ("Press <SPACE> to cont...", "\r\x1b[K"),
    "dlink": ("CTRL+C ESC q Quit SPACE n Next Page ENTER Next Entry a All", "\r\x1b[K"),
    "mikrotik": ("-- [Q quit|D dump|down]", "\r\x1b[K"),
    "busybox-more": ("\x1b[7m--More--\x1b[27m", "\r\x1b[K"),
    "inetutils-more": ("--More--", "\r\x00        \r\x00"),
    "less-end": (":", "\r\x1b[K"),
}


def paged(prompt_text, erase, pages=3, split=None):
    def show(c):
        for p in range(pages):
            c.send("".join("line %d.%d\r\n" % (p, i) for i in range(3)), split=split)
            if p + 1 < pages:
                c.send(prompt_text, split=split)
                k = c.key(timeout=8)
                c.notes.append(k)
                c.send(erase)
    return [show]


def pager_case(name, text, erase, split=None):
    out = []
    for opts in ((), STRICT):
        h = Host(device(commands={"show run": paged(text, erase, split=split)}))
        r = run(h, "show run\nshow version\nexit\n", opts)
        c = r["conns"][0]
        want = expected_log(c, "R1#")
        out.append(summary(name, opts, r, want, "keys: %r" % [n for n in c.notes]))
    return out


for n, (t, e) in PAGERS.items():
    scenario("pager-" + n)(lambda n=n, t=t, e=e: pager_case("pager-" + n, t, e))
    scenario("pager-split-" + n)(lambda n=n, t=t, e=e: pager_case("pager-split-" + n, t, e, split=1))


LONG = "show interfaces GigabitEthernet0/0/0.100 | include (packets input|packets output|CRC)"

ECHOES = {
    "pieces-colour": lambda c, cmd: [c.send(b"\x1b[1m" + bytes([b]) + b"\x1b[0m") or c.pause(0.002) for b in cmd] and c.send("\r\n"),
    "none": lambda c, cmd: c.send("\r\n"),
    "completed": lambda c, cmd: c.send((b"show version" if cmd == b"sh ver" else cmd) + b"\r\n"),
    "upper": lambda c, cmd: c.send(cmd.upper() + b"\r\n"),
    "redraw-cr": lambda c, cmd: c.send(b"\rR1#" + cmd + b"\r\n"),
    "scroll-cr": lambda c, cmd: c.send(cmd[:60] + b"\rR1#$" + cmd[-50:] + b"\r\n"),
    "scroll-bs": lambda c, cmd: c.send(cmd[:60] + b"\b" * 50 + cmd[-50:] + b"\r\n"),
    "late": lambda c, cmd: (c.pause(0.6), c.send(cmd + b"\r\n")),
    "bell-prefix": lambda c, cmd: c.send(b"\a" + cmd + b"\r\n"),
}


def echo_case(name, echo, body):
    out = []
    for opts in ((), STRICT):
        h = Host(device(commands={"show version": VERSION, "sh ver": VERSION, LONG: ["  5 packets input\r\n"]},
                        echo=echo))
        r = run(h, body, opts)
        want = expected_log(r["conns"][0], "R1#")
        out.append(summary(name, opts, r, want))
    return out


for n, e in ECHOES.items():
    body = ("%s\nshow version\nexit\n" % LONG) if n.startswith("scroll") else (
        "sh ver\nshow version\nexit\n")
    scenario("echo-" + n)(lambda n=n, e=e, body=body: echo_case("echo-" + n, e, body))


def fault_case(name, answer, body="show run\nshow version\nexit\n", modes=((), STRICT), prompt="R1#"):
    out = []
    for opts in modes:
        h = Host(device(commands={"show run": answer, "show version": VERSION}, prompt=prompt))
        r = run(h, body, opts)
        out.append(summary(name, opts, r, None, "log: %r" % r["log"][-160:]))
    return out


for n, a in {
    "close-mid-line-end": ["hostname R1\r\ninterface Gi0/1\r\n", CLOSE],
    "close-mid-unfinished": ["hostname R1\r\ninterface Gi0/1", CLOSE],
    "close-mid-percent": ["Building configuration\r\nCPU 45%", CLOSE],
    "close-mid-hash": ["hostname R1\r\n! section #", CLOSE],
    "close-mid-bracket": ["hostname R1\r\nbanner [", "motd]", CLOSE],
    "close-after-prompt": ["hostname R1\r\nend\r\nR1#", CLOSE],
    "reset-mid": ["hostname R1\r\n", RESET],
}.items():
    scenario(n + "-cmd")(lambda n=n, a=a: fault_case(n + "-cmd", a))


def forever(piece, gap=0.001, seconds=40):
    def f(c):
        import time
        end = time.time() + seconds
        while time.time() < end:
            c.send(piece)
            if gap:
                c.pause(gap)
    return f


def flood_case(name, answer, login=None, modes=(STRICT,)):
    out = []
    for opts in modes:
        kw = {"login": login} if login else {}
        h = Host(device(commands={"show run": [answer]}, **kw))
        r = run(h, "show run\nshow version\nexit\n", opts, limit=70)
        out.append(summary(name, opts, r, None, "log tail: %r  log bytes %d" % (r["log"][-150:], len(r["log"]))))
    return out


FLOODS = {
    "flood-text": forever(b"x" * 1000 + b"\r\n"),
    "flood-longline": forever(b"y" * 1000),
    "flood-prompts": forever(b"\r\nR1#", gap=0.0005),
    "flood-more": forever(b"page\r\n --More-- ", gap=0.002),
    "flood-iac": forever(bytes([255, 251, 1, 255, 253, 3, 255, 251, 24]) * 50),
    "flood-sb": forever(bytes([255, 250, 24]) + b"z" * 3000),
    "flood-questions": forever(b"\r\nAre you sure? [y/n]", gap=0.01),
}
for n, f in FLOODS.items():
    scenario(n)(lambda n=n, f=f: flood_case(n, f))


def banner_flood_login(c):
    c.negotiate()
    forever(b"Welcome banner line\r\n")(c)


scenario("flood-login-banner")(lambda: flood_case("flood-login-banner", None, login=banner_flood_login))


def chunked(text, seed, max_pause=0.15):
    """`text` in random pieces with random pauses below the quiet."""
    import random
    rnd = random.Random(seed)
    def f(c):
        data = text.encode("latin-1")
        i = 0
        while i < len(data):
            n = rnd.choice([1, 1, 2, 3, 7, 64, 500])
            c.send(data[i:i + n])
            i += n
            if rnd.random() < 0.1:
                c.pause(rnd.random() * max_pause)
    return f


CONFIG = "".join(
    ["Building configuration...\r\n\r\nCurrent configuration : 4242 bytes\r\n!\r\n"] +
    ["interface GigabitEthernet0/%d\r\n description link %d to core-%d\r\n ip address 10.%d.0.1 255.255.255.0\r\n!\r\n" % (i, i, i, i) for i in range(60)] +
    ["line vty 0 4\r\n transport input telnet\r\nend\r\n"])


@scenario("random-chunks")
def _():
    out = []
    for seed in range(6):
        for l in output_case("random-chunks-%d" % seed,
                             {"show run": [chunked(CONFIG, seed)], "show version": [chunked("".join(VERSION), seed + 100)]},
                             "show run\nshow version\nshow run\nexit\n", modes=("strict",),
                             split=None):
            out.append(l.split("\n    typed")[0])
    return out
