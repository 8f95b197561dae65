// UTF-8 and UTF-16LE on a translating file: every single-byte set and the PC double-byte
// code pages against Python's codecs, malformed input cut at every offset, the byte-order
// mark, strict failures with their offsets, the fallback count, and the block paths
// against the byte path.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "charsets/unicode_table.h"
#include "references.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8, kUtf16 = 47, kCp1252 = 26, kCp437 = 31,
                   kLatin1 = 15, kSjis = 51, kEuc = 57, kJis = 53;

std::string Hex(const std::string &s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::string Unhex(const std::string &h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Lines printed by unicode_reference.py.
std::vector<std::string> Reference(const std::string &args) {
    std::string cmd = std::string("python3 ") + TXFILE_SOURCE_DIR +
                      "/tests/charsets/unicode_reference.py " + args;
    std::vector<std::string> lines;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string line;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(p);
    return lines;
}

struct Outcome {
    bool ok;
    std::string bytes;
    txfile_xlat_report report;
};

class UnicodeXlat : public txftest::TempDrive {
  protected:
    // Writes `in` through the translation, in calls cut at `cuts` (sizes, repeated), and
    // gives the file's bytes.
    Outcome Write(const std::string &in, uint16_t from, uint16_t to, uint16_t options = 0,
                  size_t chunk = 4096, uint16_t flags = XF_ENABLE, uint16_t variant = 0) {
        std::string name = "C:\\OUT.TXT";
        uint16_t h = TXFILECREATE(name.data(), 1);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, from, to, flags, variant), 0);
        EXPECT_EQ(txfile_set_xlat_options(h, options), 0);
        Outcome o{true, {}, {}};
        for (size_t at = 0; at < in.size() && o.ok; at += chunk) {
            size_t n = std::min(chunk, in.size() - at);
            uint16_t done = 0;
            o.ok = TXFILEWRITE(h, const_cast<char *>(in.data() + at), static_cast<uint16_t>(n),
                               &done) == 1;
        }
        txfile_get_xlat_report(h, &o.report);
        if (TXFILECLOSE(h) != 1) o.ok = false;
        o.bytes = readHostFile("OUT.TXT");
        return o;
    }
    // Reads the host file made of `raw` through the translation, `chunk` bytes a call.
    Outcome Read(const std::string &raw, uint16_t from, uint16_t to, uint16_t options = 0,
                 uint16_t chunk = 4096, uint16_t flags = XF_ENABLE, uint16_t variant = 0) {
        writeHostFile("IN.TXT", raw);
        std::string name = "C:\\IN.TXT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, from, to, flags, variant), 0);
        EXPECT_EQ(txfile_set_xlat_options(h, options), 0);
        Outcome o{true, {}, {}};
        std::string buf(chunk, '\0');
        for (;;) {
            uint16_t got = 0;
            if (TXFILEREAD(h, buf.data(), chunk, &got) != 1) {
                o.ok = false;
                break;
            }
            if (got == 0) break;
            o.bytes.append(buf, 0, got);
        }
        txfile_get_xlat_report(h, &o.report);
        TXFILECLOSE(h);
        return o;
    }
};

// ---- Single-byte sets ---------------------------------------------------------------------

struct PythonSet {
    uint16_t id;
    const char *codec;
};
constexpr PythonSet kPythonSets[] = {
    {6, "hp_roman8"},  {15, "iso8859_1"}, {16, "iso8859_2"}, {17, "iso8859_3"}, {18, "iso8859_4"},
    {19, "iso8859_5"}, {20, "iso8859_6"}, {21, "iso8859_7"}, {22, "iso8859_8"}, {23, "iso8859_9"},
    {24, "cp1250"},    {25, "cp1251"},    {26, "cp1252"},    {27, "cp1253"},    {28, "cp1254"},
    {29, "cp1255"},    {30, "cp1256"},    {31, "cp437"},     {32, "cp850"},     {33, "cp852"},
    {34, "cp855"},     {35, "cp857"},     {36, "cp860"},     {37, "cp861"},     {38, "cp863"},
    {39, "cp864"},     {40, "cp865"},     {41, "cp869"},     {65, "cp737"},     {67, "cp866"},
    {68, "cp862"},
};

