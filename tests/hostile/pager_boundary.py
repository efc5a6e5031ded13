"""Pager prompts that end exactly where a read into a log file ends (on the
log's 32 KiB boundaries) while the host has already sent something after
the prompt: a NUL, a telnet command, an attribute reset, the prompt again.
The prompt must be answered once, at once, and the log must hold what the
host sent.

    python3 pager_boundary.py             (OSTREL= the binary)
    OSTREL_BEFORE=BINARY python3 pager_boundary.py --compare"""

import time

from device import telnet_data
from devices import device
from read_path import run_cases, timed, login_script, typed, difference, PROMPT

HEAD = len(b"\r\n\r\n" + PROMPT + b"show run\r\n")   # the log before the output
BOUNDARY = 2 * 32768

PROMPTS = {"ios": (b" --More-- ", b"\r"), "junos": (b"---(more 45%)---", b"\r"),
           "xos": (b"Press <SPACE> to continue or <Q> to quit:", b" ")}
TRAILERS = {"IAC GA": b"\xff\xf9", "NUL": b"\x00", "IAC NOP": b"\xff\xf1",
            "attribute reset": b"\x1b[m", "prompt again": None}
MODES = {"plain": (), "until-prompt": ("--until-prompt",), "strip-pager": ("--strip-pager",)}


def page_ending_at(end, prompt):
    """Lines of 'f' that, with `prompt` after them, end `end` bytes after HEAD."""
    size = end - HEAD - len(prompt)
    lines = bytearray()
    n = 0
    while size - len(lines) > 40:
        lines += b"line %05d %s\r\n" % (n, b"f" * 20)
        n += 1
    lines += b"f" * (size - len(lines) - 2) + b"\r\n"
    return bytes(lines)


def case(kind, trailer_name, shift, mode):
    prompt, key = PROMPTS[kind]
    trailer = TRAILERS[trailer_name]
    trailer = prompt if trailer is None else trailer
    page = page_ending_at(BOUNDARY + shift, prompt)
    erase = b"\r\x1b[K"

    def show(c):
        c.send(page + prompt + trailer)
        start = time.time()
        try:
            c.notes.append(c.key(timeout=8))
        except TimeoutError:
            c.notes.append(None)
        c.notes.append(time.time() - start)
        c.send(erase + b"end\r\n")

    def make():
        return device(commands={"show run": [show]})

    def check(r):
        c = r["conn"]
        got, waited = (c.notes + [None, 0])[:2]
        if got != key or waited > 1.0:
            return "key %r after %.1f s" % (got, waited)
        if typed(r) != [b"admin", b"secret", b"show run", b"exit"]:
            return "typed %r" % typed(r)
        if mode == "strip-pager":
            return "ok"
        want = (b"\r\n\r\n" + PROMPT + b"show run\r\n" + telnet_data(page + prompt + trailer) +
                erase + b"end\r\n" + PROMPT + b"\n")
        return difference(r["logs"].get("run.log", b""), want)
    return make, login_script("show run\nexit\n"), MODES[mode], check


CASES = {}
for kind in PROMPTS:
    for t in TRAILERS:
        for m in MODES:
            # --strip-pager holds the prompt's line back: a few shifts past the boundary too.
            for shift in ((0, 1, 7, 30) if m == "strip-pager" else (0,)):
                CASES["%s then %s, %s, shift %d" % (kind, t, m, shift)] = case(kind, t, shift, m)


if __name__ == "__main__":
    timed(lambda: run_cases(CASES, limit=60))
