"""Runs the hostile scenarios and prints what the binary did with each.

    python3 attack.py [NAME]...     (all when none is named; OSTREL= another binary)

Each run checks the log byte for byte against what the device sent before it
read the session's last line, and shows the exit status and the report."""

import concurrent.futures as cf
import sys

from device import Host, run, STRICT, expected_log, compare
from devices import device, cisco_login, play, CLOSE, RESET

SCENARIOS = {}


def scenario(name):
    def wrap(f):
        SCENARIOS[name] = f
        return f
    return wrap


def summary(name, opts, r, want=None, extra=""):
    c = r["conns"][0] if r["conns"] else None
    parts = ["%-28s %-6s rc=%s %.2fs" % (name, "strict" if opts else "plain", r["rc"], r["elapsed"])]
    if want is not None:
        parts.append(compare(r["log"], want))
    if r["report"]:
        s = [x for x in r["report"] if x["type"] == "session"]
        if s:
            parts.append("report: %s login=%s prompt=%r failed=%s" % (
                s[0]["result"], s[0]["login"], s[0]["prompt"], s[0]["failed_commands"]))
    if r["errors"]:
        parts.append("device errors: %s" % r["errors"])
    if extra:
        parts.append(extra)
    return "\n    ".join(parts)


def both(name, make, body, prompt="R1#", modes=("plain", "strict")):
    out = []
    for m in modes:
        opts = STRICT if m == "strict" else ()
        h = Host(make())
        r = run(h, body, opts)
        want = expected_log(r["conns"][0], prompt) if r["conns"] else None
        out.append(summary(name, opts, r, want))
    return out


if __name__ == "__main__":
    import attack
    import scenarios  # noqa: F401 - fills attack.SCENARIOS
    SCENARIOS = attack.SCENARIOS
    wanted = sys.argv[1:] or list(SCENARIOS)
    with cf.ThreadPoolExecutor(max_workers=12) as pool:
        futures = {n: pool.submit(SCENARIOS[n]) for n in wanted}
        for n in wanted:
            try:
                for line in futures[n].result():
                    print(line, flush=True)
            except Exception as e:  # noqa: BLE001
                print(n, "CRASH", repr(e))