std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Every byte of every set Python knows, to UTF-8 and back: where our table agrees with
// Python (its deviations are the table tests' business) the bytes are Python's, and each
// of those characters comes back as the lowest byte that holds it.
TEST_F(UnicodeXlat, EverySingleByteSetToAndFromUtf8AgainstPython) {
    std::set<std::string> specs;
    for (const PythonSet &p : kPythonSets) specs.insert(std::string("codec:") + p.codec);
    auto refs = txftest::LoadReferences(specs);
    ASSERT_EQ(refs.size(), specs.size());
    for (const PythonSet &p : kPythonSets) {
        SCOPED_TRACE(p.codec);
        const auto &py = refs[std::string("codec:") + p.codec];
        uint16_t ours[256];
        ASSERT_TRUE(txf::ReadUnicodeTable(p.id, ours));
        std::string all, expect, back, expectBack;
        int agree = 0;
        // The PC code pages' control bytes are read as the controls, not their symbols.
        const bool pc = ours[0x01] == 0x263A;
        for (int b = 0; b < 256; ++b) {
            all += static_cast<char>(b);
            if (pc && (b < 0x20 || b == 0x7F)) {
                expect += static_cast<char>(b);
                continue;
            }
            uint16_t u = ours[b];
            if (u == 0xFFFF) {
                expect += b < 0x20 ? std::string(1, static_cast<char>(b)) : Utf8(0xFFFD);
                continue;
            }
            expect += Utf8(u);
            if (u != py[b]) continue;
            ++agree;
            int lowest = b;
            for (int j = 0; j < b; ++j)
                if (ours[j] == u) lowest = j;
            if (u == 0x20 && ours[0x20] == 0x20) lowest = 0x20;
            back += Utf8(u);
            expectBack += static_cast<char>(lowest);
        }
        EXPECT_GE(agree, 128);
        EXPECT_EQ(Hex(Read(all, p.id, kUtf8).bytes), Hex(expect));
        EXPECT_EQ(Hex(Write(all, p.id, kUtf8).bytes), Hex(expect));
        EXPECT_EQ(Hex(Write(back, kUtf8, p.id).bytes), Hex(expectBack));
        EXPECT_EQ(Hex(Read(back, kUtf8, p.id).bytes), Hex(expectBack));
    }
}

// From UTF-8, a character the set lacks takes the fallbacks the table building gives the
// same character from CP1252 (or, for box drawing, from CP437).
TEST_F(UnicodeXlat, FallbacksAreThoseOfTheTables) {
    uint16_t cp1252[256], cp437[256];
    ASSERT_TRUE(txf::ReadUnicodeTable(kCp1252, cp1252));
    ASSERT_TRUE(txf::ReadUnicodeTable(kCp437, cp437));
    for (uint16_t target : {kCp437, kLatin1, uint16_t{16}, uint16_t{6}, uint16_t{44}}) {
        for (auto [src, table] : {std::pair{kCp1252, cp1252}, std::pair{kCp437, cp437}}) {
            if (src == target) continue;
            uint8_t x[256];
            ASSERT_EQ(TXFILESETUPXLAT(src, target, x, 256, 0x20, XB_FALLBACK | XB_KEEP_CONTROLS),
                      1);
            std::string in, expect;
            for (int b = 0x20; b < 256; ++b) {
                if (table[b] == 0xFFFF) continue;
                in += Utf8(table[b]);
                expect += static_cast<char>(x[b]);
            }
            SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(target));
            EXPECT_EQ(Hex(Write(in, kUtf8, target).bytes), Hex(expect));
        }
    }
}

// ---- Double-byte code pages ---------------------------------------------------------------

struct PythonDbcs {
    uint16_t id;
    const char *codec;
};

class UnicodeDbcs : public UnicodeXlat, public ::testing::WithParamInterface<PythonDbcs> {};

