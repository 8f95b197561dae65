// The double-byte conversion against its documented examples and rules: each host code
// in both directions, the failure results, the steps of the extended JIS form, and the
// layout of the set-60 tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "doublebyte/dbcs.h"
#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile.h"

namespace {

enum Dir { ToHost, ToPc };

struct Case {
    Dir dir;
    uint16_t set;
    uint16_t in;
    int16_t ok;
    uint16_t out;  // the result word afterwards; it holds 5A5Ah before the call
};

constexpr uint16_t kBefore = 0x5A5A;

const Case kCases[] = {
    // The documented examples, in order.
    {ToHost, 53, 0x889F, 1, 0x3021},
    {ToPc, 53, 0x3021, 1, 0x889F},
    {ToHost, 53, 0x8140, 1, 0x2121},
    {ToHost, 53, 0xED40, 1, 0x7921},
    {ToHost, 57, 0x889F, 1, 0xB0A1},
    {ToPc, 57, 0xB0A1, 1, 0x889F},
    {ToHost, 52, 0xF040, 1, 0xF521},
    {ToPc, 52, 0xF521, 1, 0xF040},
    {ToHost, 52, 0xFA5C, 1, 0xD463},
    {ToPc, 52, 0xD463, 1, 0xFA5C},
    {ToHost, 52, 0xFA40, 1, 0xC021},
    {ToPc, 69, 0x5463, 1, 0xFA5C},
    {ToPc, 69, 0x3021, 1, 0x81A0},
    {ToHost, 54, 0x88B1, 1, 0x724D},
    {ToHost, 54, 0xEA9F, 1, 0x3646},
    {ToPc, 54, 0x3646, 1, 0xEA9F},
    {ToPc, 54, 0x7421, 1, 0x8AE3},
    {ToHost, 56, 0x849F, 1, 0xFE26},
    {ToHost, 56, 0x84AA, 1, 0xFE26},
    {ToPc, 56, 0xFE2B, 1, 0x84A0},
    {ToHost, 77, 0xA15B, 1, 0xA131},
    {ToHost, 77, 0xA15F, 1, 0xA19F},
    {ToPc, 77, 0xA130, 1, 0xA140},
    {ToHost, 77, 0xA13F, 1, 0x2020},
    {ToHost, 60, 0xA440, 1, 0xA1A2},
    {ToPc, 60, 0xA1A2, 1, 0xA440},
    {ToHost, 60, 0xA441, 1, 0xA1CD},
    {ToPc, 60, 0xA1CD, 1, 0xA441},
    {ToHost, 52, 0x4142, 0, 0x5A20},
    {ToPc, 51, 0xB1A1, 0, kBefore},

    // Failure results: PC to host keeps the high byte and puts 20h in the low one; host
    // to PC gives 20h and the second byte reached so far.
    {ToHost, 53, 0x0000, 0, 0x5A20},
    {ToPc, 53, 0x0000, 0, 0x2000},
    {ToHost, 51, 0x0000, 0, 0x5A20},
    {ToHost, 50, 0x889F, 0, 0x5A20},
    {ToPc, 58, 0x3021, 0, 0x2021},
    {ToHost, 69, 0x889F, 0, 0x5A20},  // host-to-PC only
    {ToHost, 57, 0xA0A1, 0, 0x5A20},  // not a Shift-JIS lead byte
    {ToHost, 55, 0xFD40, 0, 0x5A20},
    {ToPc, 53, 0x2021, 0, 0x209F},  // JisToSjis gives lead 80h
    {ToPc, 55, 0xB1A1, 1, 0x8940},  // eight-bit kanji, not katakana

    // 51: the PC code itself; host side checked, a first byte below 80h accepted.
    {ToHost, 51, 0xE040, 1, 0xE040},
    {ToPc, 51, 0x4142, 1, 0x4142},
    {ToPc, 51, 0xDF41, 0, kBefore},
    {ToPc, 51, 0xA041, 0, 0x2041},
    {ToPc, 51, 0xFD41, 0, 0x2041},

    // 52 and 53: supplementary characters marked with the high bit of the first byte.
    {ToHost, 52, 0xF4FC, 1, 0xFE7E},  // last of the first ten user-defined rows
    {ToHost, 52, 0xF540, 1, 0xAB21},  // the rest stays extended
    {ToHost, 53, 0xFA54, 1, 0xC035},  // IBM entry 0 has no supplementary code
    {ToHost, 53, 0xFA55, 1, 0xA243},
    {ToHost, 53, 0xFC4B, 1, 0xC42C},  // IBM entry 367 has none either
    {ToPc, 53, 0xA243, 1, 0xFA55},
    {ToPc, 53, 0xB121, 1, 0x81A0},  // supplementary without an IBM character
    {ToPc, 53, 0x2221, 1, 0x819F},

    // 54 and 73: the 1978 ordering; the NEC variant is tried first in both directions.
    {ToHost, 54, 0x8AE3, 1, 0x7421},  // JIS 3465h
    {ToHost, 73, 0x8AE3, 1, 0x7421},
    {ToHost, 54, 0xEAA3, 1, 0x515B},  // JIS 7425h
    {ToPc, 54, 0x7425, 1, 0x8BA8},    // 362Ah
    {ToPc, 73, 0x7426, 1, 0x8BCD},    // 364Fh
    {ToPc, 54, 0x6446, 1, 0x9855},    // a swapped pair: 4F36h
    {ToHost, 73, 0x9855, 1, 0x6446},

    // 55: eight-bit JIS.
    {ToHost, 55, 0x889F, 1, 0xB0A1},
    {ToHost, 55, 0xF040, 1, 0xA121},
    {ToHost, 55, 0xFA40, 1, 0xC021},
    {ToPc, 55, 0xA121, 1, 0xF040},
    {ToPc, 55, 0xC021, 1, 0xFA40},

    // 56: eight-bit, 1978 ordering without the NEC variant, box drawing as FEh b.
    {ToHost, 56, 0x84A0, 1, 0xFE2B},  // 2822h
    {ToHost, 56, 0x84B5, 1, 0xFE27},  // 2837h
    {ToHost, 56, 0x84BE, 1, 0xFE25},  // 2840h
    {ToHost, 56, 0x84BF, 1, 0xA8C1},  // 2841h: no longer box drawing
    {ToHost, 56, 0x88B1, 1, 0xF2CD},  // swapped pair
    {ToHost, 56, 0x8AE3, 1, 0xB4E5},  // no NEC variant: 3465h stays
    {ToPc, 56, 0xFE25, 1, 0x84A9},    // 282Bh
    {ToPc, 56, 0xFE2C, 1, 0x81A0},    // FEh plus a byte not in the list
    {ToPc, 56, 0xB0A1, 1, 0x889F},

    // 57: EUC; supplementary characters have a second byte without the high bit.
    {ToHost, 57, 0xF040, 1, 0xF521},
    {ToHost, 57, 0xFA5C, 1, 0xD463},
    {ToPc, 57, 0xD463, 1, 0xFA5C},
    {ToPc, 57, 0xF521, 1, 0xF040},

    // 59: the PC code checked.
    {ToHost, 59, 0x8140, 1, 0x8140},
    {ToHost, 59, 0xFEFE, 1, 0xFEFE},
    {ToHost, 59, 0xA420, 1, 0x2020},
    {ToHost, 59, 0xA43F, 1, 0x2020},
    {ToHost, 59, 0xA47F, 1, 0x2020},
    {ToHost, 59, 0xA4A0, 1, 0x2020},
    {ToHost, 59, 0xA4FF, 1, 0x2020},
    {ToHost, 59, 0xA41F, 1, 0xA41F},
    {ToHost, 59, 0xFF40, 0, 0x5A20},
    {ToPc, 59, 0xA4A1, 1, 0xA4A1},
    {ToPc, 59, 0xA480, 1, 0x2020},
    {ToPc, 59, 0x8040, 0, 0x2040},
    {ToPc, 59, 0x803F, 0, 0x203F},  // a failure keeps the code's own second byte

    // 60: through the tables; bytes outside them are not mapped.
    {ToHost, 60, 0xA47F, 1, 0x2020},
    {ToHost, 60, 0xA4FF, 1, 0x2020},
    {ToHost, 60, 0x8040, 0, 0x5A20},
    {ToPc, 60, 0x8141, 1, 0x2020},
    {ToPc, 60, 0xA0FE, 1, 0x2020},
    {ToPc, 60, 0xA1FF, 1, 0x2020},
    {ToPc, 60, 0xA11F, 1, 0x2020},
    {ToPc, 60, 0x8041, 0, 0x2041},

    // 61 and 62: the PC code itself, both bytes A1h..FEh on the PC side.
    {ToHost, 61, 0xA1A1, 1, 0xA1A1},
    {ToHost, 62, 0xFE41, 1, 0xFE41},
    {ToHost, 62, 0xA0FE, 0, 0x5A20},
    {ToPc, 61, 0xA100, 1, 0xA100},
    {ToPc, 62, 0xFEFF, 1, 0xFEFF},
    {ToPc, 62, 0xA0FF, 0, 0x20FF},

    // 77: ten second bytes exchanged, 5Fh with 9Fh.
    {ToHost, 77, 0xA140, 1, 0xA130},
    {ToHost, 77, 0xA17E, 1, 0xA139},
    {ToHost, 77, 0xA141, 1, 0xA141},
    {ToHost, 77, 0xA1A1, 1, 0xA1A1},
    {ToHost, 77, 0xA1FF, 1, 0x2020},
    {ToHost, 77, 0x8041, 0, 0x5A20},
    {ToPc, 77, 0xA139, 1, 0xA17E},
    {ToPc, 77, 0xA19F, 1, 0xA15F},
    {ToPc, 77, 0xA12F, 1, 0x2020},
    {ToPc, 77, 0xA17F, 1, 0x2020},
    {ToPc, 77, 0xA19E, 1, 0x2020},
    {ToPc, 77, 0xA1FF, 1, 0x2020},
    {ToPc, 77, 0xA140, 1, 0xA140},
    {ToPc, 77, 0xA1A0, 1, 0xA1A0},
    {ToPc, 77, 0x8041, 0, 0x2041},
    {ToPc, 77, 0x8030, 0, 0x2030},  // a failure keeps the code's own second byte
    {ToPc, 77, 0xFF9F, 0, 0x209F},
    {ToPc, 77, 0x7F20, 0, 0x2020},
};

std::string Name(const Case &c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s_%u_%04X", c.dir == ToHost ? "ToHost" : "ToPc", c.set, c.in);
    return buf;
}

class DbcsConformance : public ::testing::TestWithParam<Case> {};

TEST_P(DbcsConformance, Converts) {
    const Case &c = GetParam();
    uint16_t result = kBefore;
    int16_t ok = c.dir == ToHost ? TXFILEMICRO2HOSTDBCS(c.in, &result, c.set)
                                 : TXFILEHOST2MICRODBCS(c.in, &result, c.set);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(result, c.out) << std::hex << "result " << result << " expected " << c.out;
}

INSTANTIATE_TEST_SUITE_P(Documented, DbcsConformance, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                             return Name(info.param) + "_" + std::to_string(info.index);
                         });

