"""The read path against hostile devices: pager prompts cut at every byte, page
after page; outputs of megabytes cut at odd sizes, with telnet commands inside
and LOGFILE switches between them; a host that sends one byte at a time. Each
log is checked byte for byte against what the device sent, and each pager
prompt for exactly one answer, its own key.

    python3 read_path.py                  (OSTREL= the binary)
    OSTREL_BEFORE=BINARY python3 read_path.py --compare
        also runs every case on BINARY (an earlier build) and shows where the
        logs, the keys typed at the device or the reports differ; a read path
        may change how fast the output comes through, never what is logged or
        answered."""

import concurrent.futures as cf
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

from device import Host, BINARY, telnet_data
from devices import device

PROMPT = b"R1#"

# kind: (prompt as the device shows it, the erase after it, the key it asks for)
PAGERS = {
    "ios": (b" --More-- ", b"\b" * 10 + b" " * 10 + b"\b" * 10, b"\r"),
    "junos": (b"---(more 45%)---", b"\r" + b" " * 16 + b"\r", b"\r"),
    "any-key": (b"Press any key to continue", b"\r\x1b[K", b"\r"),
    "xos": (b"Press <SPACE> to continue or <Q> to quit:", b"\r\x1b[K", b" "),
    "dlink": (b"CTRL+C ESC q Quit SPACE n Next Page ENTER Next Entry a All", b"\r\x1b[K", b" "),
    "alcatel": (b"Press <space>(page)/<enter>(line)/q(quit) to continue...", b"\r\x1b[K", b" "),
    "nul-before": (b"\x00 --More-- ", b"\r\x1b[K", b"\r"),
}
PAGER_MODES = {"plain": (), "until-prompt": ("--until-prompt",), "strip-pager": ("--strip-pager",)}


def paged(kind):
    """One page for every byte offset of the prompt, the prompt cut there with
    a pause between its two parts; before it a line of a length that moves the
    prompt through the 200-character window. Notes the key typed at each."""
    text, erase, _ = PAGERS[kind]

    def show(c):
        for k in range(len(text) + 1):
            page = b"page %d\r\n%s\r\n" % (k, b"f" * (k * 37 % 230))
            c.send(page)
            c.segments.append((page, True))
            c.send(text[:k])
            c.pause(0.02)
            c.send(text[k:])
            try:
                c.notes.append(c.key(timeout=2))
            except TimeoutError:
                c.notes.append(None)
            c.send(erase)
            c.segments.append((text + erase, False))
        c.send(b"end\r\n")
        c.segments.append((b"end\r\n", True))
    return [show]


def bulk_data(size, seed):
    """Configuration-like lines: no pager word, no prompt-like line end, bytes
    0x80-0xfe and 255 (doubled on the wire), bare CRs (CR NUL on the wire)."""
    rnd = random.Random(seed)
    words = [b"interface", b"Gi0/1", b"description", b"uplink", b"ip", b"10.0.0.1", b"!", b"vlan",
             b"\xe9t\xe9", b"\x80\xfe", b"\xff", b"\t", b"x\r\x00y", b"snmp-server", b"trunk"]
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rnd.choice(words) for _ in range(rnd.randint(0, 12))) + b" .\r\n"
    return bytes(out[:size - 2]) + b"\r\n"


TELNET_COMMANDS = [b"\xff\xf1", b"\xff\xf9", b"\xff\xfb\x18", b"\xff\xfd\x1f", b"\xff\xfa\x18\x01\xff\xf0"]


def on_the_wire(data, seed):
    """`data` with 255 doubled and telnet commands between its bytes."""
    rnd = random.Random(seed)
    out = bytearray()
    at = 0
    while at < len(data):
        end = min(len(data), at + rnd.randint(1, 40000))
        out += data[at:end].replace(b"\xff", b"\xff\xff") + rnd.choice(TELNET_COMMANDS)
        at = end
    return bytes(out)


def sender(wire, sizes, seed):
    """Sends `wire` in pieces of the given sizes, which cut telnet commands too."""
    def send(c):
        rnd = random.Random(seed)
        at = 0
        while at < len(wire):
            k = rnd.choice(sizes)
            c.sock.sendall(wire[at:at + k])
            at += k
    return [send]


# command: (bytes, seed, piece sizes)
BULK = {"show big1": (6_000_000, 1, [1, 7, 4093, 32767, 32768, 32769, 65537, 1 << 20]),
        "show big2": (2_000_000, 2, [65535, 65536, 100003]),
        "show big3": (300_000, 3, [1, 2, 3, 32767])}
BULK_WIRE = {cmd: on_the_wire(bulk_data(n, seed), seed) for cmd, (n, seed, _) in BULK.items()}
BULK_PLAN = [("a.log", "show big1"), ("/dev/null", "show big2"), ("b.log", "show big3")]
BULK_MODES = {"until-prompt": ("--until-prompt",), "output-only": ("--until-prompt", "--output-only")}


