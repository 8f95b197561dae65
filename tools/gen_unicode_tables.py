#!/usr/bin/env python3
"""Generates resources/unicode_tables.cpp: one 256-entry Unicode table per single-byte
set of tools/charsets.py (resources of type 108h numbered by CharSetId, 512 bytes,
little-endian), plus the 256-byte identity resources 8..13.

Sources, all on this machine:
  - Python's codecs (cp437 ... cp869, cp737, cp866, cp862, cp1250 ... cp1256,
    iso8859_1 ... iso8859_9, tis_620) and unicodedata (JIS X 0201 katakana and the
    half-width Hangul jamo, through their <narrow> decompositions);
  - glibc's charmaps in /usr/share/i18n/charmaps (DEC-MCS, HP-ROMAN8, HP-TURKISH8,
    KOI-8, GREEK7, JUS_I.B1.002).

Conventions applied to every family:
  - ISO 8859 and Windows sets: 00h..1Fh unmapped, 80h..9Fh of the ISO sets unmapped,
    the undefined positions unmapped; the Windows sets as they were before the euro
    sign (80h of 1250, 1252..1255 and 88h of 1251 unmapped, and 8Eh, 9Eh of 1252).
  - IBM PC code pages: 00h = space, 01h..1Fh the PC display symbols, 7Fh = U+2302,
    FFh = space.
  - Terminal sets: 00h..1Fh and 80h..9Fh unmapped, a position the terminal reserves
    holds U+E93B; in the DEC sets A0h and FFh are spaces.
Each set's own exceptions are listed in TABLES below.

Where each set without a published mapping comes from (our own completion, following
the layout and telling positions the sets are known by):
  7   line drawing: ASCII; A0h..C0h the single, double and heavy box pieces of the PC
      repertoire; C1h..CFh blocks and shades; D0h..DEh the bracket and brace pieces
      U+239B..U+23A9; DFh U+23AA; E0h..FEh repeat C0h..DEh.
  30  Windows 1256 as Python gives it, without the letters added in the later
      revision (98h, 9Ah, 9Fh, AAh, C0h, FFh) and without the euro; 80h = U+060C and
      the Arabic-Indic digits U+0660..U+0669 at 81h, 83h, 88h..8Ah, 8Ch..90h.
  39  864 from Python, with its own 01h..1Fh, and in C5h..F7h the joining forms the
      display drew at 25 positions: the medial form for the 18 letters whose initial
      form the published mapping gives and whose medial form it lacks, and the final
      form for the seven isolated letters teh marbuta, zain, dad, meem, waw, noon, heh.
  42  set 26 (Windows Latin 1 before the euro) with the spacing diacritics in 04h..0Ch.
  43  ASCII with the Korean currency and overline; the Hangul jamo in C0h..FCh in the
      order of the half-width jamo U+FFA0..U+FFDC (unicodedata), by their compatibility
      letters; the gaps of that block unmapped; the terminal graphics in 01h..1Fh.
  44  ASCII with yen and overline; A1h..DFh the JIS X 0201 katakana by their
      full-width forms (unicodedata), the sound marks as the spacing U+309B, U+309C,
      A5h unmapped; the terminal graphics in 01h..1Fh.
  45  ASCII and the terminal graphics in 01h..1Fh, with the three symbols given.
  46  code page 850 in 80h..FDh without its box-drawing pieces (U+2500..U+257F), with
      the typographic quotes and no-break space given.
  48  DEC Special Graphics (5Fh..7Eh of that set) at 00h..1Fh, DEC Technical in
      20h..7Eh; the Technical pieces that Unicode lacks are unmapped.
  49  box drawing U+2500..U+255C in 20h..7Ch, the PC display symbols and U+2302 in
      80h..9Fh, DEC Technical in A0h..FEh.
  50  control pictures U+2400..U+241F in 20h..3Fh, private-use glyphs U+E900..U+E921
      in 40h..61h.
  63  DEC Greek: A0h..BFh as DEC Multinational, the Greek capitals and small letters
      at the ISO 8859-7 positions C1h..D9h and E1h..F9h, the accented positions
      reserved.
  64  the 7-bit Greek set of glibc's GREEK7, its 3Ch..7Dh held in BCh..FDh.
  66  the 7-bit Yugoslav set of glibc's JUS_I.B1.002, its 20h..7Eh held in A0h..FEh.
  74  DEC Hebrew 7-bit (ASCII with the Hebrew letters at 60h..7Ah) held in A0h..FFh.
  75  as 74, the digits and Latin capitals shown as spaces.
  76  DEC Hebrew supplemental: A0h..BFh DEC Multinational, C0h..DFh reserved, the
      letters U+05D0..U+05EA at E0h..FAh, FBh..FEh reserved.
  81  KOI-7 Russian (glibc's KOI-8 C0h..FEh, which equal KOI-7 40h..7Eh) in C0h..FEh,
      A0h..BFh reserved.
  82  code page 437 with the ten letters of code page 220.
  85..89  TIS-620 (Python's tis_620) in A1h..FBh; set 85 plain, 86 with box pieces in
      80h..9Fh and FBh unmapped, 87 with the presentation forms U+F880..U+F89F in
      80h..9Fh and U+2592 at FFh, 88 with box corners at DBh..DEh and lines and U+2592
      at FBh..FEh, 89 with the presentation forms in 80h..9Fh.
"""

