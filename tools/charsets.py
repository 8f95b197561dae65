#!/usr/bin/env python3
"""The one list of character sets.

Every CharSetId the library knows, with its names (iconv's spelling first where iconv
knows the set), its kind, the set whose Unicode table serves it, and its CharSetInfo
row (code page, Windows set of the same script). From this list come:

  src/charsets/charset_registry.cpp   the library's registry and CharSetInfo
  resources/unicode_tables.cpp        (through gen_unicode_tables.py) the tables

The command takes the names from the library (txfile_charset_* in txfile_ext.h).

Run: python3 tools/charsets.py   (writes the first; gen_unicode_tables.py the second)
"""

import os
import sys

# Kinds.
SB, DB, IDENT, UNI = "SingleByte", "DoubleByte", "Identity", "Unicode"

# (id, kind, name, aliases, description)
SETS = [
    (5, SB, "DEC-MCS", ["DEC", "DECMCS", "CSDECMCS"], "DEC Multinational Character Set (8 bits)"),
    (6, SB, "HP-ROMAN8", ["ROMAN8", "HPROMAN8", "R8", "CSHPROMAN8"], "HP Roman-8"),
    (7, SB, "LINE-DRAWING", ["LINEDRAW"], "terminal line-drawing set"),
    (14, IDENT, "IDENTITY", ["NONE"], "no translation"),
    (15, SB, "ISO-8859-1", ["ISO8859-1", "ISO_8859-1", "LATIN1", "L1", "ISO-IR-100", "CP819", "IBM819"], "ISO 8859-1 (Latin 1)"),
    (16, SB, "ISO-8859-2", ["ISO8859-2", "ISO_8859-2", "LATIN2", "L2", "ISO-IR-101"], "ISO 8859-2 (Latin 2)"),
    (17, SB, "ISO-8859-3", ["ISO8859-3", "ISO_8859-3", "LATIN3", "L3", "ISO-IR-109"], "ISO 8859-3 (Latin 3)"),
    (18, SB, "ISO-8859-4", ["ISO8859-4", "ISO_8859-4", "LATIN4", "L4", "ISO-IR-110"], "ISO 8859-4 (Latin 4)"),
    (19, SB, "ISO-8859-5", ["ISO8859-5", "ISO_8859-5", "CYRILLIC", "ISO-IR-144"], "ISO 8859-5 (Cyrillic)"),
    (20, SB, "ISO-8859-6", ["ISO8859-6", "ISO_8859-6", "ARABIC", "ASMO-708", "ECMA-114", "ISO-IR-127"], "ISO 8859-6 (Arabic)"),
    (21, SB, "ISO-8859-7", ["ISO8859-7", "ISO_8859-7", "GREEK", "GREEK8", "ECMA-118", "ELOT_928", "ISO-IR-126"], "ISO 8859-7 (Greek)"),
    (22, SB, "ISO-8859-8", ["ISO8859-8", "ISO_8859-8", "HEBREW", "ISO-IR-138"], "ISO 8859-8 (Hebrew)"),
    (23, SB, "ISO-8859-9", ["ISO8859-9", "ISO_8859-9", "LATIN5", "L5", "ISO-IR-148"], "ISO 8859-9 (Latin 5)"),
    (24, SB, "CP1250", ["WINDOWS-1250", "MS-EE"], "Windows Central European"),
    (25, SB, "CP1251", ["WINDOWS-1251", "MS-CYRL"], "Windows Cyrillic"),
    (26, SB, "CP1252", ["WINDOWS-1252", "MS-ANSI"], "Windows Latin 1 (ANSI)"),
    (27, SB, "CP1253", ["WINDOWS-1253", "MS-GREEK"], "Windows Greek"),
    (28, SB, "CP1254", ["WINDOWS-1254", "MS-TURK"], "Windows Turkish"),
    (29, SB, "CP1255", ["WINDOWS-1255", "MS-HEBR"], "Windows Hebrew"),
    (30, SB, "CP1256", ["WINDOWS-1256", "MS-ARAB"], "Windows Arabic (early form)"),
    (31, SB, "CP437", ["IBM437", "437", "CSPC8CODEPAGE437"], "IBM PC code page 437"),
    (32, SB, "CP850", ["IBM850", "850", "CSPC850MULTILINGUAL"], "IBM PC code page 850"),
    (33, SB, "CP852", ["IBM852", "852", "CSPCP852"], "IBM PC code page 852"),
    (34, SB, "CP855", ["IBM855", "855", "CSIBM855"], "IBM PC code page 855"),
    (35, SB, "CP857", ["IBM857", "857", "CSIBM857"], "IBM PC code page 857"),
    (36, SB, "CP860", ["IBM860", "860", "CSIBM860"], "IBM PC code page 860"),
    (37, SB, "CP861", ["IBM861", "861", "CP-IS", "CSIBM861"], "IBM PC code page 861"),
    (38, SB, "CP863", ["IBM863", "863", "CSIBM863"], "IBM PC code page 863"),
    (39, SB, "CP864", ["IBM864", "864", "CSIBM864"], "IBM PC code page 864"),
    (40, SB, "CP865", ["IBM865", "865", "CSIBM865"], "IBM PC code page 865"),
    (41, SB, "CP869", ["IBM869", "869", "CP-GR", "CSIBM869"], "IBM PC code page 869"),
    (42, SB, "CP1252-DIACRITICS", [], "Windows Latin 1 with spacing diacritics in 04h..0Ch"),
    (43, SB, "KOREAN-TERMINAL", [], "Korean terminal set (ASCII, Hangul jamo, graphics)"),
    (44, SB, "JAPANESE-TERMINAL", [], "Japanese terminal set (ASCII, katakana, graphics)"),
    (45, SB, "ASCII-TERMINAL", [], "ASCII terminal set with graphics"),
    (46, SB, "CP850-TERMINAL", [], "terminal OEM set built on code page 850"),
    (47, UNI, "UTF-16LE", ["UNICODE", "CP1200", "UCS-2LE"], "Unicode text (code page 1200)"),
    (48, SB, "DEC-SPECIAL-TECHNICAL", ["DEC-SPECIAL"], "DEC Special Graphics and DEC Technical"),
    (49, SB, "TERMINAL-GRAPHICS", [], "terminal graphics set"),
    (50, SB, "CONTROL-PICTURES", [], "control pictures"),
    (51, DB, "SHIFT_JIS", ["SJIS", "SHIFT-JIS", "MS_KANJI", "CSSHIFTJIS", "CP932", "WINDOWS-31J"], "Shift-JIS (PC code page 932)"),
    (52, DB, "JIS-X0208-1990", ["JIS90"], "host: JIS X 0208 (1990), seven-bit"),
    (53, DB, "ISO-2022-JP", ["ISO2022JP", "CSISO2022JP", "JIS", "JIS83"], "host: JIS X 0208 (1983), seven-bit"),
    (54, DB, "JIS-C6226-1978", ["JIS78", "OLD-JIS"], "host: JIS C 6226 (1978), seven-bit"),
    (55, DB, "JIS-8BIT", ["JIS8"], "host: JIS in eight-bit form"),
    (56, DB, "JIS-8BIT-1978", ["JIS8-78"], "host: JIS in eight-bit form, 1978 ordering"),
    (57, DB, "EUC-JP", ["EUCJP", "UJIS", "CSEUCPKDFMTJAPANESE"], "host: EUC (Japanese)"),
    (58, DB, "HALFWIDTH-KATAKANA", ["CP1041"], "host: half-width katakana (decoder state)"),
    (59, DB, "CP950", ["BIG5", "BIG-5", "CN-BIG5", "CSBIG5"], "PC code page 950 (Traditional Chinese)"),
    (60, DB, "CHINESE-HOST", [], "host code of the Traditional Chinese group, by table"),
    (61, DB, "CP936", ["GBK", "MS936", "WINDOWS-936"], "PC code page 936 (Simplified Chinese)"),
    (62, DB, "CP949", ["UHC", "MSCP949"], "PC code page 949 (Korean)"),
    (63, SB, "DEC-GREEK", [], "DEC Greek (8 bits)"),
    (64, SB, "GREEK-7BIT", [], "7-bit Greek national set in BCh..FDh"),
    (65, SB, "CP737", ["IBM737", "737"], "IBM PC code page 737"),
    (66, SB, "YUGOSLAV-7BIT", [], "7-bit Yugoslav national set in A0h..FFh"),
    (67, SB, "CP866", ["IBM866", "866", "CSIBM866"], "IBM PC code page 866"),
    (68, SB, "CP862", ["IBM862", "862", "CSPC862LATINHEBREW"], "IBM PC code page 862"),
    (69, DB, "JIS-X0212", [], "supplementary double-byte characters (decoder state)"),
    (73, DB, "JIS-ESC-K", [], "host: kanji code shifted by ESC K and ESC H"),
    (74, SB, "DEC-HEBREW-7BIT", [], "DEC Hebrew 7-bit in A0h..FFh"),
    (75, SB, "DEC-HEBREW-7BIT-LETTERS", [], "DEC Hebrew 7-bit, letters and punctuation only"),
    (76, SB, "DEC-HEBREW", [], "DEC Hebrew 8-bit supplemental"),
    (77, DB, "BIG5-HOST", [], "host code of the Traditional Chinese group"),
    (78, SB, "CP437-TURKISH", [], "code page 437 with Turkish letters"),
    (79, SB, "HP-TURKISH8", ["TURKISH8", "HPTURKISH8"], "HP Turkish-8"),
    (80, SB, "DEC-TURKISH", [], "DEC Multinational with Turkish letters"),
    (81, SB, "KOI7-RUSSIAN", [], "KOI-7 Russian in C0h..FEh"),
    (82, SB, "CP220", ["IBM220", "220"], "code page 220 (437 with Spanish and Catalan letters)"),
    (85, SB, "THAI-TERMINAL-1", [], "Thai terminal set 1"),
    (86, SB, "THAI-TERMINAL-2", [], "Thai terminal set 2"),
    (87, SB, "THAI-TERMINAL-3", [], "Thai terminal set 3"),
    (88, SB, "THAI-TERMINAL-4", [], "Thai terminal set 4"),
    (89, SB, "THAI-TERMINAL-5", [], "Thai terminal set 5"),
    # Extension sets, numbered from 100 up, clear of every number above.
    (100, UNI, "UTF-8", ["UTF8"], "Unicode text in UTF-8 (extension)"),
]