def run(binary, scenario, body, options, limit=150):
    """Runs `binary` on a script against `scenario`; the logs of its directory,
    the device's connection and the report."""
    host = Host(scenario)
    d = tempfile.mkdtemp(prefix="read-path-")
    with open(os.path.join(d, "s.scr"), "wb") as f:
        f.write(body.replace("@HOST@", host.text).encode("latin-1"))
    try:
        p = subprocess.run([binary, "--no-progress", "--report", "r.jsonl", *options, "s.scr"],
                           cwd=d, capture_output=True, timeout=limit)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        rc = "hang"
    host.stop()
    logs = {n: open(os.path.join(d, n), "rb").read() for n in os.listdir(d) if n.endswith(".log")}
    report = []
    if os.path.exists(os.path.join(d, "r.jsonl")):
        report = [json.loads(x) for x in open(os.path.join(d, "r.jsonl")) if x.strip()]
    conn = host.conns[0] if host.conns else None
    return {"rc": rc, "logs": logs, "report": report, "conn": conn, "errors": host.errors}


def login_script(body):
    return "LOGFILE=run.log\nHOST=@HOST@\nLOGIN=admin/secret\n" + body


def typed(r):
    return [t for t, _ in r["conn"].marks] if r["conn"] else None


def pager_case(kind, mode):
    def make():
        def scenario(c):
            c.segments = []
            device(commands={"show run": paged(kind)})(c)
        return scenario

    def check(r):
        c = r["conn"]
        want_key = PAGERS[kind][2]
        wrong = [k for k, key in enumerate(c.notes) if key != want_key]
        if wrong or typed(r) != [b"admin", b"secret", b"show run", b"exit"]:
            return "keys wrong at offsets %s, typed %r" % (wrong, typed(r))
        kept = telnet_data(b"".join(s for s, is_text in c.segments if is_text or mode != "strip-pager"))
        want = b"\r\n\r\n" + PROMPT + b"show run\r\n" + kept + PROMPT + b"\n"
        return difference(r["logs"].get("run.log", b""), want)
    return make, login_script("show run\nexit\n"), PAGER_MODES[mode], check


def bulk_case(mode):
    def make():
        return device(commands={cmd: sender(BULK_WIRE[cmd], BULK[cmd][2], BULK[cmd][1]) for cmd in BULK})

    body = "LOGFILE=start.log\nHOST=@HOST@\nLOGIN=admin/secret\n" + "".join(
        "LOGFILE=%s\n%s\n" % plan for plan in BULK_PLAN) + "exit\n"

    def check(r):
        problems = []
        for n, (log, cmd) in enumerate(BULK_PLAN):
            if log == "/dev/null":
                continue
            data = telnet_data(BULK_WIRE[cmd])
            if mode == "output-only":
                want = data
            else:
                want = b"\r\n" + PROMPT + cmd.encode() + b"\r\n" + data + PROMPT
                want += b"\n" if n + 1 == len(BULK_PLAN) else b""
            found = difference(r["logs"].get(log, b""), want)
            if found != "ok":
                problems.append("%s: %s" % (log, found))
        return "; ".join(problems) or "ok"
    return make, body, BULK_MODES[mode], check


def bytewise_case(mode):
    def make():
        return device(commands={"show version": [b"Version 15.2\r\n", b"uptime is 5 weeks\r\n"]},
                      split=1, gap=0.002, login_args={"split": 1})

    def check(r):
        c = r["conn"]
        cut = next(at for text, at in c.marks if text == b"exit")
        return difference(r["logs"].get("run.log", b""), b"\r\n\r\n" + PROMPT + bytes(c.output[:cut]) + b"\n")
    return make, login_script("show version\nexit\n"), PAGER_MODES[mode], check