import gzip
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import charsets  # noqa: E402

NONE = 0xFFFF
RESERVED = 0xE93B
CHARMAPS = "/usr/share/i18n/charmaps"

PC_SYMBOLS = [0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
              0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6,
              0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2,
              0x25BC]

# Graphic symbols of the Korean, Japanese and ASCII terminal sets, 01h..1Fh.
TERMINAL_GRAPHICS = [0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C,
                     0x2500, 0x2502, 0x2190, 0x2191, 0x2192, 0x2193, 0x2588, 0x2584, 0x2580,
                     0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x25A0, 0x25A1, 0x25B2, 0x25BC,
                     0x25C6, 0x25C7, 0x25CB, 0x25CF]

# DEC Special Graphics 5Fh..7Eh.
DEC_SPECIAL = [0x0020, 0x2666, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424,
               0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC,
               0x23BD, 0x251C, 0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260,
               0x00A3, 0x25AA]

# DEC Technical 20h..7Eh (NONE: a piece Unicode lacks; RESERVED: reserved by the set).
DEC_TECHNICAL = [
    0x0020, 0x23B7, 0x250C, 0x2500, 0x2320, 0x2321, 0x2502, 0x23A1,  # 20
    0x23A3, 0x23A4, 0x23A6, 0x239B, 0x239D, 0x239E, 0x23A0, 0x23A8,  # 28
    0x23AC, 0x23B2, 0x23B3, NONE, NONE, NONE, NONE, RESERVED,  # 30
    RESERVED, RESERVED, RESERVED, RESERVED, 0x2264, 0x2260, 0x2265, 0x222B,  # 38
    0x2234, 0x221D, 0x221E, 0x00F7, 0x0394, 0x2207, 0x03A6, 0x0393,  # 40
    0x223C, 0x2243, 0x0398, 0x00D7, 0x039B, 0x21D4, 0x21D2, 0x2261,  # 48
    0x03A0, 0x03A8, RESERVED, 0x03A3, RESERVED, RESERVED, 0x221A, 0x03A9,  # 50
    0x039E, 0x03A5, 0x2282, 0x2283, 0x2229, 0x222A, 0x2227, 0x2228,  # 58
    0x00AC, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  # 60
    0x03B7, 0x03B9, 0x03B8, 0x03BA, 0x03BB, RESERVED, 0x03BD, 0x2202,  # 68
    0x03C0, 0x03C8, 0x03C1, 0x03C3, 0x03C4, RESERVED, 0x0192, 0x03C9,  # 70
    0x03BE, 0x03C5, 0x03B6, 0x2190, 0x2191, 0x2192, 0x2193,  # 78
]

BOX_LIGHT_DOUBLE = [0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C,
                    0x2534, 0x253C, 0x2550, 0x2551, 0x2554, 0x2557, 0x255A, 0x255D, 0x2560,
                    0x2563, 0x2566, 0x2569, 0x256C]
BOX_HEAVY = [0x2501, 0x2503, 0x250F, 0x2513, 0x2517, 0x251B, 0x2523, 0x252B, 0x2533, 0x253B,
             0x254B]
