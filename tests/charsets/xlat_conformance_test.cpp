// Single-byte translation against its contract: the order of the fallbacks, the default
// byte and kept controls, the cache keys, the results and error codes of the exports and
// which error wins, the national sets on both sides, the reader and writer while the
// translation is suspended, and buffer and name translation at their edges.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "charsets/unicode_table.h"
#include "charsets/xlat_state.h"
#include "charsets/xlat_table.h"
#include "streams/layer_hooks.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"
#include "xlat_support.h"

namespace {

constexpr uint16_t kDecMcs = 5, kRoman8 = 6, kLineDraw = 7, kLatin1 = 15, kArabicIso = 20,
                   kCp1251 = 25, kCp1252 = 26, kCp437 = 31, kCp850 = 32, kCp864 = 39,
                   kJapaneseTerminal = 44, kUnicodeText = 47;
constexpr uint16_t kFileBuild = XB_FALLBACK | XB_KEEP_CONTROLS;

// ---- Table building ---------------------------------------------------------------------

struct TableCase {
    const char *what;
    uint16_t source, target, build;
    uint8_t def, in, out;
};

class XlatTableOrder : public ::testing::TestWithParam<TableCase> {};

TEST_P(XlatTableOrder, GivesTheByte) {
    const TableCase &c = GetParam();
    std::array<uint8_t, 256> t{};
    ASSERT_EQ(TXFILESETUPXLAT(c.source, c.target, t.data(), 256, c.def, c.build), 1);
    EXPECT_EQ(t[c.in], c.out) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, XlatTableOrder,
    ::testing::Values(
        // An exact match comes before kept controls: 864 shows a double line at 05h.
        TableCase{"exact before kept control", kCp864, kCp437, kFileBuild, 0x3F, 0x05, 0xCD},
        // A kept control comes before the fallbacks.
        TableCase{"kept control before box fallback", kCp864, kLatin1, kFileBuild, 0x3F, 0x05,
                  0x05},
        TableCase{"box fallback without kept controls", kCp864, kLatin1, XB_FALLBACK, 0x3F, 0x05,
                  '-'},
        TableCase{"no fallback, no kept control: default", kCp864, kLatin1, 0, 0x3F, 0x05, 0x3F},
        // The lowest byte wins among equal code points: set 7 repeats C0h..DEh at E0h..FEh.
        TableCase{"lowest byte of a repeated character", kLineDraw, kLineDraw, 0, 0x3F, 0xE5, 0xC5},
        // Unmapped bytes never match each other.
        TableCase{"unmapped to unmapped takes the default", kLatin1, kLatin1, kFileBuild, 0x3F,
                  0x85, 0x3F},
        TableCase{"unmapped below 20h is kept", kLatin1, kLatin1, kFileBuild, 0x3F, 0x1B, 0x1B},
        // ASCII code points that the target lacks give their own byte.
        TableCase{"ASCII fallback: backslash into the Japanese terminal set", kCp1252,
                  kJapaneseTerminal, XB_FALLBACK, 0x3F, 0x5C, 0x5C},
        TableCase{"ASCII fallback: digit into 8859-6", kLatin1, kArabicIso, XB_FALLBACK, 0x3F, 0x31,
                  0x31},
        TableCase{"ASCII code point without fallbacks: default", kLatin1, kArabicIso,
                  XB_KEEP_CONTROLS, 0x3F, 0x31, 0x3F},
        // Symbols: no lookup of the ASCII byte in the target.
        TableCase{"per mille to percent", kCp1252, kCp437, XB_FALLBACK, 0x3F, 0x89, '%'},
        TableCase{"trade mark to T", kCp1252, kCp437, XB_FALLBACK, 0x3F, 0x99, 'T'},
        TableCase{"single quote left", kCp1252, kCp437, XB_FALLBACK, 0x3F, 0x91, 0x27},
        TableCase{"double low quote", kCp1252, kCp437, XB_FALLBACK, 0x3F, 0x84, ','},
        TableCase{"modifier circumflex", kCp1252, kCp437, XB_FALLBACK, 0x3F, 0x88, '^'},
        TableCase{"peseta into 8859-1", kCp437, kLatin1, XB_FALLBACK, 0x3F, 0x9E, 'P'},
        // Accents.
        TableCase{"Y acute into 437", kLatin1, kCp437, XB_FALLBACK, 0x3F, 0xDD, 'Y'},
        TableCase{"multiplication sign into 437", kLatin1, kCp437, XB_FALLBACK, 0x3F, 0xD7, '*'},
        TableCase{"3/4 has no accent fallback", kLatin1, kCp437, XB_FALLBACK, 0x3F, 0xBE, 0x3F},
        TableCase{"Cyrillic has no fallback", kCp1251, kLatin1, kFileBuild, 0x3F, 0xC0, 0x3F},
        TableCase{"the caller's default", kLatin1, kCp437, kFileBuild, 0x2A, 0xA4, 0x2A}));

// The box walk checked against every code point of the range, light forms first.
TEST(XlatBoxFallback, EveryCodePointFollowsItsShape) {
    struct Group {
        uint16_t to;
        std::initializer_list<std::pair<uint16_t, uint16_t>> ranges;
    };
    const Group groups[] = {
        {0x2550, {{0x2501, 0x2501}, {0x2505, 0x2505}, {0x2509, 0x2509}}},
        {0x2551, {{0x2503, 0x2503}, {0x2507, 0x2507}, {0x250B, 0x250B}}},
        {0x2554, {{0x250F, 0x250F}}},
        {0x2557, {{0x2513, 0x2513}}},
        {0x255A, {{0x2517, 0x2517}}},
        {0x255D, {{0x251B, 0x251B}}},
        {0x2560, {{0x2523, 0x2523}}},
        {0x2563, {{0x252B, 0x252B}}},
        {0x2566, {{0x2533, 0x2533}}},
        {0x2569, {{0x253B, 0x253B}}},
        {0x256C, {{0x254B, 0x254B}}},
        {0x255E, {{0x251D, 0x251D}}},
        {0x255F, {{0x2520, 0x2520}}},
        {0x2561, {{0x2525, 0x2525}}},
        {0x2562, {{0x2528, 0x2528}}},
        {0x2564, {{0x252F, 0x252F}}},
        {0x2565, {{0x2530, 0x2530}}},
        {0x2567, {{0x2537, 0x2537}}},
        {0x2568, {{0x2538, 0x2538}}},
        {0x256A, {{0x253F, 0x253F}}},
        {0x256B, {{0x2542, 0x2542}}},
        {0x2500,
         {{0x2500, 0x2500},
          {0x2504, 0x2504},
          {0x2508, 0x2508},
          {0x254C, 0x254C},
          {0x2550, 0x2550}}},
        {0x2502,
         {{0x2502, 0x2502},
          {0x2506, 0x2506},
          {0x250A, 0x250A},
          {0x254E, 0x254E},
          {0x2551, 0x2551}}},
        {0x2501, {{0x254D, 0x254D}}},
        {0x2503, {{0x254F, 0x254F}}},
        {0x250C, {{0x250C, 0x250E}, {0x2552, 0x2554}}},
        {0x2510, {{0x2510, 0x2512}, {0x2555, 0x2557}}},
        {0x2514, {{0x2514, 0x2516}, {0x2558, 0x255A}}},
        {0x2518, {{0x2518, 0x251A}, {0x255B, 0x255D}}},
        {0x251C, {{0x251C, 0x251C}, {0x251E, 0x251F}, {0x2521, 0x2522}, {0x255E, 0x2560}}},
        {0x2524, {{0x2524, 0x2524}, {0x2526, 0x2527}, {0x2529, 0x252A}, {0x2561, 0x2563}}},
        {0x252C, {{0x252C, 0x252C}, {0x252D, 0x252E}, {0x2531, 0x2532}, {0x2564, 0x2566}}},
        {0x2534, {{0x2534, 0x2534}, {0x2535, 0x2536}, {0x2539, 0x253A}, {0x2567, 0x2569}}},
        {0x253C, {{0x253C, 0x253E}, {0x2540, 0x2541}, {0x2543, 0x254A}, {0x256A, 0x256C}}},
    };
    std::array<int, 0x6D> seen{};
    for (const Group &g : groups)
        for (auto [a, b] : g.ranges)
            for (uint16_t u = a; u <= b; ++u) {
                EXPECT_EQ(txf::BoxFallback[u - 0x2500], g.to) << std::hex << u;
                ++seen[u - 0x2500];
            }
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << std::hex << 0x2500 + i;
}

TEST(XlatSymbolFallback, HoldsFiftySevenEntriesAndItsEnd) {
    size_t n = 0;
    while (txf::SymbolFallback[n].code != 0 || txf::SymbolFallback[n].byte != 0) ++n;
    EXPECT_EQ(n, 57u);
}

TEST(XlatSetup, WhichErrorWins) {
    uint8_t buf[8] = {};
    TXFILEERRORCLEAR();
    // A null table fails before a length of 0 succeeds.
    EXPECT_EQ(TXFILESETUPXLAT(kCp1252, kCp437, nullptr, 0, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
    // A length of 0 succeeds before a missing set fails.
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETUPXLAT(kUnicodeText, kCp437, buf, 0, 0x20, kFileBuild), 1);
    // A missing set gives 0, records nothing and leaves the caller's buffer.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(TXFILESETUPXLAT(kUnicodeText, kCp437, buf, 4, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 0);
    EXPECT_EQ(buf[0], 0xEE);
    // A length above 256 is an error even for a missing set.
    EXPECT_EQ(TXFILESETUPXLAT(kUnicodeText, kCp437, buf, 300, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
    // The identity set needs no table on the other side either.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(TXFILESETUPXLAT(14, kUnicodeText, buf, 4, 0x20, 0), 1);
    EXPECT_EQ(buf[3], 3);
    EXPECT_EQ(buf[4], 0xEE);
}

TEST(XlatCache, KeysAreSourceTargetDefaultAndFlags) {
    txf::ResetXlatCache();
    uint8_t a[256], b[256];
    ASSERT_EQ(TXFILESETUPXLAT(kLatin1, kCp437, a, 256, 0x13F, kFileBuild), 1);
    ASSERT_EQ(TXFILESETUPXLAT(kLatin1, kCp437, b, 256, 0x3F, kFileBuild), 1);
    txf::XlatCacheKey keys[3];
    // The low byte of the default is the key: the second call is a hit.
    ASSERT_EQ(txf::XlatCacheContents(keys), 1u);
    EXPECT_EQ(keys[0].defaultByte, 0x3F);
    EXPECT_EQ(keys[0].buildFlags, kFileBuild);
    EXPECT_EQ(keys[0].valid, 256);
    // Build flags outside the two named ones are part of the key and change nothing else.
    ASSERT_EQ(TXFILESETUPXLAT(kLatin1, kCp437, b, 256, 0x3F, kFileBuild | 0x8000), 1);
    ASSERT_EQ(txf::XlatCacheContents(keys), 2u);
    EXPECT_EQ(std::memcmp(a, b, 256), 0);
    // A fourth key drops the oldest; a failed build in a full cache loses it as well.
    ASSERT_EQ(TXFILESETUPXLAT(kCp1252, kCp437, b, 256, 0x3F, 0), 1);
    EXPECT_EQ(TXFILESETUPXLAT(kUnicodeText, kCp437, b, 256, 0x3F, 0), 0);
    ASSERT_EQ(txf::XlatCacheContents(keys), 2u);
    EXPECT_EQ(keys[0].buildFlags, kFileBuild | 0x8000);
    EXPECT_EQ(keys[1].source, kCp1252);
}

// ---- File tables ------------------------------------------------------------------------

TEST(XlatFileTableRules, MissingUnicodeTableLeavesTheOemPassesAndNationalSets) {
    uint8_t t[256];
    EXPECT_EQ(txf::BuildFileTable(kUnicodeText, kCp1252, XF_ENABLE | XF_OEM_OUT, 0, t), 0);
    EXPECT_EQ(t[0xE9], 0x82);
    EXPECT_EQ(t['a'], 'a');
    txf::BuildFileTable(kLatin1, kUnicodeText, XF_ENABLE | XF_NATIONAL_IN, 9, t);
    EXPECT_EQ(t[0x5B], 0xC4);
    EXPECT_EQ(t[0xE9], 0xE9);
}

TEST(XlatFileTableRules, DecTargetSideAndSourceSide) {
    uint8_t t[256];
    // Dutch on DEC Multinational: y diaeresis at FDh is shown at "[".
    txf::BuildFileTable(kDecMcs, kDecMcs, XF_ENABLE | XF_NATIONAL_OUT, 2, t);
    EXPECT_EQ(t[0xFD], 0x5B);
    EXPECT_EQ(t[0xA3], 0x23);
    // The same variant over 8859-1 takes y diaeresis from FFh.
    txf::BuildFileTable(kLatin1, kLatin1, XF_ENABLE | XF_NATIONAL_OUT, 2, t);
    EXPECT_EQ(t[0xFF], 0x5B);
}

TEST(XlatFileTableRules, TargetSideLooksUpWithTheOemPassesExchanged) {
    uint8_t t[256];
    // OEM source bytes to a German terminal: the 437 bytes of A diaeresis and sharp s.
    txf::BuildFileTable(kCp1252, kLatin1, XF_ENABLE | XF_OEM_IN | XF_NATIONAL_OUT, 9, t);
    EXPECT_EQ(t[0x8E], 0x5B);
    EXPECT_EQ(t[0xE1], 0x7E);
    EXPECT_EQ(t[0x82], 0xE9);  // e acute is no national character
}

// A national character that the source set lacks takes no source byte: its fallback
// letter must not be sent to the national position.
TEST(XlatFileTableRules, NationalCharactersTheSourceLacksLeaveLettersAlone) {
    struct Case {
        uint16_t source, target, variant;
        uint8_t letter;
    } cases[] = {
        {kCp437, kLatin1, 1, 'O'},    // O stroke is not in 437
        {kCp437, kLatin1, 14, 'A'},   // nor A tilde
        {kCp437, kLatin1, 14, 'o'},   // nor o tilde
        {kCp1251, kLatin1, 9, 'A'},   // Cyrillic text to a German terminal
        {kCp1251, kLatin1, 9, 's'},   // sharp s falls back to "s"
        {kCp1251, kLatin1, 17, 'P'},  // pound falls back to "P"
        {kCp1251, kDecMcs, 2, 'y'},   // y diaeresis
        {kCp1251, kRoman8, 4, 'a'},
    };
    for (const Case &c : cases) {
        uint8_t t[256];
        txf::BuildFileTable(c.source, c.target, XF_ENABLE | XF_NATIONAL_OUT, c.variant, t);
        EXPECT_EQ(t[c.letter], c.letter)
            << c.source << "->" << c.target << " variant " << c.variant << " " << c.letter;
    }
    // Where the source holds the character, its byte still goes to the national position.
    uint8_t t[256];
    txf::BuildFileTable(kCp850, kLatin1, XF_ENABLE | XF_NATIONAL_OUT, 1, t);
    EXPECT_EQ(t[0x9D], 0x5C);  // O stroke of 850 at "\"
    EXPECT_EQ(t['O'], 'O');
}

TEST(XlatFileTableRules, AccentModeWhenEitherSetIsHp) {
    uint8_t t[256];
    // A national target of 8859-1 with HP Roman-8 as the source still sets the mode.
    EXPECT_EQ(txf::BuildFileTable(kRoman8, kLatin1, XF_ENABLE | XF_NATIONAL_OUT, 5, t),
              txf::ACCENT_CIRCUMFLEX);
    // No national set applied (1252 has none): no mode.
    EXPECT_EQ(txf::BuildFileTable(kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_IN, 5, t),
              txf::ACCENT_NONE);
}

// ---- The reader and writer of a file ----------------------------------------------

class XlatFiles : public txftest::TempDrive {
  protected:
    uint16_t Open(const char *name) {
        std::string n = name;
        return TXFILEOPEN(n.data(), 0);
    }
    uint16_t Create(const char *name) {
        std::string n = name;
        return TXFILECREATE(n.data(), 1);
    }
    void Write(uint16_t h, const std::string &s) {
        uint16_t put = 0;
        EXPECT_EQ(TXFILEWRITE(h, s.data(), static_cast<uint16_t>(s.size()), &put), 1);
        EXPECT_EQ(put, s.size());
    }
    std::string Read(uint16_t h, uint16_t count) {
        std::string buf(count, '\0');
        uint16_t got = 0;
        EXPECT_EQ(TXFILEREAD(h, buf.data(), count, &got), 1);
        buf.resize(got);
        return buf;
    }
};

TEST_F(XlatFiles, SwitchingFlushesTheFileOnlyWhenTranslating) {
    uint16_t h = Create("PLAIN.TXT");
    Write(h, "abc");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    EXPECT_EQ(readHostFile("PLAIN.TXT"), "");  // no translation: nothing done
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    Write(h, "\xE9");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    EXPECT_EQ(readHostFile("PLAIN.TXT"), "abc\x82");
    TXFILECLOSE(h);
}

TEST_F(XlatFiles, DeadKeysStillActWithoutTheTable) {
    // Writer: a held accent survives the switch and composes; the table is not applied.
    uint16_t h = Create("W.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5), 0);
    Write(h, "^");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    Write(h, "a");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 1), 0);
    Write(h, "^a");
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("W.TXT"), "\xC0\xE2");

    // Reader: an HP Roman-8 byte in the file is decomposed even while suspended.
    writeHostFile("R.TXT", "\xC0\xE2");
    h = Open("R.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_OUT, 5), 0);
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    EXPECT_EQ(Read(h, 2), "^a");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 1), 0);
    EXPECT_EQ(Read(h, 2), "^a");
    TXFILECLOSE(h);
}

TEST_F(XlatFiles, AccentFollowedByAnotherAccentIsDropped) {
    // The second accent is not held: it is written through the table, where the national
    // set shows a diaeresis at "~".
    xlattest::WriteTranslated("A.TXT", "^^a~~", kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5);
    EXPECT_EQ(readHostFile("A.TXT"), "^a\xA8");
}

TEST_F(XlatFiles, WriterResults) {
    uint16_t h = Create("RES.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5), 0);
    txf::FileObject *fo = txf::LookupFile(h);
    EXPECT_EQ(txf::XlatPutByte(fo, '^'), '^');   // held: the value taken
    EXPECT_EQ(txf::XlatPutByte(fo, 'e'), 0xEA);  // composed, then through the table
    EXPECT_EQ(txf::XlatPutByte(fo, 'x'), 'x');
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("RES.TXT"), "\xEAx");
}

// The byte chain (dead keys keep the block paths off it) passes a failure below up as a
// failed block with nothing counted.
TEST_F(XlatFiles, FailureBelowTheByteChain) {
    writeHostFile("BIG.TXT", std::string(5000, 'a'));
    uint16_t h = Open("BIG.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_OUT, 5), 0);
    char buf[100];
    uint16_t got = 77;
    TXFILEERRORCLEAR();
    txfile_host_fail_dos_call(1);
    EXPECT_EQ(TXFILEREAD(h, buf, sizeof buf, &got), 0);
    txfile_host_fail_dos_call(0);
    EXPECT_EQ(got, 0);
    EXPECT_NE(TXFILEERRORVAL(), 0);
    TXFILECLOSE(h);

    h = Create("OUT.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5), 0);
    std::string data(5000, 'b');
    uint16_t put = 77;
    TXFILEERRORCLEAR();
    txfile_host_fail_dos_call(1);
    EXPECT_EQ(TXFILEWRITE(h, data.data(), static_cast<uint16_t>(data.size()), &put), 0);
    txfile_host_fail_dos_call(0);
    EXPECT_EQ(put, 0);
    EXPECT_NE(TXFILEERRORVAL(), 0);
    TXFILECLOSE(h);
}

// ---- Buffers and names ------------------------------------------------------------------

TEST(XlatBufferEdges, OemInConvertsOnlyWhatFits) {
    std::string src = "\x82\x82\x82";
    char dst[8];
    std::memset(dst, 0x7F, sizeof dst);
    ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src.data(), 3, dst, 2, kCp1252, kCp437, XF_OEM_IN, 0), 0);
    EXPECT_EQ(src, "\xE9\x82\x82");
    EXPECT_STREQ(dst, "\xE9");
    EXPECT_EQ(dst[2], 0x7F);
}

TEST(XlatBufferEdges, BothOemPassesOnOneBuffer) {
    std::string src = "\x82";
    char dst[4];
    ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src.data(), -1, dst, sizeof dst, kCp1252, kCp1252,
                                       XF_OEM_IN | XF_OEM_OUT, 0),
              0);
    EXPECT_EQ(src, "\xE9");
    EXPECT_STREQ(dst, "\x82");
}

