#!/usr/bin/env python3
"""Generates the short Japanese texts of the detector's hit-rate test.

Takes one-line texts of 10 to 40 characters from Debian's Japanese manual pages
(package manpages-ja, /usr/share/man/ja): the text of each line with the roff
requests and escapes taken out, kept when it holds Japanese (kana or kanji) and has a
form in both EUC-JP and Shift-JIS (Python's euc_jp and shift_jis codecs). 600 of them,
spread evenly over all such lines of the pages in name order, are written to
tests/data/detect/ipsum.{utf8,eucjp,sjis,jis}, one text a line.

Usage: tools/gen_detect_fixture.py [MANDIR]
"""
import gzip
import os
import re
import sys

COUNT = 600


def texts(mandir):
    for section in sorted(os.listdir(mandir)):
        folder = os.path.join(mandir, section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            opener = gzip.open if name.endswith(".gz") else open
            try:
                with opener(path, "rb") as f:
                    raw = f.read().decode("utf-8")
            except (OSError, UnicodeDecodeError):
                continue
            for line in raw.splitlines():
                if line.startswith((".", "'")):
                    line = re.sub(r"^[.'][A-Za-z]+\s*", "", line)
                line = re.sub(r"\\f[BIRP]|\\f\(..|\\\(..|\\[&|^-]|\\.", "", line)
                line = line.replace('"', "").strip()
                if 10 <= len(line) <= 40 and re.search("[\u3040-\u30ff\u4e00-\u9fff]", line):
                    try:
                        line.encode("euc_jp")
                        line.encode("shift_jis")
                    except UnicodeEncodeError:
                        continue
                    yield line


def main():
    mandir = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/man/ja"
    found = list(dict.fromkeys(texts(mandir)))
    if len(found) < COUNT:
        sys.exit("only %d texts found under %s" % (len(found), mandir))
    step = len(found) / COUNT
    chosen = [found[int(i * step)] for i in range(COUNT)]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "tests", "data", "detect")
    os.makedirs(out, exist_ok=True)
    for suffix, codec in (("utf8", "utf-8"), ("eucjp", "euc_jp"), ("sjis", "shift_jis"),
                          ("jis", "iso2022_jp")):
        with open(os.path.join(out, "ipsum." + suffix), "wb") as f:
            for line in chosen:
                f.write(line.encode(codec) + b"\n")
    print("%d texts chosen from %d" % (COUNT, len(found)))


if __name__ == "__main__":
    main()