// The steps of the extended JIS form, each on its own.
TEST(DbcsSteps, ExtendedJisForm) {
    struct Step {
        const char *what;
        uint16_t (*fn)(uint16_t);
        uint16_t in, out;
    } steps[] = {
        {"SjisToJis F040h", txf::SjisToJis, 0xF040, 0xA121},
        {"SjisToJis F09Fh", txf::SjisToJis, 0xF09F, 0xA221},
        {"SjisToJis F140h", txf::SjisToJis, 0xF140, 0xA321},
        {"SjisToJis FCFCh", txf::SjisToJis, 0xFCFC, 0xBA7E},
        {"JisToSjis BA7Eh", txf::JisToSjis, 0xBA7E, 0xFCFC},
        {"JisToSjis BB21h is the white square", txf::JisToSjis, 0xBB21, 0x81A0},
        {"IbmRowsUp B521h", txf::IbmRowsUp, 0xB521, 0xC021},
        {"IbmRowsUp B97Eh", txf::IbmRowsUp, 0xB97E, 0xC47E},
        {"IbmRowsUp B57Fh stays", txf::IbmRowsUp, 0xB57F, 0xB57F},
        {"IbmRowsUp BA21h stays", txf::IbmRowsUp, 0xBA21, 0xBA21},
        {"IbmRowsDown C421h", txf::IbmRowsDown, 0xC421, 0xB921},
        {"IbmRowsDown C020h stays", txf::IbmRowsDown, 0xC020, 0xC020},
        {"JisToEightBit 3021h", txf::JisToEightBit, 0x3021, 0xB0A1},
        {"JisToEightBit A1A1h", txf::JisToEightBit, 0xA1A1, 0xA121},
        {"EightBitToJis B0A1h", txf::EightBitToJis, 0xB0A1, 0x3021},
        {"EightBitToJis A121h", txf::EightBitToJis, 0xA121, 0xA121},
        {"EightBitToJis 30A1h", txf::EightBitToJis, 0x30A1, 0xB021},
        {"ExtToHost A121h", txf::ExtToHost, 0xA121, 0x7521},
        {"ExtToHost AA7Eh", txf::ExtToHost, 0xAA7E, 0x7E7E},
        {"ExtToHost AB21h stays", txf::ExtToHost, 0xAB21, 0xAB21},
        {"ExtToHost A1A1h stays", txf::ExtToHost, 0xA1A1, 0xA1A1},
        {"ExtToHost C034h stays", txf::ExtToHost, 0xC034, 0xC034},
        {"ExtToHost C03Dh", txf::ExtToHost, 0xC03D, 0x5463},
        {"ExtToHost C42Ch (no code) stays", txf::ExtToHost, 0xC42C, 0xC42C},
        {"ExtToHost C42Bh", txf::ExtToHost, 0xC42B, 0x6C56},
        {"HostToExt 7521h", txf::HostToExt, 0x7521, 0xA121},
        {"HostToExt 5463h", txf::HostToExt, 0x5463, 0xC03D},
        {"HostToExt 6C56h", txf::HostToExt, 0x6C56, 0xC42B},
        {"HostToExt 3021h", txf::HostToExt, 0x3021, 0x2222},
        {"HostToExt 2020h stays", txf::HostToExt, 0x2020, 0x2020},
        {"BoxToHost 2821h", txf::BoxToHost, 0x2821, 0xFE26},
        {"BoxToHost 2836h", txf::BoxToHost, 0x2836, 0xFE25},
        {"BoxToHost 3033h", txf::BoxToHost, 0x3033, 0xF2CD},
        {"BoxToHost 7421h", txf::BoxToHost, 0x7421, 0xB6C6},
        {"BoxToMicro FE21h", txf::BoxToMicro, 0xFE21, 0x2825},
        {"BoxToMicro B6C6h", txf::BoxToMicro, 0xB6C6, 0x7421},
    };
    for (const auto &s : steps)
        EXPECT_EQ(s.fn(s.in), s.out) << s.what << std::hex << " got " << s.fn(s.in);

    struct Order {
        uint16_t in;
        bool nec;
        uint16_t to78, to83;
    } orders[] = {
        {0x3465, true, 0x7421, 0x3465},  {0x3465, false, 0x3465, 0x3465},
        {0x3622, true, 0x7424, 0x3622},  {0x7421, true, 0x3646, 0x3465},
        {0x7421, false, 0x3646, 0x7421}, {0x7426, false, 0x5F66, 0x7426},
        {0x7426, true, 0x5F66, 0x364F},  {0x3646, false, 0x3646, 0x7421},
        {0x6076, true, 0x6076, 0x7424},  {0x3033, false, 0x724D, 0x724D},
        {0x724D, true, 0x3033, 0x3033},  {0x4F36, false, 0x6446, 0x6446},
        {0x3080, false, 0x3080, 0x3080},  // a second byte outside 21h..7Eh is not looked up
    };
    for (const auto &o : orders) {
        EXPECT_EQ(txf::Jis83To78(o.in, o.nec), o.to78) << std::hex << o.in << " nec " << o.nec;
        EXPECT_EQ(txf::Jis78To83(o.in, o.nec), o.to83) << std::hex << o.in << " nec " << o.nec;
    }
}

