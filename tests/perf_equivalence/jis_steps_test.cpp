// The sixteen-byte steps of the double-byte writer's block path: the vector forms against
// the portable ones, and the pair conversion against JisToSjis for every pair of rows and
// cells in both halves.
#include "charsets/jis_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "doublebyte/dbcs.h"

namespace {

// Each call converts eight pairs, so the cell loop moves in strides of eight. Both forms get the
// same input, and the vector result is checked against JisToSjis before the portable one is
// compared with it.
TEST(JisSteps, EveryPairConvertsAsJisToSjis) {
    for (uint8_t half : {uint8_t{0}, uint8_t{0x80}})
        for (unsigned row = 0x21; row <= 0x7E; ++row)
            for (unsigned cell = 0x21; cell <= 0x7E; cell += 8) {
                uint8_t in[16], out[16], portable[16];
                for (unsigned i = 0; i < 8; ++i) {
                    in[2 * i] = static_cast<uint8_t>(row | half);
                    // The 94 cells don't divide by eight: the last stride starts at 79h and would
                    // run to 80h, so the clamp repeats 7Eh in its last three pairs and keeps every
                    // cell in range.
                    in[2 * i + 1] = static_cast<uint8_t>(std::min(cell + i, 0x7Eu) | half);
                }
                txf::jis_step::PairsToShiftJis(in, out);
                txf::jis_portable::PairsToShiftJis(in, portable);
                for (unsigned i = 0; i < 8; ++i) {
                    // JisToSjis is given the seven-bit pair, so both halves must yield the same
                    // Shift-JIS code.
                    const uint16_t want = txf::JisToSjis(
                        static_cast<uint16_t>((in[2 * i] & 0x7F) << 8 | (in[2 * i + 1] & 0x7F)));
                    ASSERT_EQ(out[2 * i] << 8 | out[2 * i + 1], want)
                        << std::hex << row << " " << cell;
                }
                ASSERT_EQ(std::memcmp(out, portable, 16), 0);
            }
}

// Windows of bytes drawn mostly from the edges of the ranges the steps and masks test.
TEST(JisSteps, ScansAsThePortableForms) {
    // 1Bh is listed twice to make ESC come up more often than the other edges.
    static const uint8_t kEdges[] = {0x00, 0x1B, 0x1B, 0x20, 0x21, 0x7E, 0x7F,
                                     0x80, 0x8E, 0xA0, 0xA1, 0xFE, 0xFF};
    // The fixed seed gives the same windows on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 200000; ++round) {
        uint8_t in[txf::kMaskBytes];
        for (uint8_t &b : in) {
            const unsigned r = rng();
            // About one byte in three is an edge; the rest are graphic bytes, 21h-7Eh or A1h-FEh,
            // with the half chosen per byte so that windows mix both.
            b = r % 3 == 0 ? kEdges[(r >> 2) % std::size(kEdges)]
                           : static_cast<uint8_t>((r >> 8) % 2 ? 0x21 + (r >> 9) % 0x5E
                                                               : 0xA1 + (r >> 9) % 0x5E);
        }
        uint8_t a[16], b[16];
        ASSERT_EQ(txf::jis_step::CopyUntilEsc(in, a), txf::jis_portable::CopyUntilEsc(in, b));
        // All sixteen bytes are expected in the output, even when the returned count stops short
        // of them.
        ASSERT_EQ(std::memcmp(a, in, 16), 0);
        ASSERT_EQ(txf::jis_step::CopyUntilHigh(in, a), txf::jis_portable::CopyUntilHigh(in, b));
        ASSERT_EQ(std::memcmp(a, in, 16), 0);
        for (uint8_t half : {uint8_t{0}, uint8_t{0x80}}) {
            ASSERT_EQ(txf::jis_step::GraphicPrefix(in, half),
                      txf::jis_portable::GraphicPrefix(in, half));
            ASSERT_EQ(txf::jis_step::GraphicMask(in, half),
                      txf::jis_portable::GraphicMask(in, half));
        }
        ASSERT_EQ(txf::jis_step::EscMask(in), txf::jis_portable::EscMask(in));
        ASSERT_EQ(txf::jis_step::HighMask(in), txf::jis_portable::HighMask(in));
    }
}

}  // namespace
