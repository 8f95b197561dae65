#!/usr/bin/env python3
"""Reference conversions for the Unicode tests, from Python's codecs.

  pairs CODEC   every character of a double-byte code page, single bytes and pairs, in
                code order: one line of the bytes (hex), one of their UTF-8 (hex), one
                of that text encoded back with CODEC (hex)
  decode CODEC HEX   the bytes decoded with errors='replace', as UTF-8 (hex)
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


def main():
    if sys.argv[1] == "pairs":
        pairs(sys.argv[2])
    elif sys.argv[1] == "decode":
        print(bytes.fromhex(sys.argv[3]).decode(sys.argv[2], "replace").encode("utf-8").hex())


if __name__ == "__main__":
    main()