TEST_P(UnicodeDbcs, EveryCharacterBothWaysAgainstPython) {
    auto lines = Reference(std::string("pairs ") + GetParam().codec);
    ASSERT_EQ(lines.size(), 3u);
    const std::string raw = Unhex(lines[0]), utf8 = Unhex(lines[1]), back = Unhex(lines[2]);
    // Received into UTF-8 (the writer) and read out of a file (the reader), in calls of
    // an odd size so that pairs and sequences are cut.
    EXPECT_EQ(Hex(Write(raw, GetParam().id, kUtf8, 0, 4093).bytes), Hex(utf8));
    EXPECT_EQ(Hex(Read(raw, GetParam().id, kUtf8, 0, 4093).bytes), Hex(utf8));
    Outcome o = Write(utf8, kUtf8, GetParam().id, TXFILE_XLAT_STRICT, 4091);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(Hex(o.bytes), Hex(back));
    EXPECT_EQ(Hex(Read(utf8, kUtf8, GetParam().id, 0, 4091).bytes), Hex(back));
}

INSTANTIATE_TEST_SUITE_P(CodePages, UnicodeDbcs,
                         ::testing::Values(PythonDbcs{51, "cp932"}, PythonDbcs{59, "cp950"},
                                           PythonDbcs{61, "cp936"}, PythonDbcs{62, "cp949"}),
                         [](const auto &info) { return std::string(info.param.codec); });

// Japanese host codes go through Shift-JIS: UTF-8 sent as JIS or EUC, and JIS or EUC
// received into UTF-8.
TEST_F(UnicodeXlat, JapaneseHostCodesThroughShiftJis) {
    const std::string text =
        "\xe4\xba\x9c\xef\xbd\xb1"
        "A\n";  // U+4E9C, half-width a, A
    EXPECT_EQ(Hex(Read(text, kUtf8, kEuc).bytes), "b0a18eb1410a");
    EXPECT_EQ(Hex(Read(text, kUtf8, kJis).bytes), "1b244230211b2849311b284a410a");
    EXPECT_EQ(Hex(Write(Unhex("b0a18eb1410a"), kEuc, kUtf8).bytes), Hex(text));
    EXPECT_EQ(Hex(Write(Unhex("1b244230211b2849311b284a410a"), kJis, kUtf8).bytes), Hex(text));
    // é has no Shift-JIS character: its accent fallback, and a failure under strict.
    EXPECT_EQ(Read("\xc3\xa9", kUtf8, kJis).bytes, "e");
    Outcome strict = Read("ab\xc3\xa9", kUtf8, kJis, TXFILE_XLAT_STRICT);
    EXPECT_FALSE(strict.ok);
    EXPECT_EQ(strict.report.failed, TXFILE_XLAT_UNMAPPABLE);
    EXPECT_EQ(strict.report.offset, 2u);
    EXPECT_EQ(strict.report.character, 0xE9u);
    // The other way each direction has no meaning: it fails instead of copying.
    EXPECT_FALSE(Write(text, kUtf8, kEuc).ok);
    EXPECT_FALSE(Read(Unhex("b0a1"), kEuc, kUtf8).ok);
}

// ---- UTF-16LE -------------------------------------------------------------------------

TEST_F(UnicodeXlat, Utf16LeBothWaysWithAndWithoutABom) {
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\n";  // a é € 😀
    const std::string utf16 = Unhex("6100e900ac203dd800de0a00");
    EXPECT_EQ(Hex(Write(utf8, kUtf8, kUtf16).bytes), Hex(utf16));
    EXPECT_EQ(Hex(Write(utf8, kUtf8, kUtf16, TXFILE_XLAT_BOM).bytes), "fffe" + Hex(utf16));
    EXPECT_EQ(Hex(Read(utf8, kUtf8, kUtf16, TXFILE_XLAT_BOM).bytes), "fffe" + Hex(utf16));
    // A BOM read is taken and dropped; one in the middle is a character.
    EXPECT_EQ(Hex(Write("\xff\xfe" + utf16, kUtf16, kUtf8).bytes), Hex(utf8));
    EXPECT_EQ(Hex(Read("\xff\xfe" + utf16 + "\xff\xfe", kUtf16, kUtf8).bytes),
              Hex(utf8 + "\xef\xbb\xbf"));
    EXPECT_EQ(Hex(Write("\xef\xbb\xbf" + utf8, kUtf8, kUtf8, TXFILE_XLAT_BOM).bytes),
              Hex("\xef\xbb\xbf" + utf8));
    // CP1252 into UTF-16LE converts (it used to hand the bytes on unchanged).
    EXPECT_EQ(Hex(Write("caf\xe9", kCp1252, kUtf16).bytes), "630061006600e900");
    // Lone surrogates and an odd last byte are malformed.
    EXPECT_EQ(Hex(Write(Unhex("00d84100"), kUtf16, kUtf8).bytes), "efbfbd41");
    EXPECT_EQ(Hex(Write(Unhex("00dc4100"), kUtf16, kUtf8).bytes), "efbfbd41");
    EXPECT_EQ(Hex(Write(Unhex("410042"), kUtf16, kUtf8).bytes), "41efbfbd");
    EXPECT_EQ(Hex(Write(Unhex("4100"), kUtf16, kCp437).bytes), "41");
}

