"""Scripted telnet devices on 127.0.0.1 for hostile runs of the real binary.

A Host listens on a random port and plays one scenario per connection. The
scenario writes through a Conn, which keeps what the device sent as data
(telnet commands taken out, IAC IAC as one byte) apart for the login and for
the output after it, so a run's log can be checked byte for byte."""

import json
import os
import socket
import struct
import subprocess
import tempfile
import threading
import time

IAC, DONT, DO, WONT, WILL, SB, SE, NOP = 255, 254, 253, 252, 251, 250, 240, 241
ECHO, SGA = 1, 3
HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("OSTREL", os.path.join(HERE, "..", "..", "build", "ostrel"))
LOGOUT = b"logout\r\nquit\r\nexit\r\nbye\r\nlogoff\r\n\x04"


def telnet_data(raw):
    """The data bytes of what a host sends: commands out, IAC IAC as 255, NUL out."""
    out = bytearray()
    i = 0
    while i < len(raw):
        b = raw[i]
        if b != IAC:
            if b != 0:
                out.append(b)
            i += 1
            continue
        if i + 1 >= len(raw):
            break
        c = raw[i + 1]
        if c == IAC:
            out.append(IAC)
            i += 2
        elif c in (DO, DONT, WILL, WONT):
            i += 3
        elif c == SB:
            end = raw.find(bytes([IAC, SE]), i)
            i = len(raw) if end < 0 else end + 2
        else:
            i += 2
    return bytes(out)


class Gone(Exception):
    pass


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.raw_in = bytearray()     # every byte the client sent
        self.pending = bytearray()    # client data not yet taken as a line
        self.commands = bytearray()   # telnet commands from the client
        self.output = bytearray()     # data sent after the login: belongs in the log
        self.login = bytearray()      # data sent before
        self.logged_in = False
        self.notes = []
        self.marks = []       # (line typed, output sent before it was read)

    # --- sending ---
    def send(self, data, split=None, gap=0.003):
        if isinstance(data, str):
            data = data.encode("latin-1")
        pieces = [data] if not split else [data[i:i + split] for i in range(0, len(data), split)]
        for n, piece in enumerate(pieces):
            try:
                self.sock.sendall(piece)
            except OSError:
                raise Gone()
            if split and n + 1 < len(pieces):
                time.sleep(gap)
        (self.output if self.logged_in else self.login).extend(telnet_data(data))

    def negotiate(self, echo=True, sga=True):
        cmd = b""
        if echo:
            cmd += bytes([IAC, WILL, ECHO])
        if sga:
            cmd += bytes([IAC, WILL, SGA])
        if cmd:
            self.send(cmd)

    def pause(self, seconds):
        time.sleep(seconds)

    def enter(self):
        """From here on everything sent belongs in the log."""
        self.logged_in = True

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def reset(self):
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    # --- receiving ---
    def _fill(self, timeout):
        self.sock.settimeout(timeout)
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            return False
        except OSError:
            raise Gone()
        if not chunk:
            raise Gone()
        self.raw_in.extend(chunk)
        i = 0
        while i < len(chunk):
            b = chunk[i]
            if b == IAC and i + 1 < len(chunk):
                c = chunk[i + 1]
                if c == IAC:
                    self.pending.append(IAC)
                    i += 2
                    continue
                if c in (DO, DONT, WILL, WONT) and i + 2 < len(chunk):
                    self.commands.extend(chunk[i:i + 3])
                    i += 3
                    continue
                self.commands.extend(chunk[i:i + 2])
                i += 2
                continue
            self.pending.append(b)
            i += 1
        return True

    def line(self, timeout=20):
        """The next line the client typed, without its CR LF (or CR NUL).
        Notes how much output had been sent when it was taken."""
        text = self._line(timeout)
        self.marks.append((text, len(self.output)))
        return text

    def _line(self, timeout):
        end = time.time() + timeout
        while True:
            for sep in (b"\r\n", b"\r\x00", b"\n"):
                k = self.pending.find(sep)
                if k >= 0:
                    text = bytes(self.pending[:k])
                    del self.pending[:k + len(sep)]
                    return text
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no line from the client")
            self._fill(min(left, 0.5))

    def key(self, timeout=20):
        """The next key: a line end or one byte."""
        end = time.time() + timeout
        while not self.pending:
            left = end - time.time()
            if left <= 0:
                raise TimeoutError("no key")
            self._fill(min(left, 0.5))
        if self.pending[:2] in (b"\r\x00", b"\r\n"):
            del self.pending[:2]
            return b"\r"
        b = bytes(self.pending[:1])
        del self.pending[:1]
        return b

    def drain(self, seconds=0.3):
        end = time.time() + seconds
        while time.time() < end:
            try:
                if not self._fill(max(0.01, end - time.time())):
                    break
            except Gone:
                break


