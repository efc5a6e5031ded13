"""Device behaviours built from small parts: a login dialogue, an echo, and a
table of commands whose answers are lists of actions (text, pauses, closes)."""

from device import Gone

CLOSE, RESET = "CLOSE", "RESET"


def play(c, actions, split=None, gap=0.003):
    for a in actions:
        if isinstance(a, (int, float)):
            c.pause(a)
        elif a == CLOSE:
            c.close()
            raise Gone()
        elif a == RESET:
            c.reset()
            raise Gone()
        elif callable(a):
            a(c)
        else:
            c.send(a, split=split, gap=gap)


def cisco_login(c, banner="\r\nUser Access Verification\r\n\r\n", user="Username: ",
                password="Password: ", reply="\r\n", split=None):
    c.negotiate()
    play(c, [banner, user], split)
    u = c.line()
    play(c, [u + b"\r\n", password], split)
    c.line()
    play(c, [reply], split)


def device(prompt="R1#", login=cisco_login, commands=None, echo="plain", split=None,
           gap=0.003, end=(b"exit", b"logout", b"quit"), login_args=None):
    """A scenario: logs in, then answers each typed line from `commands`."""
    commands = commands or {}

    def scenario(c):
        login(c, **(login_args or {}))
        play(c, [prompt], split, gap)
        c.enter()
        while True:
            cmd = c.line()
            if echo == "plain":
                play(c, [cmd + b"\r\n"], split, gap)
            elif callable(echo):
                echo(c, cmd)
            if cmd in end:
                c.drain(0.2)
                c.close()
                return
            answer = commands.get(cmd.decode("latin-1"))
            if answer is None:
                answer = ["% Invalid input detected at '^' marker.\r\n\r\n"]
            play(c, answer, split, gap)
            play(c, [prompt], split, gap)

    return scenario