// ---- Malformed UTF-8 ------------------------------------------------------------------------

struct MalformedCase {
    const char *what;
    const char *in;     // hex
    const char *utf16;  // hex: U+FFFD for each maximal malformed part, as Python gives
};

constexpr MalformedCase kMalformed[] = {
    {"overlong two bytes", "c0af41", "fdfffdff4100"},
    {"overlong three bytes", "e080af41", "fdfffdfffdff4100"},
    {"overlong four bytes", "f08080af", "fdfffdfffdfffdff"},
    {"surrogate", "eda08041", "fdfffdfffdff4100"},
    {"past U+10FFFF", "f4908080", "fdfffdfffdfffdff"},
    {"F5 and up", "f5ff41", "fdfffdff4100"},
    {"lone continuation", "8041bf", "fdff4100fdff"},
    {"cut two-byte", "c341", "fdff4100"},
    {"cut three-byte", "e28241", "fdff4100"},
    {"cut four-byte", "f09f9841", "fdff4100"},
    {"cut at the end", "41e282", "4100fdff"},
    {"cut then a lead", "e2c3a9", "fdffe900"},
    {"valid around", "c3a9e282acf09f9880", "e900ac203dd800de"},
};

TEST_F(UnicodeXlat, MalformedUtf8CutAtEveryOffset) {
    for (const MalformedCase &c : kMalformed) {
        SCOPED_TRACE(c.what);
        const std::string in = Unhex(c.in);
        EXPECT_EQ(Reference(std::string("decode utf-8 ") + c.in).at(0),
                  Hex(Write(in, kUtf8, kUtf8).bytes));
        for (size_t chunk = 1; chunk <= in.size(); ++chunk) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(Hex(Write(in, kUtf8, kUtf16, 0, chunk).bytes), c.utf16);
            EXPECT_EQ(Hex(Read(in, kUtf8, kUtf16, 0, static_cast<uint16_t>(chunk)).bytes), c.utf16);
        }
        // Into a single-byte set each malformed part, and each character, is one byte.
        const std::string u16 = Unhex(c.utf16);
        size_t characters = 0;
        for (size_t k = 0; k + 1 < u16.size(); k += 2)
            if ((static_cast<uint8_t>(u16[k + 1]) & 0xFC) != 0xDC) ++characters;
        EXPECT_EQ(Write(in, kUtf8, kLatin1).bytes.size(), characters);
    }
}

// A sequence cut by every buffer edge of a long text is finished by the next block.
TEST_F(UnicodeXlat, SequencesAcrossEveryBufferEdge) {
    std::mt19937 rng(7);
    const char *pieces[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\n", "xyz"};
    std::string in;
    while (in.size() < 20000) in += pieces[rng() % 6];
    const std::string whole = Write(in, kUtf8, kUtf16).bytes;
    for (size_t chunk : {1u, 2u, 3u, 5u, 7u, 4095u, 4097u, 8191u}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Write(in, kUtf8, kUtf16, 0, chunk).bytes, whole);
        EXPECT_EQ(Read(in, kUtf8, kUtf16, 0, static_cast<uint16_t>(chunk)).bytes, whole);
        EXPECT_EQ(Write(whole, kUtf16, kUtf8, 0, chunk).bytes, in);
        EXPECT_EQ(Read(whole, kUtf16, kUtf8, 0, static_cast<uint16_t>(chunk)).bytes, in);
    }
}

// ---- Strict mode and the count --------------------------------------------------------------

