// Translation tables: exact matches, fallbacks, the default byte, kept controls, the
// national sets, the cache, and TXFILESETUPXLAT.
#include "charsets/xlat_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "charsets/unicode_table.h"
#include "txfile.h"

namespace {

using txf::GetXlatTable;

constexpr uint16_t kLatin1 = 15, kLatin2 = 16, kCp1252 = 26, kCp437 = 31, kCp850 = 32, kDecMcs = 5,
                   kRoman8 = 6;
constexpr uint16_t kFileBuild = XB_FALLBACK | XB_KEEP_CONTROLS;

std::array<uint8_t, 256> Table(uint16_t s, uint16_t t, uint8_t def = 0x20,
                               uint16_t build = kFileBuild) {
    std::array<uint8_t, 256> out{};
    EXPECT_EQ(TXFILESETUPXLAT(s, t, out.data(), 256, def, build), 1) << s << "->" << t;
    return out;
}

struct ByteCase {
    const char *what;
    uint16_t source, target;
    uint8_t in, out;
    uint8_t def;
    uint16_t build;
};

class XlatTableCases : public ::testing::TestWithParam<ByteCase> {};

TEST_P(XlatTableCases, MapsTheByte) {
    const ByteCase &c = GetParam();
    auto t = Table(c.source, c.target, c.def, c.build);
    EXPECT_EQ(t[c.in], c.out) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, XlatTableCases,
    ::testing::Values(
        ByteCase{"e acute 1252 to 437", kCp1252, kCp437, 0xE9, 0x82, 0x20, kFileBuild},
        ByteCase{"e acute 8859-1 to 437", kLatin1, kCp437, 0xE9, 0x82, 0x3F, kFileBuild},
        ByteCase{"currency sign lacks a fallback: the default", kLatin1, kCp437, 0xA4, 0x3F, 0x3F,
                 kFileBuild},
        ByteCase{"PC 00h stands for a space", kCp437, kLatin1, 0x00, 0x20, 0x3F, kFileBuild},
        ByteCase{"PC display symbol kept as a control", kCp437, kLatin1, 0x01, 0x01, 0x3F,
                 kFileBuild},
        ByteCase{"PC display symbol without keeping controls", kCp437, kLatin1, 0x01, 0x3F, 0x3F,
                 XB_FALLBACK},
        ByteCase{"space goes to 20h though 437 has it at 00h", kLatin1, kCp437, 0x20, 0x20, 0x3F,
                 kFileBuild},
        ByteCase{"437 FFh (space) goes to 20h", kCp437, kCp850, 0xFF, 0x20, 0x3F, kFileBuild},
        ByteCase{"L stroke of 8859-2 into 437", kLatin2, kCp437, 0xA3, 'L', 0x3F, kFileBuild},
        ByteCase{"OE of 1252 into 8859-1", kCp1252, kLatin1, 0x8C, 'O', 0x3F, kFileBuild},
        ByteCase{"OE without fallbacks: the default", kCp1252, kLatin1, 0x8C, 0x3F, 0x3F,
                 XB_KEEP_CONTROLS},
        ByteCase{"dagger to plus", kCp1252, kLatin1, 0x86, '+', 0x3F, kFileBuild},
        ByteCase{"en dash to hyphen", kCp1252, kCp437, 0x96, '-', 0x3F, kFileBuild},
        ByteCase{"ellipsis to period", kCp1252, kCp437, 0x85, '.', 0x3F, kFileBuild},
        ByteCase{"unmapped 8859-1 85h takes the default", kLatin1, kCp437, 0x85, 0x3F, 0x3F,
                 kFileBuild},
        ByteCase{"unmapped 8859-1 05h is kept as a control", kLatin1, kCp437, 0x05, 0x05, 0x3F,
                 kFileBuild},
        ByteCase{"unmapped 8859-1 05h without keeping: the default", kLatin1, kCp437, 0x05, 0x3F,
                 0x3F, XB_FALLBACK},
        ByteCase{"box light vertical into 8859-1", kCp437, kLatin1, 0xB3, '|', 0x3F, kFileBuild},
        ByteCase{"box light horizontal into 8859-1", kCp437, kLatin1, 0xC4, '-', 0x3F, kFileBuild},
        ByteCase{"box light corner into 8859-1", kCp437, kLatin1, 0xDA, '+', 0x3F, kFileBuild},
        ByteCase{"box double horizontal into 8859-1", kCp437, kLatin1, 0xCD, '-', 0x3F, kFileBuild},
        ByteCase{"box double vertical into 8859-1", kCp437, kLatin1, 0xBA, '|', 0x3F, kFileBuild},
        ByteCase{"box double corner into 8859-1", kCp437, kLatin1, 0xC9, '+', 0x3F, kFileBuild},
        ByteCase{"box double corner kept into 850", kCp437, kCp850, 0xC9, 0xC9, 0x3F, kFileBuild}));

// Heavy forms are in no PC or ISO set, so the walk is checked on the real target tables.
TEST(XlatFallback, HeavyBoxDrawingWalksToDoubleThenLight) {
    uint16_t pc[256], iso[256];
    std::memcpy(pc, txf::LoadUnicodeTable(kCp437), sizeof pc);
    std::memcpy(iso, txf::LoadUnicodeTable(kLatin1), sizeof iso);
    struct {
        uint16_t u;
        uint8_t pcByte, isoByte;
    } cases[] = {
        {0x2501, 0xCD, '-'},  // heavy horizontal: double horizontal, else "-"
        {0x2503, 0xBA, '|'},  // heavy vertical
        {0x250F, 0xC9, '+'},  // heavy down and right: double corner
        {0x254B, 0xCE, '+'},  // heavy cross
        {0x2505, 0xCD, '-'},  // heavy dashed
        {0x254D, 0xCD, '-'},  // light double dash: to heavy, then double
        {0x2504, 0xC4, '-'},  // light dashed: to light horizontal
        {0x251D, 0xC6, '|'},  // vertical light and right heavy: single-and-double mixture
        {0x250D, 0xDA, '+'},  // down light and right heavy: light corner
    };
    for (const auto &c : cases) {
        EXPECT_EQ(txf::FallbackByte(c.u, pc, 0x3F), c.pcByte) << std::hex << c.u;
        EXPECT_EQ(txf::FallbackByte(c.u, iso, 0x3F), c.isoByte) << std::hex << c.u;
    }
}

TEST(XlatFallback, EveryBoxChainEndsAtALightForm) {
    for (uint16_t u = txf::BoxFallbackFirst; u <= txf::BoxFallbackLast; ++u) {
        uint16_t cur = u;
        for (int steps = 0; steps < 8; ++steps) cur = txf::BoxFallback[cur - txf::BoxFallbackFirst];
        EXPECT_EQ(txf::BoxFallback[cur - txf::BoxFallbackFirst], cur) << std::hex << u;
    }
}

TEST(XlatTable, IdentitySetGivesIdentityForAnyLength) {
    for (uint16_t len : {1, 17, 200, 256}) {
        for (auto [s, t] : {std::pair<uint16_t, uint16_t>{14, kCp437}, {kCp1252, 14}, {14, 14}}) {
            std::array<uint8_t, 256> out{};
            out.fill(0xEE);
            ASSERT_EQ(TXFILESETUPXLAT(s, t, out.data(), len, 0x3F, 0), 1);
            for (uint16_t i = 0; i < 256; ++i)
                EXPECT_EQ(out[i], i < len ? i : 0xEE) << "len " << len << " byte " << i;
        }
    }
}

TEST(XlatTable, SetupXlatArguments) {
    uint8_t buf[300];
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETUPXLAT(kCp1252, kCp437, buf, 257, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETUPXLAT(kCp1252, kCp437, nullptr, 10, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 16);

    TXFILEERRORCLEAR();
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(TXFILESETUPXLAT(kCp1252, kCp437, buf, 0, 0x20, kFileBuild), 1);
    EXPECT_EQ(buf[0], 0xEE);
    // A set without a Unicode table gives no table and records nothing.
    EXPECT_EQ(TXFILESETUPXLAT(47, kCp437, buf, 10, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILESETUPXLAT(kCp437, 10, buf, 10, 0x20, kFileBuild), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 0);
}

TEST(XlatTable, CacheDropsItsOldestEntry) {
    txf::ResetXlatCache();
    const uint8_t *a = GetXlatTable(kCp1252, kCp437, 256, 0x20, kFileBuild);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(GetXlatTable(kCp1252, kCp850, 256, 0x20, kFileBuild), nullptr);
    ASSERT_NE(GetXlatTable(kLatin1, kCp437, 256, 0x20, kFileBuild), nullptr);
    // A hit does not make the first entry younger.
    EXPECT_EQ(GetXlatTable(kCp1252, kCp437, 100, 0x20, kFileBuild), a);
    // A shorter entry does not serve a longer request; other default or flags miss too.
    ASSERT_NE(GetXlatTable(kCp437, kCp1252, 256, 0x3F, 0), nullptr);

    txf::XlatCacheKey keys[3];
    ASSERT_EQ(txf::XlatCacheContents(keys), 3u);
    EXPECT_EQ(keys[0].source, kCp1252);
    EXPECT_EQ(keys[0].target, kCp850);
    EXPECT_EQ(keys[1].source, kLatin1);
    EXPECT_EQ(keys[2].source, kCp437);
    EXPECT_EQ(keys[2].defaultByte, 0x3F);

    // A failed build leaves no entry behind.
    EXPECT_EQ(GetXlatTable(47, kCp437, 256, 0x20, kFileBuild), nullptr);
    ASSERT_EQ(txf::XlatCacheContents(keys), 2u);
    EXPECT_EQ(keys[0].source, kLatin1);
    EXPECT_EQ(keys[1].source, kCp437);

    // A partial entry is rebuilt for a longer request.
    txf::ResetXlatCache();
    ASSERT_NE(GetXlatTable(kCp1252, kCp437, 10, 0x20, kFileBuild), nullptr);
    const uint8_t *full = GetXlatTable(kCp1252, kCp437, 256, 0x20, kFileBuild);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full[0xE9], 0x82);
    ASSERT_EQ(txf::XlatCacheContents(keys), 2u);
}

TEST(XlatFileTable, GermanVariantOnTheTargetSide) {
    uint8_t t[256];
    EXPECT_EQ(txf::BuildFileTable(kCp1252, kLatin1, XF_ENABLE | XF_NATIONAL_OUT, 9, t), 0);
    EXPECT_EQ(t[0xC4], 0x5B);  // A diaeresis shown at "["
    EXPECT_EQ(t[0xD6], 0x5C);
    EXPECT_EQ(t[0xDC], 0x5D);
    EXPECT_EQ(t[0xE4], 0x7B);
    EXPECT_EQ(t[0xDF], 0x7E);  // sharp s at "~"
    EXPECT_EQ(t[0xA7], 0x40);  // section sign at "@"
    EXPECT_EQ(t['f'], 'f');
    EXPECT_EQ(t[0xE9], 0xE9);  // untouched by the variant
}

TEST(XlatFileTable, DutchVariantKeepsF) {
    uint8_t t[256];
    txf::BuildFileTable(kCp1252, kLatin1, XF_ENABLE | XF_NATIONAL_OUT, 2, t);
    EXPECT_EQ(t['f'], 'f');    // row 2 holds "f" in the column of "|"
    EXPECT_EQ(t[0xA3], 0x23);  // pound at "#"
}

TEST(XlatFileTable, NationalSourceSide) {
    uint8_t t[256];
    // German terminal text into 1252: "[" is A diaeresis.
    EXPECT_EQ(txf::BuildFileTable(kLatin1, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 9, t), 0);
    EXPECT_EQ(t[0x5B], 0xC4);
    EXPECT_EQ(t[0x7E], 0xDF);
    // DEC Multinational variant 2 and 6 quote exceptions.
    txf::BuildFileTable(kDecMcs, kDecMcs, XF_NATIONAL_IN, 2, t);
    EXPECT_EQ(t[0x7B], 0x22);
    EXPECT_EQ(t[0x7E], 0x27);
    EXPECT_EQ(t[0x5B], 0xFD);
    txf::BuildFileTable(kDecMcs, kDecMcs, XF_NATIONAL_IN, 6, t);
    EXPECT_EQ(t[0x7E], 0x22);
    // A variant out of range or a set without national sets changes nothing.
    txf::BuildFileTable(kCp437, kCp437, XF_NATIONAL_IN, 9, t);
    EXPECT_EQ(t[0x5B], 0x5B);
    txf::BuildFileTable(kLatin1, kLatin1, XF_NATIONAL_IN, 18, t);
    EXPECT_EQ(t[0x5B], 0x5B);
}

TEST(XlatFileTable, AccentModeFollowsHpVariants) {
    uint8_t t[256];
    struct {
        uint16_t s, t, flags, variant, mode;
    } cases[] = {
        {kCp1252, kRoman8, XF_NATIONAL_OUT, 5, txf::ACCENT_CIRCUMFLEX},
        {kCp1252, kRoman8, XF_NATIONAL_OUT, 6, txf::ACCENT_CIRCUMFLEX},
        {kRoman8, kCp1252, XF_NATIONAL_IN, 12, txf::ACCENT_ACUTE},
        {kRoman8, kCp1252, XF_NATIONAL_IN, 15, txf::ACCENT_ACUTE},
        {kRoman8, kCp1252, XF_NATIONAL_IN, 9, txf::ACCENT_NONE},
        {kCp1252, kLatin1, XF_NATIONAL_OUT, 5, txf::ACCENT_NONE},
        {kCp1252, kRoman8, 0, 5, txf::ACCENT_NONE},  // no national side: no dead keys
    };
    for (const auto &c : cases)
        EXPECT_EQ(txf::BuildFileTable(c.s, c.t, c.flags | XF_ENABLE, c.variant, t), c.mode)
            << c.s << "->" << c.t << " variant " << c.variant;
}

TEST(XlatFileTable, OemPassesAroundTheTable) {
    uint8_t t[256];
    // 437 bytes read as ANSI first: 82h (e acute in 437) becomes E9h, then 1252 to 1252.
    txf::BuildFileTable(kCp1252, kCp1252, XF_ENABLE | XF_OEM_IN, 0, t);
    EXPECT_EQ(t[0x82], 0xE9);
    txf::BuildFileTable(kCp1252, kCp1252, XF_ENABLE | XF_OEM_OUT, 0, t);
    EXPECT_EQ(t[0xE9], 0x82);
    // Both given: only the OEM-to-ANSI pass acts.
    txf::BuildFileTable(kCp1252, kCp1252, XF_ENABLE | XF_OEM_IN | XF_OEM_OUT, 0, t);
    EXPECT_EQ(t[0x82], 0xE9);
}

}  // namespace
