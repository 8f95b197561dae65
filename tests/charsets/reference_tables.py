#!/usr/bin/env python3
"""Reference byte-to-Unicode tables for the table tests, straight from the machine's
references. Each argument names one source; one line of 256 hex values (FFFF for a byte
without a single character) is printed per argument, in order:

  codec:NAME     Python's codec NAME, one byte at a time
  charmap:NAME   glibc's charmap /usr/share/i18n/charmaps/NAME.gz
  iconv:NAME     iconv -f NAME -t UTF-16LE, one byte at a time
  narrow:HEX     the <narrow> decomposition of U+HEX+i (unicodedata)
  convert:A:B    byte i of Python's codec A as a byte of codec B (FFFF: B lacks it)
"""
import gzip
import subprocess
import sys
import unicodedata


def codec(name):
    out = []
    for i in range(256):
        try:
            s = bytes([i]).decode(name)
        except UnicodeDecodeError:
            s = ""
        out.append(ord(s) if len(s) == 1 else 0xFFFF)
    return out


def charmap(name):
    out = [0xFFFF] * 256
    with gzip.open("/usr/share/i18n/charmaps/%s.gz" % name, "rt", encoding="latin-1") as f:
        for line in f:
            p = line.split()
            if len(p) >= 2 and p[0].startswith("<U") and p[1].startswith("/x") and len(p[1]) == 4:
                out[int(p[1][2:], 16)] = int(p[0][2:-1], 16)
    return out


def iconv(name):
    out = []
    for i in range(256):
        r = subprocess.run(["iconv", "-f", name, "-t", "UTF-16LE"], input=bytes([i]),
                           capture_output=True)
        ok = r.returncode == 0 and len(r.stdout) == 2
        out.append(int.from_bytes(r.stdout, "little") if ok else 0xFFFF)
    return out


def narrow(start):
    out = []
    for i in range(256):
        d = unicodedata.decomposition(chr(start + i)) if start + i < 0x110000 else ""
        out.append(int(d.split()[1], 16) if d.startswith("<narrow>") else 0xFFFF)
    return out


def convert(spec):
    src, dst = spec.split(":")
    out = []
    for i in range(256):
        try:
            e = bytes([i]).decode(src).encode(dst)
        except (UnicodeDecodeError, UnicodeEncodeError):
            e = b""
        out.append(e[0] if len(e) == 1 else 0xFFFF)
    return out


def main():
    kinds = {"codec": codec, "charmap": charmap, "iconv": iconv,
             "narrow": lambda h: narrow(int(h, 16)), "convert": convert}
    for arg in sys.argv[1:]:
        kind, _, name = arg.partition(":")
        print(" ".join("%04X" % v for v in kinds[kind](name)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