struct StrictCase {
    const char *what;
    uint16_t from, to;
    const char *in;  // hex
    uint16_t failed;
    uint32_t offset, character;
};

constexpr StrictCase kStrict[] = {
    {"euro into Latin-1", kUtf8, kLatin1, "616263e282ac", TXFILE_XLAT_UNMAPPABLE, 3, 0x20AC},
    {"overlong", kUtf8, kCp437, "4142c0af", TXFILE_XLAT_MALFORMED, 2, 0},
    {"cut before ASCII", kUtf8, kUtf16, "41e28241", TXFILE_XLAT_MALFORMED, 1, 0},
    {"lone surrogate", kUtf16, kUtf8, "410000dc", TXFILE_XLAT_MALFORMED, 2, 0},
    {"supplementary into CP437", kUtf8, kCp437, "41f09f9880", TXFILE_XLAT_UNMAPPABLE, 1, 0x1F600},
    {"byte without a character", kCp1252, kUtf8, "4181", TXFILE_XLAT_UNMAPPABLE, 1, 0xFFFFFFFE},
    {"a plain table's fallback", kCp1252, kLatin1, "41429c", TXFILE_XLAT_UNMAPPABLE, 2, 0x0153},
    {"a plain table's default", kLatin1, kCp437, "41a4", TXFILE_XLAT_UNMAPPABLE, 1, 0x00A4},
};

TEST_F(UnicodeXlat, StrictFailuresNameTheirOffsetAndCharacter) {
    for (const StrictCase &c : kStrict) {
        SCOPED_TRACE(c.what);
        for (bool reading : {false, true}) {
            Outcome o = reading ? Read(Unhex(c.in), c.from, c.to, TXFILE_XLAT_STRICT, 1)
                                : Write(Unhex(c.in), c.from, c.to, TXFILE_XLAT_STRICT, 1);
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(TXFILEERRORVAL(), 9);
            EXPECT_EQ(o.report.failed, c.failed);
            EXPECT_EQ(o.report.offset, c.offset);
            EXPECT_EQ(o.report.character, c.character);
        }
        // Without strict the same input goes through, counted.
        Outcome loose = Write(Unhex(c.in), c.from, c.to, TXFILE_XLAT_COUNT);
        EXPECT_TRUE(loose.ok);
        EXPECT_GE(loose.report.fallbacks, 1u);
    }
}

// Each class of malformed input is named where its maximal bad part starts (iconv's
// position), by the bytes of that part from its first byte, however the calls cut it.
struct MalformedPlace {
    const char *what;
    uint16_t from;
    const char *in;  // hex
    uint32_t offset;
    const char *bytes;  // hex
};

constexpr MalformedPlace kMalformedPlaces[] = {
    {"overlong two bytes", kUtf8, "5bc0af5d", 1, "c0"},
    {"overlong three bytes", kUtf8, "5be080af5d", 1, "e0"},
    {"overlong four bytes", kUtf8, "5bf08080af5d", 1, "f0"},
    {"surrogate", kUtf8, "5beda0805d", 1, "ed"},
    {"past U+10FFFF", kUtf8, "5bf49080805d", 1, "f4"},
    {"F5 lead", kUtf8, "5bf58080805d", 1, "f5"},
    {"stray continuation", kUtf8, "5b805d", 1, "80"},
    {"cut three-byte", kUtf8, "5be2825d", 1, "e282"},
    {"cut four-byte", kUtf8, "5bf09f985d", 1, "f09f98"},
    {"cut by a lead", kUtf8, "5be2c3a95d", 1, "e2"},
    {"after characters", kUtf8, "5bc3a9c3a980", 5, "80"},
    {"UTF-16 high surrogate twice", kUtf16, "410000d800d84100", 2, "00d8"},
    {"UTF-16 lone low surrogate", kUtf16, "410000dc", 2, "00dc"},
};