BLOCKS = [0x2588, 0x2584, 0x2580, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x25A0, 0x2596,
          0x2597, 0x2598, 0x259D, 0x259A, 0x259E]


# ---- references --------------------------------------------------------------------

def codec(name):
    t = []
    for i in range(256):
        try:
            s = bytes([i]).decode(name)
            t.append(ord(s) if len(s) == 1 else NONE)
        except UnicodeDecodeError:
            t.append(NONE)
    return t


def charmap(name):
    t = [NONE] * 256
    with gzip.open(os.path.join(CHARMAPS, name + ".gz"), "rt", encoding="latin-1") as f:
        body = False
        for line in f:
            if line.startswith("CHARMAP"):
                body = True
                continue
            if line.startswith("END CHARMAP"):
                break
            parts = line.split()
            if not body or len(parts) < 2 or not parts[0].startswith("<U"):
                continue
            code = parts[1]
            if code.count("/x") != 1:
                continue
            t[int(code[2:4], 16)] = int(parts[0][2:-1], 16)
    return t


def narrow(cp):
    d = unicodedata.decomposition(chr(cp))
    return int(d.split()[1], 16) if d.startswith("<narrow>") else NONE


def ascii_low(t, last=0x7F):
    for i in range(0x20, last + 1):
        t[i] = i
    return t


def empty():
    return [NONE] * 256


def put(t, start, values):
    for k, v in enumerate(values):
        t[start + k] = v
    return t


def unmap(t, positions):
    for p in positions:
        t[p] = NONE
    return t


# ---- families ---------------------------------------------------------------------

def iso(n):
    t = codec("iso8859_%d" % n)
    return unmap(t, list(range(0x20)) + list(range(0x80, 0xA0)))


def windows(cp):
    t = unmap(codec("cp%d" % cp), range(0x20))
    pre_euro = {1250: [0x80], 1251: [0x88], 1252: [0x80, 0x8E, 0x9E], 1253: [0x80],
                1254: [0x80], 1255: [0x80], 1256: [0x80]}
    return unmap(t, pre_euro[cp])


def pc(cp, base=None):
    t = list(base) if base else codec("cp%d" % cp)
    t[0] = 0x0020
    put(t, 1, PC_SYMBOLS)
    t[0x7F] = 0x2302
    t[0xFF] = 0x0020
    return t


def dec_mcs():
    t = charmap("DEC-MCS")
    unmap(t, list(range(0x20)) + list(range(0x80, 0xA0)))
    for i in range(0xA0, 0x100):
        if t[i] == NONE:
            t[i] = RESERVED
    t[0xA0] = t[0xFF] = 0x0020
    return t


def hp(name):
    t = charmap(name)
    unmap(t, list(range(0x20)) + list(range(0x80, 0xA0)))
    for i in range(0xA1, 0xFF):
        if t[i] == NONE:
            t[i] = RESERVED
    t[0xA9], t[0xAA], t[0xAC], t[0xAF] = 0x0060, 0x005E, 0x007E, 0x00A3
    t[0xF6], t[0xFC], t[0xFF] = 0x00AD, 0x25A0, 0x0020
    return t


def terminal_ascii(graphics=True):
    t = ascii_low(empty())
    if graphics:
        put(t, 1, TERMINAL_GRAPHICS)
    return t


def thai(variant):
    tis = codec("tis_620")
    t = ascii_low(empty())
    for i in range(0xA1, 0xFC):
        t[i] = tis[i]
    presentation = list(range(0xF880, 0xF8A0))
    if variant == 86:
        put(t, 0x80, BOX_LIGHT_DOUBLE + BLOCKS[:9] + [0x25A1])
        unmap(t, [0xFB])
    elif variant == 87:
        put(t, 0x80, presentation)
        t[0xFF] = 0x2592
    elif variant == 88:
        put(t, 0xDB, [0x250C, 0x2510, 0x2514, 0x2518])
        put(t, 0xFB, [0x2500, 0x2502, 0x253C, 0x2592])
    elif variant == 89:
        put(t, 0x80, presentation)
    return t