// Resources 83 and 84: a count word of 40320 and 42112, then that many bytes of codes;
// the last entry of each table sits where the layout puts it.
TEST(DbcsSteps, Set60TableLayout) {
    uint16_t r = 0;
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xA440, &r, 60), 1);  // registers the resources
    struct Resource {
        uint16_t number, count;
    } resources[] = {{83, 40320}, {84, 42112}};
    for (const auto &res : resources) {
        uint32_t size = 0;
        const uint8_t *data = txf::FindResource(res.number, &size);
        ASSERT_NE(data, nullptr) << res.number;
        EXPECT_EQ(size, res.count + 2u) << res.number;
        EXPECT_EQ(data[0] | data[1] << 8, res.count) << res.number;
    }
    // PC FEFEh is in the last of 126 rows of 160; host FEFFh is the last of 94 rows of 224.
    uint32_t handle = 0;
    const uint8_t *table = nullptr;
    ASSERT_EQ(txf::LoadDbcsTable(83, 40320, &handle, &table), 1);
    size_t at = 2 * ((0xFE - 0x81) * 160 + (0xFE - 0x60));
    EXPECT_EQ(at + 4, 40320u);  // columns 3Fh and 9Fh of a row take no second byte
    uint16_t last = 0;
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xFEFE, &last, 60), 1);
    EXPECT_EQ(table[at] | table[at + 1] << 8, last);
    txf::GlobalUnlock(handle);
    txf::GlobalFree(handle);
    ASSERT_EQ(txf::LoadDbcsTable(84, 42112, &handle, &table), 1);
    at = 2 * ((0xFE - 0xA1) * 224 + (0xFF - 0x20));
    EXPECT_EQ(at + 2, 42112u);
    EXPECT_EQ(table[at] | table[at + 1] << 8, txf::NOT_MAPPED);
    txf::GlobalUnlock(handle);
    txf::GlobalFree(handle);
}

