// TXFILEMICRO2HOSTDBCS and TXFILEHOST2MICRODBCS: the cases of each host code, the failure
// results, and the tables of set 60.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "doublebyte/dbcs.h"
#include "frame/windows.h"
#include "txfile.h"

namespace {

enum Dir { ToHost, ToPc };

struct Case {
    Dir dir;
    uint16_t set;
    uint16_t in;
    int16_t ok;
    uint16_t out;              // the result word afterwards
    uint16_t before = 0xABCD;  // the result word before the call
};

std::string Name(const Case &c) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s set %u %04Xh", c.dir == ToHost ? "to host" : "to PC", c.set,
                  c.in);
    return buf;
}

const Case kCases[] = {
    // Set 53: JIS X 0208 seven-bit.
    {ToHost, 53, 0x889F, 1, 0x3021},
    {ToPc, 53, 0x3021, 1, 0x889F},
    {ToHost, 53, 0x8140, 1, 0x2121},
    {ToHost, 53, 0xED40, 1, 0x7921},  // NEC-selected row
    {ToHost, 53, 0x9FFC, 1, 0x5E7E},
    {ToHost, 53, 0xE040, 1, 0x5F21},
    {ToHost, 53, 0xEAA4, 1, 0x7426},
    // Set 57: EUC.
    {ToHost, 57, 0x889F, 1, 0xB0A1},
    {ToPc, 57, 0xB0A1, 1, 0x889F},
    {ToHost, 57, 0xF040, 1, 0xF521},  // user-defined: supplementary (second byte 7-bit)
    {ToPc, 57, 0xF521, 1, 0xF040},
    {ToHost, 57, 0xFA5C, 1, 0xD463},  // IBM extension with a JIS X 0212 code
    {ToPc, 57, 0xD463, 1, 0xFA5C},
    // Set 52: user-defined rows and IBM extensions marked as supplementary.
    {ToHost, 52, 0xF040, 1, 0xF521},
    {ToPc, 52, 0xF521, 1, 0xF040},
    {ToHost, 52, 0xF49E, 1, 0xFD7E},
    {ToHost, 52, 0xF540, 1, 0xAB21},  // the rest of the user-defined area stays extended
    {ToHost, 52, 0xFA5C, 1, 0xD463},
    {ToPc, 52, 0xD463, 1, 0xFA5C},
    {ToHost, 52, 0xFA40, 1, 0xC021},  // no supplementary code...
    {ToPc, 52, 0xC021, 1, 0x81A0},    // ...so it comes back as the white square
    {ToHost, 52, 0xFC4B, 1, 0xC42C},
    {ToHost, 52, 0x4142, 0, 0xAB20},  // not a lead byte
    {ToPc, 52, 0xB121, 1, 0x81A0},    // supplementary code without an IBM character
    // Set 69: JIS X 0212 supplementary characters, host to PC only.
    {ToPc, 69, 0x5463, 1, 0xFA5C},
    {ToPc, 69, 0x3021, 1, 0x81A0},
    {ToHost, 69, 0x889F, 0, 0xAB20},
    // Sets 54 and 73: the 1978 ordering.
    {ToHost, 54, 0x88B1, 1, 0x724D},
    {ToHost, 54, 0xEA9F, 1, 0x3646},
    {ToPc, 54, 0x3646, 1, 0xEA9F},
    {ToPc, 54, 0x7421, 1, 0x8AE3},
    {ToHost, 54, 0x8AE3, 1, 0x7421},  // 3465h, the NEC variant
    {ToHost, 73, 0x8AE3, 1, 0x7421},
    {ToPc, 73, 0x724D, 1, 0x88B1},
    {ToHost, 54, 0x889F, 1, 0x3021},
    // Set 55: eight-bit JIS.
    {ToHost, 55, 0x889F, 1, 0xB0A1},
    {ToPc, 55, 0xB0A1, 1, 0x889F},
    {ToHost, 55, 0xF040, 1, 0xA121},
    {ToPc, 55, 0xA121, 1, 0xF040},
    {ToHost, 55, 0xFA40, 1, 0xC021},
    {ToPc, 55, 0xC021, 1, 0xFA40},
    // Set 56: eight-bit, 1978 ordering, box drawing as FEh plus one byte.
    {ToHost, 56, 0x849F, 1, 0xFE26},
    {ToHost, 56, 0x84AA, 1, 0xFE26},  // thick line
    {ToHost, 56, 0x84BE, 1, 0xFE25},  // cell 40h
    {ToPc, 56, 0xFE2B, 1, 0x84A0},
    {ToHost, 56, 0x88B1, 1, 0xF2CD},
    {ToPc, 56, 0xF2CD, 1, 0x88B1},
    {ToHost, 56, 0x889F, 1, 0xB0A1},
    // Set 51: the PC code itself.
    {ToHost, 51, 0x889F, 1, 0x889F},
    {ToHost, 51, 0xA1A1, 0, 0xAB20},
    {ToPc, 51, 0x889F, 1, 0x889F},
    {ToPc, 51, 0x4142, 1, 0x4142},  // first byte below 80h accepted
    {ToPc, 51, 0xB1A1, 0, 0xABCD},  // half-width katakana: nothing stored
    {ToPc, 51, 0xFD41, 0, 0x2041},
    {ToPc, 51, 0x8041, 0, 0x2041},
    // The value 0 always fails.
    {ToPc, 53, 0x0000, 0, 0x2000},
    {ToHost, 53, 0x0000, 0, 0xAB20},
    // Set 59: code page 950 checked.
    {ToHost, 59, 0xA440, 1, 0xA440},
    {ToHost, 59, 0xA43F, 1, 0x2020},
    {ToHost, 59, 0xA4A0, 1, 0x2020},
    {ToHost, 59, 0xA4FF, 1, 0x2020},
    {ToHost, 59, 0xA410, 1, 0xA410},
    {ToHost, 59, 0x8040, 0, 0xAB20},
    {ToPc, 59, 0xA4A1, 1, 0xA4A1},
    {ToPc, 59, 0xFF40, 0, 0x2040},
    // Sets 61 and 62.
    {ToHost, 61, 0xB0A1, 1, 0xB0A1},
    {ToHost, 62, 0xA040, 0, 0xAB20},
    {ToPc, 62, 0xA100, 1, 0xA100},
    {ToPc, 62, 0xFEFF, 1, 0xFEFF},
    {ToPc, 61, 0xFF00, 0, 0x2000},
    {ToPc, 61, 0xA0FF, 0, 0x20FF},
    // Set 77: ten second bytes exchanged.
    {ToHost, 77, 0xA15B, 1, 0xA131},
    {ToHost, 77, 0xA15F, 1, 0xA19F},
    {ToHost, 77, 0xA140, 1, 0xA130},
    {ToHost, 77, 0xA141, 1, 0xA141},  // letters stay
    {ToHost, 77, 0xA1A1, 1, 0xA1A1},
    {ToHost, 77, 0xA13F, 1, 0x2020},
    {ToHost, 77, 0x8041, 0, 0xAB20},
    {ToPc, 77, 0xA130, 1, 0xA140},
    {ToPc, 77, 0xA139, 1, 0xA17E},
    {ToPc, 77, 0xA19F, 1, 0xA15F},
    {ToPc, 77, 0xA12F, 1, 0x2020},
    {ToPc, 77, 0xA141, 1, 0xA141},
    // Set 60: through the tables.
    {ToHost, 60, 0xA440, 1, 0xA1A2},
    {ToHost, 60, 0xA441, 1, 0xA1CD},
    {ToPc, 60, 0xA1A2, 1, 0xA440},
    {ToPc, 60, 0xA1CD, 1, 0xA441},
    {ToHost, 60, 0xA43F, 1, 0x2020},
    {ToHost, 60, 0x8040, 0, 0xAB20},
    {ToPc, 60, 0x9041, 1, 0x2020},
    {ToPc, 60, 0xA1FF, 1, 0x2020},
    {ToPc, 60, 0xA11F, 1, 0x2020},
    {ToPc, 60, 0x7041, 0, 0x2041},
    // Sets this conversion does not handle.
    {ToHost, 58, 0x889F, 0, 0xAB20},
    {ToPc, 26, 0x3021, 0, 0x2021},
    {ToHost, 0, 0x889F, 0, 0xAB20},
};

