// The host layer's ANSI/OEM conversions and ANSI upper case, built from the Unicode
// tables for whatever Windows and PC code pages are configured, against Python's codecs.
#include <gtest/gtest.h>

#include <string>

#include "frame/windows.h"
#include "references.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace txf {
namespace {

class AnsiOemTest : public txftest::TempDrive {};

struct Pair {
    uint16_t ansi, oem;
};

const Pair kPairs[] = {{1252, 437}, {1252, 850}, {1250, 852}, {1251, 866}, {1251, 855},
                       {1253, 737}, {1253, 869}, {1254, 857}, {1255, 862}, {1252, 865},
                       {1252, 863}, {1252, 860}, {1252, 861}, {1256, 864}};

std::string Spec(uint16_t from, uint16_t to) {
    return "convert:cp" + std::to_string(from) + ":cp" + std::to_string(to);
}

// Where our tables differ from the codecs on purpose: {ANSI, OEM, to OEM?, byte, ours}.
struct Difference {
    uint16_t ansi, oem;
    bool toOem;
    uint8_t in, out;
};
const Difference kDifferences[] =
    {
        {1251, 855, true, 0xA7, '?'},  // 855 leaves FDh (section sign) unmapped
        {1251, 855, false, 0xFD, '?'},
        {1253, 737, true, 0xA0, '?'},   // 737 FFh is omega, F4h and F5h the integral halves
        {1253, 737, true, 0xDA, 0x88},  // so the Iota and Upsilon with dialytika lose it
        {1253, 737, true, 0xDB, 0x93},
        {1253, 737, false, 0xF4, '?'},
        {1253, 737, false, 0xF5, '?'},
        {1253, 737, false, 0xFF, 0xF9},
        {1253, 869, true, 0xB4, '?'},  // 869 EFh is the acute accent, not tonos
        {1253, 869, false, 0xEF, '?'},
        {1256, 864, false, 0xAC, 0x80},  // the early 1256 holds the Arabic comma at 80h first
};

const Difference *Intended(const Pair &p, bool toOem, int b) {
    for (const Difference &d : kDifferences)
        if (d.ansi == p.ansi && d.oem == p.oem && d.toOem == toOem && d.in == b) return &d;
    return nullptr;
}

uint8_t Convert(void (*fn)(const char *, char *, uint16_t), int b) {
    char in = static_cast<char>(b), out = 0;
    fn(&in, &out, 1);
    return static_cast<uint8_t>(out);
}

TEST_F(AnsiOemTest, EveryCharacterBothSetsHaveConvertsAsTheCodecsSay) {
    std::set<std::string> specs;
    for (const Pair &p : kPairs) {
        specs.insert(Spec(p.ansi, p.oem));
        specs.insert(Spec(p.oem, p.ansi));
    }
    const auto refs = txftest::LoadReferences(specs);
    ASSERT_FALSE(refs.empty());
    for (const Pair &p : kPairs) {
        SCOPED_TRACE(std::to_string(p.ansi) + "/" + std::to_string(p.oem));
        ASSERT_EQ(txfile_host_set_code_pages(p.ansi, p.oem), 0);
        const auto &toOem = refs.at(Spec(p.ansi, p.oem));
        const auto &toAnsi = refs.at(Spec(p.oem, p.ansi));
        for (int b = 0; b < 256; ++b) {
            // The Windows sets are those before the euro sign.
            bool euro = b == 0x80 || (p.ansi == 1251 && b == 0x88) ||
                        (p.ansi == 1252 && (b == 0x8E || b == 0x9E));
            // The expected byte, or -1 where the codecs have no counterpart.
            const Difference *d = Intended(p, true, b);
            int want = d ? d->out : toOem[b] != 0xFFFF && !euro ? toOem[b] : -1;
            if (want >= 0) {
                EXPECT_EQ(Convert(AnsiToOemBuff, b), want) << "ANSI " << b;
            }
            d = Intended(p, false, b);
            bool noEuro = toAnsi[b] == 0x80 || (p.ansi == 1251 && toAnsi[b] == 0x88);
            want = d ? d->out : toAnsi[b] != 0xFFFF && !noEuro ? toAnsi[b] : -1;
            if (want >= 0) {
                EXPECT_EQ(Convert(OemToAnsiBuff, b), want) << "OEM " << b;
            }
        }
    }
}

TEST_F(AnsiOemTest, MissingCharactersTakeTheirBaseLetterOrAQuestionMark) {
    struct Case {
        uint16_t ansi, oem;
        uint8_t in, out;
    };
    const Case cases[] = {
        {1252, 437, 0x8A, 'S'},   // S caron
        {1252, 437, 0xC0, 'A'},   // A grave
        {1252, 437, 0x80, '?'},   // no euro before the euro
        {1252, 437, 0xA9, '?'},   // copyright sign
        {1252, 437, 0xA0, 0xFF},  // the no-break spaces
        {1251, 437, 0xC0, '?'},   // Cyrillic A
        {1250, 437, 0xE8, 'c'},   // c caron
        {1250, 852, 0xA3, 0x9D},  // L stroke exists in 852
    };
    for (const Case &c : cases) {
        ASSERT_EQ(txfile_host_set_code_pages(c.ansi, c.oem), 0);
        EXPECT_EQ(Convert(AnsiToOemBuff, c.in), c.out)
            << c.ansi << "/" << c.oem << " " << int(c.in);
    }
    ASSERT_EQ(txfile_host_set_code_pages(1252, 437), 0);
    EXPECT_EQ(Convert(OemToAnsiBuff, 0xFF), 0xA0);
    EXPECT_EQ(Convert(OemToAnsiBuff, 0xB3), '|');  // box piece, nearest shape
    EXPECT_EQ(Convert(OemToAnsiBuff, 0xC5), '+');
    EXPECT_EQ(Convert(OemToAnsiBuff, 0x41), 'A');
}

TEST_F(AnsiOemTest, StringFormsAndUpperCaseFollowTheConfiguredPages) {
    ASSERT_EQ(txfile_host_set_code_pages(1251, 866), 0);
    char s[] = "\xE6\xE8\xE2 ok";  // zhiv in 1251
    AnsiToOem(s, s);
    EXPECT_STREQ(s, "\xA6\xA8\xA2 ok");
    OemToAnsi(s, s);
    EXPECT_STREQ(s, "\xE6\xE8\xE2 ok");
    EXPECT_STREQ(AnsiUpper(s), "\xC6\xC8\xC2 OK");

    struct Upper {
        uint16_t ansi;
        uint8_t in, out;
    };
    const Upper uppers[] = {
        {1250, 0x9C, 0x8C}, {1250, 0xB3, 0xA3}, {1251, 0xFF, 0xDF}, {1251, 0x90, 0x80},
        {1253, 0xE1, 0xC1}, {1253, 0xF2, 0xD3}, {1254, 0xFD, 'I'},  {1252, 0xE9, 0xC9},
        {1252, 0xFF, 0x9F}, {1252, 0xDF, 0xDF}, {1252, 'q', 'Q'},   {1255, 0xE0, 0xE0},
    };
    for (const Upper &u : uppers) {
        ASSERT_EQ(txfile_host_set_code_pages(u.ansi, 437), 0);
        EXPECT_EQ(AnsiUpperChar(u.in), u.out) << u.ansi << " " << int(u.in);
    }
}

}  // namespace
}  // namespace txf