# Sets whose single bytes go through the table of 51 (besides 51 itself).
SERVED_BY_51 = list(range(52, 63)) + [73, 77]

# CharSetInfo: code page and Windows set of rows 0..88.
CODE_PAGES = {
    24: 1250, 25: 1251, 26: 1252, 27: 1253, 28: 1254, 29: 1255, 30: 1256,
    31: 437, 32: 850, 33: 852, 34: 855, 35: 857, 36: 860, 37: 861, 38: 863,
    39: 864, 40: 865, 41: 869, 47: 1200, 51: 932, 58: 1041, 59: 950, 61: 936,
    62: 949, 65: 737, 67: 866, 68: 862, 82: 220,
}


def _windows_sets():
    w = {}

    def put(ids, ws):
        for i in ids:
            w[i] = ws

    put(range(0, 16), 26)
    put([17, 18, 42, 45, 46, 48, 49, 50, 71], 26)
    put([16, 66], 24)
    put([19, 81], 25)
    put([20], 30)
    put([21, 63, 64], 27)
    put([22, 74, 75, 76], 29)
    put([23, 78, 79, 80], 28)
    put([43], 62)
    put([44, 52, 53, 54, 55, 56, 57, 69, 70, 72, 73], 51)
    put([60, 77, 83, 84], 59)
    put(range(85, 89), 89)
    # The rows with a code page.
    put([24], 24); put([25], 25); put([26], 26); put([27], 27); put([28], 28)
    put([29], 29); put([30], 30); put([31, 32, 36, 37, 38, 40, 47, 82], 26)
    put([33], 24); put([34, 67], 25); put([35], 28); put([39], 30)
    put([41, 65], 27); put([51, 58], 51); put([59], 59); put([61], 61)
    put([62], 62); put([68], 29)
    return w