def hebrew7():
    t = ascii_low(empty())
    for i in range(0x20, 0x7F):
        t[0x80 + i] = i
    put(t, 0xE0, range(0x05D0, 0x05EB))
    t[0xA0] = t[0xFF] = 0x0020
    return t


def build():
    T = {}
    T[5] = dec_mcs()
    T[6] = hp("HP-ROMAN8")
    t = ascii_low(empty())
    drawing = BOX_LIGHT_DOUBLE + BOX_HEAVY + BLOCKS + list(range(0x239B, 0x23AA)) + [0x23AA]
    put(t, 0xA0, drawing)
    assert len(drawing) == 64
    put(t, 0xE0, t[0xC0:0xDF])
    T[7] = t
    for n in range(1, 10):
        T[14 + n] = iso(n)
    T[20][0x30:0x3A] = range(0x0660, 0x066A)
    T[21][0xA1], T[21][0xA2], T[21][0xB4], T[21][0xB5] = 0x0371, 0x0372, 0x03F3, 0x03F4
    T[22][0xAF] = 0x203E
    for k, cp in enumerate([1250, 1251, 1252, 1253, 1254, 1255]):
        T[24 + k] = windows(cp)
    T[27][0xA1], T[27][0xB4] = 0x03F4, 0x03F3
    T[29][0xA4], T[29][0xDF] = 0x00A4, 0x2017

    t = unmap(windows(1256), [0x98, 0x9A, 0x9F, 0xAA, 0xC0, 0xFF])
    t[0x80] = 0x060C
    for k, p in enumerate([0x81, 0x83, 0x88, 0x89, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90]):
        t[p] = 0x0660 + k
    T[30] = t

    for k, cp in enumerate([437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 869]):
        T[31 + k] = pc(cp)
    unmap(T[34], [0xFD])
    unmap(T[35], [0xD5, 0xE7, 0xF2])
    unmap(T[41], list(range(0x80, 0x86)) + [0x87, 0x93, 0x94])
    T[41][0xEF], T[41][0xF7] = 0x00B4, 0x03F4
    t = T[39]
    put(t, 1, [0x263A, 0x266A, 0x266B, 0x263C, 0x2550, 0x2551, 0x256C, 0x2563, 0x2566, 0x2560,
               0x2569, 0x2557, 0x2554, 0x255A, 0x255D] + PC_SYMBOLS[15:])
    for p in range(0xC5, 0xF8):  # initial form -> medial form where the medial is absent
        v = t[p]
        if 0xFE8B <= v <= 0xFEF3 and v + 1 not in t and unicodedata.name(chr(v)).endswith("INITIAL FORM"):
            t[p] = v + 1
    for p in [0xC9, 0xD2, 0xEB, 0xEF, 0xE8, 0xF2, 0xF3]:  # isolated -> final form
        assert unicodedata.name(chr(t[p])).endswith("ISOLATED FORM"), hex(p)
        t[p] += 1

    t = list(T[26])
    put(t, 0x04, [0x02C9, 0x02D8, 0x02D9])
    t[0x08], t[0x0A], t[0x0B], t[0x0C] = 0x02DA, 0x02DD, 0x02DB, 0x02C7
    T[42] = t

    t = terminal_ascii()
    t[0x5C], t[0x7E], t[0x80] = 0x20A9, 0x00AF, 0x00A2
    put(t, 0xC0, [narrow(c) for c in range(0xFFA0, 0xFFDD)])
    T[43] = t

    t = terminal_ascii()
    t[0x5C], t[0x7E], t[0x80], t[0xA0] = 0x00A5, 0x00AF, 0x00A2, 0x00A3
    put(t, 0xA1, [narrow(c) for c in range(0xFF61, 0xFFA0)])
    t[0xA5] = NONE
    t[0xDE], t[0xDF] = 0x309B, 0x309C
    T[44] = t

    t = terminal_ascii()
    t[0x80], t[0xFD], t[0xFE] = 0x00A2, 0x00AC, 0x00A6
    T[45] = t

    cp850 = codec("cp850")
    t = ascii_low(empty(), 0x7E)
    for i in range(0x80, 0xFE):
        t[i] = NONE if 0x2500 <= cp850[i] <= 0x257F else cp850[i]
    t[0x20], t[0x27], t[0x60] = 0x00A0, 0x2019, 0x2018
    t[0x18], t[0x1F], t[0x1C] = 0x201D, 0x201C, 0x2502
    T[46] = t

    t = empty()
    put(t, 0x00, DEC_SPECIAL)
    put(t, 0x20, DEC_TECHNICAL)
    T[48] = t

    t = empty()
    put(t, 0x20, range(0x2500, 0x255D))
    put(t, 0x80, PC_SYMBOLS + [0x2302])
    put(t, 0xA0, DEC_TECHNICAL)
    T[49] = t

    t = empty()
    put(t, 0x20, range(0x2400, 0x2420))
    put(t, 0x40, range(0xE900, 0xE922))
    T[50] = t

    t = ascii_low(empty())
    put(t, 0x80, range(0xF800, 0xF880))
    T[51] = t

    t = ascii_low(empty())
    mcs = T[5]
    put(t, 0xA0, mcs[0xA0:0xC0])
    put(t, 0xC0, [RESERVED] * 0x40)
    put(t, 0xC1, range(0x0391, 0x03A2))
    put(t, 0xD3, range(0x03A3, 0x03AA))
    put(t, 0xE1, range(0x03B1, 0x03CA))
    t[0xFF] = 0x0020
    T[63] = t

    greek7 = charmap("GREEK7")
    t = ascii_low(empty())
    for i in range(0x3C, 0x7E):
        t[0x80 + i] = greek7[i] if greek7[i] != NONE else RESERVED
    T[64] = t

    T[65] = pc(737)
    T[65][0xF4], T[65][0xF5], T[65][0xF9], T[65][0xFF] = 0x2320, 0x2321, 0x00A3, 0x03C9

    jus = charmap("JUS_I.B1.002")
    t = ascii_low(empty())
    for i in range(0x20, 0x7F):
        t[0x80 + i] = jus[i]
    T[66] = t

    T[67] = pc(866)
    T[68] = pc(862)

    T[74] = hebrew7()
    t = hebrew7()
    for p in list(range(0xB0, 0xBA)) + list(range(0xC1, 0xDB)):
        t[p] = 0x0020
    T[75] = t
    t = ascii_low(empty())
    put(t, 0xA0, mcs[0xA0:0xC0])
    put(t, 0xC0, [RESERVED] * 0x3F)
    put(t, 0xE0, range(0x05D0, 0x05EB))
    t[0xFF] = 0x0020
    T[76] = t

    t = list(T[31])
    for p, v in [(0x8D, 0x0131), (0x98, 0x0130), (0x9E, 0x015E), (0x9F, 0x015F),
                 (0xA6, 0x011E), (0xA7, 0x011F)]:
        t[p] = v
    T[78] = t
    T[79] = hp("HP-TURKISH8")
    t = list(T[5])
    for p, v in [(0xAE, 0x0130), (0xBE, 0x0131), (0xD0, 0x011E), (0xDE, 0x015E),
                 (0xF0, 0x011F), (0xFE, 0x015F)]:
        t[p] = v
    T[80] = t

    koi8 = charmap("KOI-8")
    t = ascii_low(empty())
    put(t, 0xA0, [RESERVED] * 0x20)
    put(t, 0xC0, koi8[0xC0:0xFF])
    T[81] = t

    t = list(T[31])
    for p, v in zip([0x86, 0x8F, 0x91, 0x92, 0x98, 0x9B, 0x9D, 0x9F, 0xA9, 0xAA],
                    [0x00C0, 0x00C8, 0x00CD, 0x00D3, 0x00C1, 0x00D2, 0x00DA, 0x00CF, 0x0140,
                     0x013F]):
        t[p] = v
    T[82] = t
    for n in range(85, 90):
        T[n] = thai(n)
    return T