TEST(XlatBufferEdges, NulTerminatedSourceOnBothPaths) {
    char src[] = "\xE2x";
    char dst[16];
    ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src, -1, dst, sizeof dst, kCp1252, kCp437, XF_ENABLE, 0), 0);
    EXPECT_STREQ(dst, "\x83x");
    ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src, -1, dst, sizeof dst, kCp1252, kRoman8,
                                       XF_ENABLE | XF_NATIONAL_OUT, 5),
              0);
    EXPECT_STREQ(dst, "^ax");
}

TEST(XlatBufferEdges, NoMemoryForTheStateLeavesTheDestination) {
    char src[] = "abc";
    char dst[8] = "zzzzzzz";
    TXFILEERRORCLEAR();
    txfile_host_fail_allocation(1);
    EXPECT_EQ(TXFILETRANSLATEBUFFEREXT(src, -1, dst, sizeof dst, kCp1252, kRoman8,
                                       XF_ENABLE | XF_NATIONAL_OUT, 5),
              10);
    txfile_host_fail_allocation(0);
    EXPECT_EQ(TXFILEERRORVAL(), 10);
    EXPECT_STREQ(dst, "zzzzzzz");
    // Null pointers are checked before the state is made.
    TXFILEERRORCLEAR();
    txfile_host_fail_allocation(1);
    EXPECT_EQ(TXFILETRANSLATEBUFFEREXT(src, -1, nullptr, 8, kCp1252, kRoman8,
                                       XF_ENABLE | XF_NATIONAL_OUT, 5),
              16);
    txfile_host_fail_allocation(0);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
}

