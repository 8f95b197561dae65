#!/usr/bin/env python3
"""Reference conversions for the Unicode tests, from Python's codecs.

  pairs CODEC   every character of a double-byte code page, single bytes and pairs, in
                code order: one line of the bytes (hex), one of their UTF-8 (hex), one
                of that text encoded back with CODEC (hex)
  decode CODEC HEX   the bytes decoded with errors='replace', as UTF-8 (hex)
  jis               every character of JIS X 0208 and JIS X 0201 katakana in Shift-JIS
                    order: one line of its Shift-JIS (hex), one of its EUC-JP (hex)
"""
import sys


def pairs(codec):
    raw, text = bytearray(), []
    for b in range(256):
        try:
            s = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            s = None
        if s is not None and len(s) == 1:
            raw.append(b)
            text.append(s)
            continue
        for t in range(256):
            try:
                s = bytes([b, t]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                raw += bytes([b, t])
                text.append(s)
    joined = "".join(text)
    print(raw.hex())
    print(joined.encode("utf-8").hex())
    print(joined.encode(codec).hex())


def jis():
    sjis, euc = bytearray(), bytearray()
    for b in range(0x80, 0x100):
        for t in [None] + list(range(0x40, 0x100)):
            raw = bytes([b]) if t is None else bytes([b, t])
            try:
                s = raw.decode("shift_jis")
                e = s.encode("euc_jp")
            except UnicodeError:
                continue
            if len(s) == 1 and len(e) == 2:
                sjis += raw
                euc += e
            if t is None and len(s) == 1:
                break
    print(sjis.hex())
    print(euc.hex())


def main():
    if sys.argv[1] == "pairs":
        pairs(sys.argv[2])
    elif sys.argv[1] == "jis":
        jis()
    elif sys.argv[1] == "decode":
        print(bytes.fromhex(sys.argv[3]).decode(sys.argv[2], "replace").encode("utf-8").hex())


if __name__ == "__main__":
    main()