WINDOWS_SET = _windows_sets()
INFO_ROWS = 89

# Windows font character-set number of each Windows set.
WINDOWS_CHARSET_NUMBER = {24: 238, 25: 204, 27: 161, 28: 162, 29: 177, 30: 178,
                          51: 128, 59: 136, 61: 134, 62: 129, 89: 222}


def table_id(cid, kind):
    if cid in SERVED_BY_51:
        return 51
    return cid if kind == SB or cid == 51 else 0


def check():
    ids = [s[0] for s in SETS]
    assert ids == sorted(ids) and len(set(ids)) == len(ids)
    assert all(i in WINDOWS_SET for i in range(INFO_ROWS)), [i for i in range(INFO_ROWS) if i not in WINDOWS_SET]
    names = set()
    for s in SETS:
        for n in [s[2]] + s[3]:
            assert n.upper() not in names, n
            names.add(n.upper())


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


HEADER = "// Generated by tools/charsets.py from its list of character sets. Do not edit.\n"


def registry_cpp():
    out = [HEADER, '#include "charsets/charset_registry.h"\n\nnamespace txf {\nnamespace {\n\n']
    for cid, kind, name, aliases, desc in SETS:
        out.append("const char *const kAliases%d[] = {%s};\n" % (cid, ", ".join([c_str(a) for a in aliases] + ["nullptr"])))
    out.append("\n}  // namespace\n\nconst CharSetEntry kCharSets[] = {\n")
    for cid, kind, name, aliases, desc in SETS:
        ws = WINDOWS_SET.get(cid, 0)
        out.append("    {%d, CharSetKind::%s, %d, %d, %d, %s, kAliases%d, %s},\n" % (
            cid, kind, table_id(cid, kind), CODE_PAGES.get(cid, 0), ws, c_str(name), cid, c_str(desc)))
    out.append("};\nconst size_t kCharSetCount = sizeof kCharSets / sizeof kCharSets[0];\n\n")
    out.append("const CharSetInfoRow kCharSetInfo[kCharSetInfoRows] = {\n")
    for i in range(INFO_ROWS):
        out.append("    {%d, %d},  // %d\n" % (WINDOWS_SET[i], CODE_PAGES.get(i, 0), i))
    out.append("};\n\nuint8_t WindowsCharSetNumber(CharSetId windowsSet) {\n    switch (windowsSet) {\n")
    for k, v in sorted(WINDOWS_CHARSET_NUMBER.items()):
        out.append("        case %d:\n            return %d;\n" % (k, v))
    out.append("        default:\n            return 0;\n    }\n}\n\n}  // namespace txf\n")
    return "".join(out)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def main():
    check()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    write(os.path.join(root, "src/charsets/charset_registry.cpp"), registry_cpp())
    return 0


if __name__ == "__main__":
    sys.exit(main())
