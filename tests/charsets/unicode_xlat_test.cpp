// UTF-8 and UTF-16LE on a translating file: every single-byte set and the PC double-byte
// code pages against Python's codecs, malformed input cut at every offset, the byte-order
// mark, and the block paths against the byte path (strict_xlat_test.cpp has the strict
// check and the count).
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
#include "unicode_xlat_support.h"

namespace {

using namespace uxtest;

// ---- Single-byte sets ---------------------------------------------------------------------

// A set and its reference: a Python codec, or iconv for the sets Python lacks.
struct ReferenceSet {
    uint16_t id;
    const char *spec;
};
constexpr ReferenceSet kReferenceSets[] = {
    {5, "iconv:DEC-MCS"},    {6, "codec:hp_roman8"},  {15, "codec:iso8859_1"},
    {16, "codec:iso8859_2"}, {17, "codec:iso8859_3"}, {18, "codec:iso8859_4"},
    {19, "codec:iso8859_5"}, {20, "codec:iso8859_6"}, {21, "codec:iso8859_7"},
    {22, "codec:iso8859_8"}, {23, "codec:iso8859_9"}, {24, "codec:cp1250"},
    {25, "codec:cp1251"},    {26, "codec:cp1252"},    {27, "codec:cp1253"},
    {28, "codec:cp1254"},    {29, "codec:cp1255"},    {30, "codec:cp1256"},
    {31, "codec:cp437"},     {32, "codec:cp850"},     {33, "codec:cp852"},
    {34, "codec:cp855"},     {35, "codec:cp857"},     {36, "codec:cp860"},
    {37, "codec:cp861"},     {38, "codec:cp863"},     {39, "codec:cp864"},
    {40, "codec:cp865"},     {41, "codec:cp869"},     {65, "codec:cp737"},
    {67, "codec:cp866"},     {68, "codec:cp862"},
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

// Every byte of every set Python or iconv knows, to UTF-8 and back: where our table agrees
// with the reference (its deviations are the table tests' business) the bytes are the
// reference's, and each of those characters comes back as the lowest byte that holds it.
TEST_F(UnicodeXlat, EverySingleByteSetToAndFromUtf8AgainstItsReference) {
    std::set<std::string> specs;
    for (const ReferenceSet &p : kReferenceSets) specs.insert(p.spec);
    auto refs = txftest::LoadReferences(specs);
    ASSERT_EQ(refs.size(), specs.size());
    for (const ReferenceSet &p : kReferenceSets) {
        SCOPED_TRACE(p.spec);
        const auto &py = refs[p.spec];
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