// A translation that targets set 60 releases MicroToHostTable, one that comes from it
// HostToMicroTable; the next conversion loads the table again. The host layer numbers
// global blocks in turn, so the block a table is loaded into is the one after a probe.
class DbcsRelease : public txftest::TempDrive {
  protected:
    // Loads the table that `convert` needs; gives its global handle.
    static uint32_t LoadedBy(int16_t (*convert)(uint16_t, uint16_t *, uint16_t), uint16_t c) {
        uint32_t probe = txf::GlobalAlloc(1);
        txf::GlobalFree(probe);
        uint16_t r = 0;
        EXPECT_EQ(convert(c, &r, 60), 1);
        return probe + 1;
    }
    static bool Live(uint32_t handle) {
        if (!txf::GlobalLock(handle)) return false;
        txf::GlobalUnlock(handle);
        return true;
    }
};

TEST_F(DbcsRelease, SetCharSetFlagsReleasesTheTableOfItsDirection) {
    txf::ReleaseDbcsTables();
    uint32_t toHost = LoadedBy(TXFILEMICRO2HOSTDBCS, 0xA440);
    uint32_t toPc = LoadedBy(TXFILEHOST2MICRODBCS, 0xA1A2);
    ASSERT_TRUE(Live(toHost));
    ASSERT_TRUE(Live(toPc));
    char name[] = "T.TXT";
    uint16_t h = TXFILECREATE(name, 1);
    ASSERT_NE(h, 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, 59, 60, XF_ENABLE, 0), 0);
    EXPECT_FALSE(Live(toHost));
    EXPECT_TRUE(Live(toPc));
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, 60, 59, XF_ENABLE, 0), 0);
    EXPECT_FALSE(Live(toPc));
    EXPECT_EQ(TXFILECLOSE(h), 1);
    uint16_t r = 0;
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xA441, &r, 60), 1);
    EXPECT_EQ(r, 0xA1CD);
    ASSERT_EQ(TXFILEHOST2MICRODBCS(0xA1CD, &r, 60), 1);
    EXPECT_EQ(r, 0xA441);
}

}  // namespace