class DbcsCases : public ::testing::TestWithParam<Case> {};

TEST_P(DbcsCases, Converts) {
    const Case &c = GetParam();
    uint16_t result = c.before;
    int16_t ok = c.dir == ToHost ? TXFILEMICRO2HOSTDBCS(c.in, &result, c.set)
                                 : TXFILEHOST2MICRODBCS(c.in, &result, c.set);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(result, c.out) << std::hex << "result " << result << " expected " << c.out;
}

INSTANTIATE_TEST_SUITE_P(Table, DbcsCases, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string n = Name(info.param);
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n + "_" + std::to_string(info.index);
});

TEST(DbcsConvert, NullResultPointerFails) {
    EXPECT_EQ(TXFILEMICRO2HOSTDBCS(0x889F, nullptr, 53), 0);
    EXPECT_EQ(TXFILEHOST2MICRODBCS(0x3021, nullptr, 53), 0);
}

// The user-defined and IBM areas out to the host and back. Set 55 carries them all. The
// seven-bit and EUC codes carry the first ten user-defined rows; the rest, and the IBM
// characters, travel as supplementary (JIS X 0212) codes: an IBM character's own code when
// it has one, else its extended row and cell without the high bit. Coming back, a
// supplementary code is the IBM character listed first with that code, or the white square.
TEST(DbcsConvert, UserDefinedAndIbmAreas) {
    std::vector<uint16_t> ibm;  // Shift-JIS code of each IBM position
    for (unsigned c = 0xFA40; c <= 0xFC4B; ++c)
        if ((c & 0xFF) >= 0x40 && (c & 0xFF) <= 0xFC && (c & 0xFF) != 0x7F)
            ibm.push_back(static_cast<uint16_t>(c));
    ASSERT_EQ(ibm.size(), 388u);
    auto expectedBack = [&](uint16_t pc, uint16_t set) -> uint16_t {
        if (set == 55 || pc <= 0xF4FC) return pc;
        uint16_t supplementary = txf::IbmRowsUp(txf::SjisToJis(pc)) & 0x7F7F;
        size_t p = std::find(ibm.begin(), ibm.end(), pc) - ibm.begin();
        if (p < ibm.size() && p >= 20 && txf::IbmSupplementTable[p - 20] != 0)
            supplementary = txf::IbmSupplementTable[p - 20];
        for (size_t j = 0; j < txf::IbmSupplementCount; ++j)
            if (txf::IbmSupplementTable[j] == supplementary) return ibm[j + 20];
        return 0x81A0;
    };
    for (uint16_t set : {52, 53, 55, 57}) {
        for (unsigned lead = 0xF0; lead <= 0xFC; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                uint16_t pc = static_cast<uint16_t>(lead << 8 | trail);
                if (trail == 0x7F || (pc > 0xF9FC && pc < 0xFA40) || pc > 0xFC4B) continue;
                uint16_t host = 0, back = 0;
                ASSERT_EQ(TXFILEMICRO2HOSTDBCS(pc, &host, set), 1);
                ASSERT_EQ(TXFILEHOST2MICRODBCS(host, &back, set), 1)
                    << std::hex << pc << " " << host;
                EXPECT_EQ(back, expectedBack(pc, set))
                    << std::hex << "set " << set << " pc " << pc << " host " << host;
            }
        }
    }
}