TEST(XlatNameEdges, PlainNameTranslationOfPcSets) {
    // A name between two PC code pages: the terminating NUL is not a character.
    char src[] = "AB\x82";
    char dst[128];
    std::memset(dst, 'x', 127);
    dst[127] = 0;
    ASSERT_EQ(TXFILETRANSLATEFILENAMEEXT(src, dst, kCp437, kCp850, XF_ENABLE), 0);
    EXPECT_STREQ(dst, "AB\x82");
    // A PC name for a double-byte host ends with the sequence back to single bytes.
    char sjis[] = "\x88\x9F";
    std::memset(dst, 'x', 127);
    ASSERT_EQ(TXFILETRANSLATEFILENAMEEXT(sjis, dst, 51, 53, XF_ENABLE), 0);
    EXPECT_STREQ(dst, "\x1B$B0!\x1B(J");
}

TEST(XlatNameEdges, NullDestination) {
    char src[] = "A";
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILETRANSLATEFILENAMEEXT(src, nullptr, kCp1252, 51, XF_NAME_ESCAPE), 16);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
}

TEST(XlatNameEdges, AnEscapedNulDoesNotCutTheName) {
    char src[] = "A__00B__e9";
    char dst[128];
    ASSERT_EQ(TXFILETRANSLATEFILENAMEEXT(src, dst, kCp1252, 51, XF_NAME_ESCAPE), 0);
    EXPECT_STREQ(dst, "A__00B\xE9");
}

}  // namespace
