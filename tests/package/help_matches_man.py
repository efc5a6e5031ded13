#!/usr/bin/env python3
"""Each command's --help names exactly the options its man page describes.

    help_matches_man.py COMMAND PAGE [COMMAND PAGE]...

PAGE is the roff source, plain or gzipped. An option of --help is a help line
that begins with a dash ("  -j, --jobs N   ..."); an option of the page is
named in the tag line of a .TP entry in its OPTIONS section. Exit status 1
names every option found on one side only.
"""
import gzip
import re
import subprocess
import sys

OPTION = re.compile(r'(?:^|[\s"(,])(--?[A-Za-z][A-Za-z0-9-]*)')


def help_options(command):
    text = subprocess.run([command, "--help"], capture_output=True, text=True, check=True,
                          timeout=30).stdout
    options = set()
    for line in text.splitlines():
        if not re.match(r"\s+-", line):
            continue
        # Items apart by commas ("-j, --jobs N", "-j N, --limit S, --bar"),
        # each a name and perhaps a value; prose is none.
        synopsis = re.split(r"\s{2,}", line.strip())[0]
        for item in synopsis.split(","):
            named = re.fullmatch(r"(-[^\s=]+)(?:[\s=]\S+)?", item.strip())
            if named:
                options.add(named.group(1))
    return options


def page_options(page):
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt") as source:
        lines = source.read().splitlines()
    options = set()
    in_options = False
    tag_next = False
    for line in lines:
        if line.startswith(".SH"):
            in_options = line.split(None, 1)[1:] == ["OPTIONS"]
            continue
        if not in_options:
            continue
        if line.startswith(".TP"):
            tag_next = True
            continue
        if tag_next:
            tag_next = False
            plain = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-")
            plain = re.sub(r"^\.[A-Z]+\s*", "", plain)
            options.update(OPTION.findall(plain))
    return options


def main(arguments):
    if len(arguments) < 2 or len(arguments) % 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    failures = 0
    for command, page in zip(arguments[::2], arguments[1::2]):
        in_help, in_page = help_options(command), page_options(page)
        if not in_help:
            print(f"FAIL: {command} --help names no option")
            failures += 1
        for option in sorted(in_help - in_page):
            print(f"FAIL: {command} --help names {option}, {page} does not")
            failures += 1
        for option in sorted(in_page - in_help):
            print(f"FAIL: {page} names {option}, {command} --help does not")
            failures += 1
        if in_help == in_page:
            print(f"{command}: {len(in_help)} options, as in {page}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