def emit(tables):
    out = ["// Generated by tools/gen_unicode_tables.py from Python's codecs and glibc's charmaps.\n"
           "// Do not edit. Resources of type 108h: the Unicode table of each single-byte set\n"
           "// (256 little-endian 16-bit values, FFFFh for a byte without a character) and\n"
           "// the 256-byte identity tables 8..13.\n",
           '#include "charsets/unicode_table.h"\n\nnamespace txf {\nnamespace {\n\n'
           "#define U(v) (v) & 0xFF, (v) >> 8\n\n"]
    for n in range(8, 14):
        out.append("const uint8_t kIdentity%d[256] = {\n" % n)
        for row in range(0, 256, 16):
            out.append("    " + " ".join("0x%02X," % (row + k) for k in range(16)) + "\n")
        out.append("};\n")
    for n, t in sorted(tables.items()):
        assert len(t) == 256 and all(0 <= v <= 0xFFFF for v in t), n
        out.append("\n// %d %s\nconst uint8_t kTable%d[512] = {\n" % (n, dict((s[0], s[2]) for s in charsets.SETS)[n], n))
        for row in range(0, 256, 8):
            out.append("    " + " ".join("U(0x%04X)," % v for v in t[row:row + 8]) + "  // %02X\n" % row)
        out.append("};\n")
    out.append("\n#undef U\n\nconst ResourceEntry kResources[] = {\n")
    entries = [(n, "kIdentity%d" % n, 256) for n in range(8, 14)]
    entries += [(n, "kTable%d" % n, 512) for n in sorted(tables)]
    for n, name, size in sorted(entries):
        out.append("    {%d, %s, %d},\n" % (n, name, size))
    out.append("};\n\n}  // namespace\n\n"
               "const ResourceEntry *UnicodeTableResources(size_t *count) {\n"
               "    *count = sizeof kResources / sizeof kResources[0];\n"
               "    return kResources;\n}\n\n}  // namespace txf\n")
    return "".join(out)