TEST(DbcsTables, Set60ResourcesHaveTheirLayout) {
    uint32_t handle = 0;
    const uint8_t *table = nullptr;
    ASSERT_EQ(txf::LoadDbcsTable(83, txf::MicroToHostBytes, &handle, &table), 1);
    EXPECT_NE(handle, 0u);
    // PC A440h: row A4h - 81h, column 40h - 40h.
    size_t at = 2 * ((0xA4 - 0x81) * 160 + 0);
    EXPECT_EQ(table[at] | table[at + 1] << 8, 0xA1A2);
    txf::GlobalUnlock(handle);
    txf::GlobalFree(handle);
    ASSERT_EQ(txf::LoadDbcsTable(84, txf::HostToMicroBytes, &handle, &table), 1);
    at = 2 * ((0xA1 - 0xA1) * 224 + (0xCD - 0x20));
    EXPECT_EQ(table[at] | table[at + 1] << 8, 0xA441);
    txf::GlobalUnlock(handle);
    txf::GlobalFree(handle);
}

TEST(DbcsTables, WrongCountOrNumberIsRefused) {
    uint32_t handle = 7;
    const uint8_t *table = nullptr;
    EXPECT_EQ(txf::LoadDbcsTable(83, txf::HostToMicroBytes, &handle, &table), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(txf::LoadDbcsTable(31, 512, &handle, &table), 0);
    EXPECT_EQ(txf::LoadDbcsTable(85, txf::MicroToHostBytes, &handle, &table), 0);
}

// Every PC code that set 60 carries comes back from the host unchanged, except the
// second code of a character that code page 950 holds twice.
TEST(DbcsTables, Set60RoundTrips) {
    int carried = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA0) continue;
            uint16_t pc = static_cast<uint16_t>(lead << 8 | trail), host = 0, back = 0;
            ASSERT_EQ(TXFILEMICRO2HOSTDBCS(pc, &host, 60), 1);
            if (host == txf::NOT_MAPPED) continue;
            ++carried;
            ASSERT_EQ(TXFILEHOST2MICRODBCS(host, &back, 60), 1);
            if (pc == 0xA2CC || pc == 0xA2CE)
                continue;  // code page 950 also has them at A451h, A4CAh
            EXPECT_EQ(back, pc) << std::hex << pc << " -> " << host;
        }
    }
    EXPECT_GT(carried, 8000);
}

TEST(DbcsTables, ReleasedTablesLoadAgain) {
    uint16_t r = 0;
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xA440, &r, 60), 1);
    ASSERT_EQ(TXFILEHOST2MICRODBCS(0xA1A2, &r, 60), 1);
    txf::ReleaseMicroToHostTable();
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xA441, &r, 60), 1);
    EXPECT_EQ(r, 0xA1CD);
    txf::ReleaseDbcsTables();
    ASSERT_EQ(TXFILEHOST2MICRODBCS(0xA1CD, &r, 60), 1);
    EXPECT_EQ(r, 0xA441);
    txf::ReleaseDbcsTables();
    txf::ReleaseDbcsTables();  // releasing twice is harmless
}

}  // namespace

namespace {

// The library's exit releases the tables; a later conversion loads them again.
TEST(DbcsTables, ExitReleasesAndLaterCallsReload) {
    uint16_t r = 0;
    ASSERT_EQ(TXFILEMICRO2HOSTDBCS(0xA440, &r, 60), 1);
    EXPECT_EQ(WEP(0), 1);
    ASSERT_EQ(TXFILEHOST2MICRODBCS(0xA1A2, &r, 60), 1);
    EXPECT_EQ(r, 0xA440);
    EXPECT_EQ(WEP(0), 1);
}

}  // namespace