class Host:
    """Serves `scenario(conn)` on each of up to `count` connections."""

    def __init__(self, scenario, count=1):
        self.scenario = scenario
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.conns = []
        self.errors = []
        self.thread = threading.Thread(target=self._serve, args=(count,), daemon=True)
        self.thread.start()

    def _serve(self, count):
        self.listener.settimeout(60)
        for _ in range(count):
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            conn = Conn(sock)
            self.conns.append(conn)
            try:
                self.scenario(conn)
            except Gone:
                conn.notes.append("client gone")
            except Exception as e:  # noqa: BLE001 - kept for the report
                self.errors.append(repr(e))
            finally:
                try:
                    conn.drain(0.2)
                    conn.close()
                except OSError:
                    pass

    def stop(self):
        self.listener.close()
        self.thread.join(30)

    @property
    def text(self):
        return "127.0.0.1:%d" % self.port


def run(host, body, options=(), limit=120, login="admin/secret"):
    """Runs the binary on a script against `host`; returns a record of the run."""
    d = tempfile.mkdtemp(prefix="hostile-")
    script = "LOGFILE=run.log\nHOST=%s\nLOGIN=%s\n%s" % (host.text, login, body)
    with open(os.path.join(d, "s.scr"), "wb") as f:
        f.write(script.encode("latin-1"))
    args = [BINARY, *options]
    if "--report" in options:
        pass
    start = time.time()
    try:
        p = subprocess.run(args + ["s.scr"], cwd=d, capture_output=True, timeout=limit)
        rc, out = p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        rc, out = "hang", e.stdout or b""
    elapsed = time.time() - start
    host.stop()
    log = b""
    if os.path.exists(os.path.join(d, "run.log")):
        log = open(os.path.join(d, "run.log"), "rb").read()
    report = []
    rp = os.path.join(d, "r.jsonl")
    if os.path.exists(rp):
        report = [json.loads(x) for x in open(rp, encoding="utf-8") if x.strip()]
    return {"rc": rc, "stdout": out, "log": log, "report": report, "elapsed": elapsed,
            "conns": host.conns, "errors": host.errors, "dir": d}


STRICT = ("--until-prompt", "--strict", "--report", "r.jsonl", "--timeout", "10")


def expected_log(conn, prompt, end_line=b"exit"):
    """What the log must hold for a session that ran to `end_line`: the line end
    and the prompt of LOGFILE and login, every output byte sent before the device
    read the session's last line, and the end of the script's line end."""
    cut = len(conn.output)
    for text, at in conn.marks:
        if text == end_line:
            cut = at
            break
    if isinstance(prompt, str):
        prompt = prompt.encode("latin-1")
    return b"\r\n\r\n" + prompt + bytes(conn.output[:cut]) + b"\n"


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n if len(a) != len(b) else -1


def compare(got, want, context=40):
    k = first_difference(got, want)
    if k < 0:
        return "log exact (%d bytes)" % len(got)
    return "log differs at %d: got %r / want %r (len %d vs %d)" % (
        k, got[max(0, k - context):k + context], want[max(0, k - context):k + context],
        len(got), len(want))