TEST_F(UnicodeXlat, StrictNamesEachMalformedSequenceFromItsFirstByte) {
    for (const MalformedPlace &c : kMalformedPlaces) {
        SCOPED_TRACE(c.what);
        const std::string in = Unhex(c.in);
        for (uint16_t to : {kCp437, kUtf16, kUtf8}) {
            if (to == c.from) continue;
            for (size_t chunk = 1; chunk <= in.size(); ++chunk) {
                SCOPED_TRACE(std::to_string(to) + " in calls of " + std::to_string(chunk));
                for (bool reading : {false, true}) {
                    Outcome o = reading ? Read(in, c.from, to, TXFILE_XLAT_STRICT,
                                               static_cast<uint16_t>(chunk))
                                        : Write(in, c.from, to, TXFILE_XLAT_STRICT, chunk);
                    EXPECT_FALSE(o.ok);
                    EXPECT_EQ(o.report.failed, TXFILE_XLAT_MALFORMED);
                    EXPECT_EQ(o.report.offset, c.offset);
                    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char *>(o.report.bytes),
                                              o.report.byteCount)),
                              c.bytes);
                }
            }
        }
    }
    // Cut by the end: held, then named at the close.
    Outcome cut = Write(Unhex("5be282"), kUtf8, kCp437, TXFILE_XLAT_STRICT, 1);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.report.holding, 2u);
    EXPECT_EQ(cut.report.holdOffset, 1u);
}

TEST_F(UnicodeXlat, CutSequenceAtCloseIsHeldThenReplacedOrFailed) {
    Outcome o = Write("ab\xe2\x82", kUtf8, kUtf16);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.report.holding, 2u);
    EXPECT_EQ(o.report.holdOffset, 2u);
    EXPECT_EQ(Hex(o.bytes), "61006200fdff");
    Outcome strict = Write("ab\xe2\x82", kUtf8, kUtf16, TXFILE_XLAT_STRICT);
    EXPECT_FALSE(strict.ok);  // the close fails
    EXPECT_EQ(Hex(strict.bytes), "61006200");
}

TEST_F(UnicodeXlat, CountsExactCharactersAsNothing) {
    Outcome o =
        Write("caf\xc3\xa9 \xe2\x95\x94 \xe2\x82\xac\xc3\xa9", kUtf8, kCp437, TXFILE_XLAT_COUNT);
    EXPECT_EQ(o.report.fallbacks, 1u);  // only the euro sign
    EXPECT_EQ(o.report.malformed, 0u);
    EXPECT_EQ(Hex(o.bytes), "6361668220c9202082");
}

// ---- Block paths against the byte path ------------------------------------------------

// Calls of one byte keep the block path to one character at a time; every other size
// gives the same bytes, reading and writing, for every kind of target.
TEST_F(UnicodeXlat, BlockPathsGiveWhatTheBytePathGives) {
    std::mt19937 rng(11);
    const char *pieces[] = {"plain ascii text ", "\xc3\xa9",         "\xe2\x82\xac", "\xe2\x95\x94",
                            "\xe4\xba\x9c",      "\xf0\x9f\x98\x80", "\xc0",         "\n"};
    std::string in;
    while (in.size() < 30000) in += pieces[rng() % 8];
    for (uint16_t to : {kCp437, kCp1252, kSjis, uint16_t{61}, kUtf16, kUtf8}) {
        SCOPED_TRACE(to);
        std::string bytePath = Write(in, kUtf8, to, 0, 1).bytes;
        for (size_t chunk : {3u, 64u, 4096u, 65535u}) {
            EXPECT_EQ(Write(in, kUtf8, to, 0, chunk).bytes, bytePath);
            EXPECT_EQ(Read(in, kUtf8, to, 0, static_cast<uint16_t>(chunk)).bytes, bytePath);
        }
    }
    // Into the Japanese host codes through Shift-JIS (reading only), with half-width
    // katakana and characters Shift-JIS lacks among them.
    in += "\xef\xbd\xb1\xef\xbd\xb6\xef\xbe\x9e plain \xc3\xa9";
    for (uint16_t to : {kEuc, kJis, uint16_t{52}, uint16_t{55}, uint16_t{73}}) {
        SCOPED_TRACE(to);
        std::string bytePath = Read(in, kUtf8, to, 0, 1).bytes;
        for (uint16_t chunk : {2, 3, 64, 4096, 65535})
            EXPECT_EQ(Read(in, kUtf8, to, 0, chunk).bytes, bytePath);
    }
}

}  // namespace
