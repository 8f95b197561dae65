// The strict check and the fallback count of a translating file: failures with their
// offsets and what they name, for UTF-8 and UTF-16, plain tables (with the OEM passes and
// national sets) and the double-byte host codes; without strict the bytes stay those of
// the translation without options.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "unicode_xlat_support.h"

namespace {

using namespace uxtest;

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

// ---- Plain tables with the OEM passes and national sets, and the double-byte codes ----------

struct ShapedCase {
    const char *what;
    uint16_t from, to, flags, variant;
    const char *in;  // hex
    uint16_t failed;
    uint32_t offset, character;
    const char *bytes;  // hex: what the report names
};

constexpr uint16_t kOn = XF_ENABLE, kOemIn = XF_ENABLE | XF_OEM_IN,
                   kOemOut = XF_ENABLE | XF_OEM_OUT, kNatIn = XF_ENABLE | XF_NATIONAL_IN,
                   kNatOut = XF_ENABLE | XF_NATIONAL_OUT, kFull = XF_ENABLE | XF_KANA_FULL;
constexpr uint16_t M = TXFILE_XLAT_MALFORMED, U = TXFILE_XLAT_UNMAPPABLE;
constexpr uint32_t kNone = 0xFFFFFFFE;  // the character of bytes without one

// What the file is read as (a PC code read out as a host code, a plain table).
constexpr ShapedCase kReading[] = {
    {"OEM pass out: no currency sign in 437", kCp1252, kCp1252, kOemOut, 0, "41a4", U, 1, 0xA4,
     "a4"},
    {"OEM pass in: no shade in 1252", kCp1252, kCp1252, kOemIn, 0, "41b0", U, 1, 0x2591, "b0"},
    {"national target: no [ in German", kLatin1, kLatin1, kNatOut, 9, "41c45b", U, 2, 0x5B, "5b"},
    {"national source: Dutch 3/4 into 437", kLatin1, kCp437, kNatIn, 2, "4140", U, 1, 0xBE, "40"},
    {"a PC code page's house into 1252", kCp437, kCp1252, kOn, 0, "0a017f", U, 2, 0x2302, "7f"},
    {"a pair the host code lacks", kSjis, kJis, kOn, 0, "41fa40", U, 1, 0x2170, "fa40"},
    {"half-width katakana into ESC K", kSjis, 73, kOn, 0, "41b1", U, 1, 0xFF71, "b1"},
    {"a byte EUC cannot carry", kSjis, kEuc, kOn, 0, "4180", U, 1, 0x80, "80"},
    {"no pair of Shift-JIS", kSjis, kJis, kOn, 0, "41888820", M, 1, 0, "8888"},
    {"a lead byte cut by the end", kSjis, kJis, kOn, 0, "4188", M, 1, 0, "88"},
    {"a thick line into the 1978 box code", kSjis, 56, kOn, 0, "849f84aa", U, 2, 0x2501, "84aa"},
    {"after a katakana's look-ahead", kSjis, kJis, kFull, 0, "b141fa40", U, 2, 0x2170, "fa40"},
    {"the 1978 ordering's one-way pairs", kSjis, 54, kOn, 0, "41428bc4", U, 2, 0x5C2D, "8bc4"},
    {"UTF-8 into the 1978 box code", kUtf8, 56, kOn, 0, "41e29481", U, 1, 0x2501, ""},
    {"UTF-8 katakana into ESC K", kUtf8, 73, kOn, 0, "41efbdb1", U, 1, 0xFF71, ""},
};

// What the file is written from (a host code stored as a PC code).
constexpr ShapedCase kWriting[] = {
    {"OEM pass in, written", kCp1252, kCp1252, kOemIn, 0, "41b0", U, 1, 0x2591, "b0"},
    {"a control inside kanji", kJis, kSjis, kOn, 0, "1b244230210a", M, 5, 0, "0a"},
    {"a byte EUC cannot start with", kEuc, kSjis, kOn, 0, "b0a180", M, 2, 0, "80"},
    {"a single shift without katakana", kEuc, kSjis, kOn, 0, "8e41", M, 0, 0, "8e41"},
    {"JIS X 0212 outside the IBM characters", kEuc, kSjis, kOn, 0, "418fb0a1", U, 1, kNone,
     "8fb0a1"},
    {"ESC $ ( D outside the IBM characters", kJis, kSjis, kOn, 0, "1b2428443021", U, 4, kNone,
     "3021"},
    {"a line end in katakana mode", kJis, kSjis, kOn, 0, "1b2849310a", M, 4, 0, "0a"},
    {"EUC into UTF-8", kEuc, kUtf8, kOn, 0, "b0a180", M, 2, 0, "80"},
    {"a bad pair behind a released escape", 52, kUtf8, kOn, 0, "41e41b1b", M, 1, 0, "e4"},
    {"a dead key that composes nothing", 6, kLatin1, kNatIn, 5, "5e617e78", U, 2, 0xA8, "7e"},
};

TEST_F(UnicodeXlat, StrictCoversTheShapedTablesAndTheDoubleByteCodes) {
    for (bool reading : {true, false}) {
        for (const ShapedCase &c : reading ? std::span<const ShapedCase>(kReading)
                                           : std::span<const ShapedCase>(kWriting)) {
            SCOPED_TRACE(c.what);
            const std::string in = Unhex(c.in);
            auto run = [&](uint16_t options, size_t chunk) {
                return reading ? Read(in, c.from, c.to, options, static_cast<uint16_t>(chunk),
                                      c.flags, c.variant)
                               : Write(in, c.from, c.to, options, chunk, c.flags, c.variant);
            };
            for (size_t chunk : {size_t{1}, size_t{2}, size_t{4096}}) {
                SCOPED_TRACE(chunk);
                Outcome o = run(TXFILE_XLAT_STRICT, chunk);
                EXPECT_FALSE(o.ok);
                EXPECT_EQ(TXFILEERRORVAL(), 9);
                EXPECT_EQ(o.report.failed, c.failed);
                EXPECT_EQ(o.report.offset, c.offset);
                EXPECT_EQ(o.report.character, c.character);
                EXPECT_EQ(Hex(std::string(reinterpret_cast<const char *>(o.report.bytes),
                                          o.report.byteCount)),
                          c.bytes);
            }
            // Without strict the bytes are those of the translation without options, with
            // the loss counted.
            Outcome plain = run(0, 4096), counted = run(TXFILE_XLAT_COUNT, 4096);
            EXPECT_TRUE(plain.ok);
            EXPECT_TRUE(counted.ok);
            EXPECT_EQ(Hex(counted.bytes), Hex(plain.bytes));
            EXPECT_GE(counted.report.fallbacks, 1u);
            EXPECT_EQ(counted.report.failed, 0);
        }
    }
}

// Nothing exact fails: every JIS X 0208 character and half-width katakana between
// Shift-JIS and EUC-JP is Python's both ways, and the host codes that carry them all
// give them back, under strict.
TEST_F(UnicodeXlat, StrictPassesEveryCharacterAHostCodeCarries) {
    auto lines = Reference("jis");
    ASSERT_EQ(lines.size(), 2u);
    const std::string sjis = Unhex(lines[0]), euc = Unhex(lines[1]);
    Outcome out = Read(sjis, kSjis, kEuc, TXFILE_XLAT_STRICT, 4093);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(Hex(out.bytes), Hex(euc));
    Outcome in = Write(euc, kEuc, kSjis, TXFILE_XLAT_STRICT, 4093);
    EXPECT_TRUE(in.ok);
    EXPECT_EQ(Hex(in.bytes), Hex(sjis));
    for (uint16_t host : {kJis, uint16_t{55}}) {
        SCOPED_TRACE(host);
        Outcome sent = Read(sjis, kSjis, host, TXFILE_XLAT_STRICT, 4093);
        EXPECT_TRUE(sent.ok);
        Outcome back = Write(sent.bytes, host, kSjis, TXFILE_XLAT_STRICT, 4093);
        EXPECT_TRUE(back.ok);
        EXPECT_EQ(Hex(back.bytes), Hex(sjis));
    }
    // A PC text with its line ends and controls, from CP437 to CP1252 and back.
    EXPECT_TRUE(Read("a\r\n\tb\x01", kCp437, kCp1252, TXFILE_XLAT_STRICT).ok);
    EXPECT_TRUE(Read("a\r\n\tb\x7f", kCp1252, kCp437, TXFILE_XLAT_STRICT).ok);
    EXPECT_TRUE(Read("\x82\xe1", kCp1252, kCp1252, TXFILE_XLAT_STRICT, 4096, kOemIn).ok);
}

// A host sequence or a dead key cut by the close is held, then dropped as the translation
// drops it: named under strict, counted without.
TEST_F(UnicodeXlat, HostSequenceCutAtCloseIsNamed) {
    Outcome key = Write("ab~", 6, kLatin1, TXFILE_XLAT_STRICT, 4096, kNatIn, 5);
    EXPECT_FALSE(key.ok);
    EXPECT_EQ(key.report.holding, 1u);
    EXPECT_EQ(key.report.holdOffset, 2u);
    EXPECT_EQ(key.bytes, "ab");
    Outcome strict = Write(Unhex("b0a1b0"), kEuc, kSjis, TXFILE_XLAT_STRICT);
    EXPECT_FALSE(strict.ok);  // the close fails
    EXPECT_EQ(strict.report.holding, 1u);
    EXPECT_EQ(strict.report.holdOffset, 2u);
    EXPECT_EQ(Hex(strict.bytes), "889f");
    Outcome loose = Write(Unhex("b0a1b0"), kEuc, kSjis, TXFILE_XLAT_COUNT);
    EXPECT_TRUE(loose.ok);
    EXPECT_EQ(Hex(loose.bytes), "889f");
}

}  // namespace
