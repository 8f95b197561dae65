// The vector table lookup against the byte loop: tables that change no row, one row, the
// upper half, every row or a single byte, over every length around the 32-byte vector,
// at every alignment, in place and into a separate buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "streams/byte_scan.h"

namespace {

using Table = std::array<uint8_t, 256>;

Table Identity() {
    Table t;
    std::iota(t.begin(), t.end(), 0);
    return t;
}

// The identity with the bytes of [from, to) replaced by random values.
Table Changed(unsigned seed, int from, int to) {
    std::mt19937 rng(seed);
    Table t = Identity();
    for (int b = from; b < to; ++b) t[b] = static_cast<uint8_t>(rng());
    return t;
}

struct Case {
    const char *name;
    Table table;
};

std::vector<Case> Tables() {
    Table one = Identity();
    one[0x7F] = 0x20;  // a single byte in an otherwise unchanged row
    Table swap = Identity();
    std::reverse(swap.begin(), swap.end());
    return {{"identity", Identity()},
            {"one byte", one},
            {"row 9", Changed(1, 0x90, 0xA0)},
            {"upper half", Changed(2, 0x80, 0x100)},
            {"every row", Changed(3, 0, 256)},
            {"reversed", swap},
            {"rows 0 and 15", [] {
                 Table t = Changed(4, 0, 16);
                 Table u = Changed(5, 0xF0, 0x100);
                 std::copy(u.begin() + 0xF0, u.end(), t.begin() + 0xF0);
                 return t;
             }()}};
}

// Input that mixes runs of bytes below 80h (vectors that can be skipped) with every byte
// value.
std::vector<uint8_t> Input(unsigned seed, size_t n) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i / 40) % 3 == 0 ? rng() % 0x70 : rng() % 256);
    return v;
}

TEST(MapBytes, MatchesTheByteLoop) {
    for (const Case &c : Tables())
        for (size_t n :
             {0, 1, 31, 32, 33, 127, 128, 129, 159, 160, 161, 255, 256, 1000, 4096, 4097, 65535})
            for (size_t offset : {0, 1, 7, 31}) {
                std::vector<uint8_t> in = Input(static_cast<unsigned>(n + offset), n + offset);
                std::vector<uint8_t> want(n + offset, 0xAA), got(n + offset, 0xAA);
                txf::MapBytesScalar(c.table.data(), in.data() + offset, want.data() + offset, n);
                txf::MapBytes(c.table.data(), in.data() + offset, got.data() + offset, n);
                ASSERT_EQ(got, want) << c.name << " n " << n << " offset " << offset;
                // In place.
                std::vector<uint8_t> inplace = in;
                txf::MapBytes(c.table.data(), inplace.data() + offset, inplace.data() + offset, n);
                std::copy(in.begin(), in.begin() + offset, want.begin());
                ASSERT_EQ(inplace, want) << c.name << " in place, n " << n << " offset " << offset;
            }
}

// Every byte value through every position of a vector, for the tables above.
TEST(MapBytes, EveryByteAtEveryLane) {
    for (const Case &c : Tables())
        for (int lane = 0; lane < 32; ++lane) {
            std::vector<uint8_t> in(256 + 64, 0x41);
            std::vector<uint8_t> want(in.size()), got(in.size());
            for (int b = 0; b < 256; ++b) {
                in[lane + 32] = static_cast<uint8_t>(b);
                txf::MapBytesScalar(c.table.data(), in.data(), want.data(), in.size());
                txf::MapBytes(c.table.data(), in.data(), got.data(), in.size());
                ASSERT_EQ(got, want) << c.name << " byte " << b << " lane " << lane;
            }
        }
}

}  // namespace