def code_page_sets():
    """The PC and Windows sets: the single-byte sets with a code page."""
    return [s[0] for s in charsets.SETS if s[1] == charsets.SB and s[0] in charsets.CODE_PAGES]


def fallback_pairs(tables):
    """Best-fit and upper-case pairs for every character of the PC and Windows sets."""
    chars = sorted({v for n in code_page_sets() for v in tables[n][0x80:]
                    if v not in (NONE, RESERVED) and v >= 0x80})
    fit, upper = [], []
    for u in chars:
        c = chr(u)
        base = unicodedata.normalize("NFD", c)[0]
        name = unicodedata.name(c, "")
        if base == c and name.startswith("BOX DRAWINGS"):
            if "VERTICAL" in name and "HORIZONTAL" not in name and "AND" not in name:
                base = "|"
            elif "HORIZONTAL" in name and "VERTICAL" not in name and "AND" not in name:
                base = "-"
            else:
                base = "+"
        if base != c:
            fit.append((u, ord(base)))
        up = c.upper()
        if len(up) == 1 and up != c:
            upper.append((u, ord(up)))
    for u in range(ord("a"), ord("z") + 1):
        upper.append((u, u - 32))
    return fit, sorted(upper)


def emit_fallbacks(tables):
    fit, upper = fallback_pairs(tables)
    out = ["// Generated by tools/gen_unicode_tables.py from Python's unicodedata. Do not edit.\n"
           "// For the ANSI/OEM conversions built from the Unicode tables: the best-fit\n"
           "// stand-in of each character of the PC and Windows sets (base letter, nearest\n"
           "// shape), and its upper case.\n",
           '#include "charsets/ansi_oem.h"\n\nnamespace txf {\n']
    for name, pairs in (("kBestFit", fit), ("kUpperCase", upper)):
        out.append("\nconst UnicodePair %s[] = {\n" % name)
        for k in range(0, len(pairs), 6):
            out.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in pairs[k:k + 6]) + "\n")
        out.append("};\nconst size_t %sCount = sizeof %s / sizeof %s[0];\n" % (name, name, name))
    out.append("\n}  // namespace txf\n")
    return "".join(out)


def main():
    tables = build()
    wanted = [s[0] for s in charsets.SETS if s[1] == charsets.SB or s[0] == 51]
    assert sorted(tables) == sorted(wanted), set(tables) ^ set(wanted)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "resources/unicode_tables.cpp"), "w") as f:
        f.write(emit(tables))
    with open(os.path.join(root, "resources/code_page_fallbacks.cpp"), "w") as f:
        f.write(emit_fallbacks(tables))
    return 0


if __name__ == "__main__":
    sys.exit(main())