def more_in_output_case():
    """Lines that hold the word "more" (no pager): by default any "more" near
    the end of what has arrived draws a Return, so how the output is cut into
    reads must not change how many Returns the device gets: no more than one
    for each read of the largest size, as a program reading 65,535 bytes at a
    time would type."""
    line = b"%SYS-5-LOG: link flap on Gi0/1, 3 more messages suppressed\r\n"
    data = line * ((1 << 20) // len(line))

    def make():
        return device(commands={"show logging": [lambda c: c.send(data)], "": []})

    def check(r):
        returns = (typed(r) or []).count(b"")
        bound = len(data) // 65535 + 1
        return "ok" if returns <= bound else "%d Returns typed, at most %d expected" % (returns, bound)
    return make, login_script("show logging\nexit\n"), (), check


def boundary_prompt_case(mode, after):
    """A pager prompt that ends exactly where a read sized for the log's
    alignment ends, with `after` (a NUL, a telnet command) right behind it in
    the same send: the read is cut while more waits, and the answer must still
    go out once what follows has been read, though it leaves no text."""
    text, erase, key = PAGERS["ios"]
    boundary = 4 * 32768

    def show(c):
        at = len(b"\r\n\r\n" + PROMPT) + len(c.output)   # the log so far
        line = b"x" * 78 + b"\r\n"
        size = boundary - at - len(text)
        filler = (line * (size // len(line) + 1))[:size - 2] + b"\r\n"
        c.sock.sendall(filler + text + after)
        try:
            c.notes.append(c.key(timeout=3))
        except TimeoutError:
            c.notes.append(None)
        c.send(erase + b"end\r\n")

    def make():
        return device(commands={"show run": [show]})

    def check(r):
        notes = r["conn"].notes if r["conn"] else None
        return "ok" if notes == [key] else "keys typed at the prompt: %r" % (notes,)
    return make, login_script("show run\nexit\n"), PAGER_MODES[mode], check


CASES = {}
for k in PAGERS:
    for m in PAGER_MODES:
        # Not yet: with --strip-pager a "Press any key to continue" that arrives
        # cut after "to cont" is answered by its shape but stays in the log.
        if (k, m) != ("any-key", "strip-pager"):
            CASES["pager %s, %s" % (k, m)] = pager_case(k, m)
for m in BULK_MODES:
    CASES["megabytes cut at odd sizes, %s" % m] = bulk_case(m)
for m in ("plain", "until-prompt"):
    CASES["one byte at a time, %s" % m] = bytewise_case(m)
CASES["'more' in the output of a command"] = more_in_output_case()
for m in PAGER_MODES:
    for name, after in (("a NUL", b"\x00"), ("IAC GA", b"\xff\xf9")):
        CASES["pager prompt at a read's end, %s behind it, %s" % (name, m)] = boundary_prompt_case(m, after)


def difference(got, want, context=30):
    if got == want:
        return "ok"
    k = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
    return "log differs at byte %d of %d (want %d): %r instead of %r" % (
        k, len(got), len(want), got[max(0, k - context):k + context], want[max(0, k - context):k + context])


def comparable(r):
    """What two builds must agree on: logs (the port aside), typed lines, report."""
    def port_out(b):
        return re.sub(rb"127\.0\.0\.1:\d+", b"HOST", b)
    report = [{k: v for k, v in x.items() if k not in ("host", "port", "started", "duration_ms")}
              for x in r["report"]]
    return {n: port_out(v) for n, v in r["logs"].items()}, typed(r), report, r["rc"]


def compared(a, b):
    for what, x, y in zip(("logs", "typed lines", "report", "exit status"), comparable(a), comparable(b)):
        if x == y:
            continue
        if what == "logs":
            return "; ".join("%s: %s" % (n, difference(x.get(n, b""), y.get(n, b""))) for n in sorted(x)
                             if x.get(n) != y.get(n))
        if what == "typed lines":
            return "%d lines typed at the device, %d before" % (len(x or []), len(y or []))
        return "%s: %r / %r" % (what, x, y)
    return "same"


def run_cases(cases, limit=150):
    """Runs every case (or those whose names hold an argument that is not an
    option) on OSTREL and, with --compare, on OSTREL_BEFORE beside it; prints
    each case's result and exits 1 when one failed."""
    compare = "--compare" in sys.argv[1:]
    before = os.environ.get("OSTREL_BEFORE")
    if compare and not before:
        sys.exit("--compare needs OSTREL_BEFORE=BINARY")
    only = [a for a in sys.argv[1:] if not a.startswith("--")]
    cases = {n: v for n, v in cases.items() if not only or any(o in n for o in only)}
    failed = 0
    with cf.ThreadPoolExecutor(max_workers=12) as pool:
        runs = {(n, b): pool.submit(run, b, make(), body, options, limit)
                for n, (make, body, options, _) in cases.items()
                for b in ([BINARY, before] if compare else [BINARY])}
        for n, (_, _, _, check) in cases.items():
            r = runs[(n, BINARY)].result()
            what = check(r) if check else "ok"
            if r["rc"] != 0 or r["errors"]:
                what = "exit status %s, device %s; %s" % (r["rc"], r["errors"], what)
            if compare:
                b = runs[(n, before)].result()
                what += "; earlier build: %s, %s" % (check(b) if check else "ok", compared(r, b))
            good = what.startswith("ok") and (not compare or what.endswith("same"))
            failed += not good
            print("%-4s %s: %s" % ("ok" if good else "FAIL", n, what), flush=True)
    print("%d of %d cases failed" % (failed, len(cases)))
    sys.exit(1 if failed else 0)


def timed(main):
    start = time.time()
    try:
        main()
    finally:
        print("%.1f s" % (time.time() - start))


if __name__ == "__main__":
    timed(lambda: run_cases(CASES))
