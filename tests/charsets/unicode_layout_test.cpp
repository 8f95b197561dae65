// The parts of the terminal tables that are our own arrangement: their layout, the
// telling positions, and that the pieces are what the sets are known to hold.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "charsets/unicode_table.h"

namespace txf {
namespace {

// Gives a copy of entries first..last, both ends included, or an empty vector when the set has no
// table, so callers check the size. Being a copy, a result outlives the cache reset of the next
// call, and two results can be compared.
std::vector<uint16_t> Entries(CharSetId id, int first, int last) {
    ResetUnicodeCache();
    const uint16_t *t = LoadUnicodeTable(id);
    if (!t) return {};
    return {t + first, t + last + 1};
}

// Both ends of a range count as inside, and one matching range is enough, so ranges may overlap.
bool Within(uint16_t v, std::initializer_list<std::pair<uint16_t, uint16_t>> ranges) {
    for (auto [lo, hi] : ranges)
        if (v >= lo && v <= hi) return true;
    return false;
}

// One run of bytes, first..last inclusive, whose entries must lie in the union of `ranges`. A set
// with two separate runs takes two rows, as 88 does.
struct Layout {
    CharSetId id;
    int first, last;
    std::initializer_list<std::pair<uint16_t, uint16_t>>
        ranges;  // where every entry lies; all distinct
};

// kPrivate stops at U+E93A, one short of the U+E93B that marks reserved positions, so a reserved
// entry in set 50's run fails the test.
constexpr std::pair<uint16_t, uint16_t> kBox{0x2500, 0x257F}, kBlocks{0x2580, 0x25A1},
    kBrackets{0x239B, 0x23AD}, kArrows{0x2190, 0x2193}, kShapes{0x25A0, 0x25CF},
    kPrivate{0xE000, 0xE93A};

TEST(UnicodeLayout, OwnArrangementsHoldTheirKindOfPieces) {
    const Layout layouts[] = {
        {7, 0xA0, 0xDF, {kBox, kBlocks, kBrackets}},
        {43, 0x01, 0x1F, {kBox, kBlocks, kArrows, kShapes}},
        {48,
         0x02,
         0x1E,
         {{0x00A3, 0x00B7},
          {0x03C0, 0x03C0},
          {0x2260, 0x2265},
          {0x23BA, 0x23BD},
          {0x2409, 0x2424},
          kBox,
          kBlocks}},
        {49, 0x20, 0x7C, {kBox}},
        {50, 0x40, 0x61, {kPrivate}},
        {86, 0x80, 0x9F, {kBox, kBlocks}},
        {88, 0xDB, 0xDE, {kBox}},
        {88, 0xFB, 0xFE, {kBox, kBlocks}},
    };
    for (const Layout &l : layouts) {
        std::vector<uint16_t> e = Entries(l.id, l.first, l.last);
        // A table that did not load gives size 0 here and stops the test. For set 7 the expected
        // size is DFh - A0h + 1 = 64.
        ASSERT_EQ(e.size(), static_cast<size_t>(l.last - l.first + 1)) << l.id;
        for (size_t i = 0; i < e.size(); ++i)
            EXPECT_TRUE(Within(e[i], l.ranges)) << "set " << l.id << " byte " << l.first + i;
        // The std::set drops duplicates, so equal sizes mean that no value occurs twice in the
        // run.
        EXPECT_EQ(std::set<uint16_t>(e.begin(), e.end()).size(), e.size()) << l.id;
    }
}

TEST(UnicodeLayout, RepeatsAndSharedPieces) {
    struct Same {
        CharSetId a;
        int aFirst;
        CharSetId b;
        int bFirst;
        int count;
    };
    // Sets 44 and 45 are both held against 43, which makes them equal to each other too. The count
    // includes the first byte: 31 entries from E0h end at FEh.
    const Same same[] = {
        {7, 0xE0, 7, 0xC0, 31},    // E0h..FEh repeat C0h..DEh
        {44, 0x01, 43, 0x01, 31},  // the terminal graphics of 43, 44 and 45
        {45, 0x01, 43, 0x01, 31},
        {49, 0xA0, 48, 0x20, 95},  // DEC Technical in both
    };
    for (const Same &s : same)
        EXPECT_EQ(Entries(s.a, s.aFirst, s.aFirst + s.count - 1),
                  Entries(s.b, s.bFirst, s.bFirst + s.count - 1))
            << s.a << " vs " << s.b;
}

TEST(UnicodeLayout, TellingPositions) {
    struct Entry {
        CharSetId id;
        int at;
        uint16_t value;
    };
    // FFFFh stands for a byte without a character. Several rows sit on both sides of an edge: in
    // set 50, 1Fh is unmapped and 20h starts the run at U+2400.
    const Entry entries[] = {
        {48, 0x00, 0x0020}, {48, 0x01, 0x2666}, {48, 0x1F, 0x25AA}, {48, 0x02, 0x2592},
        {48, 0x12, 0x2500}, {48, 0x3C, 0x2264}, {48, 0x3E, 0x2265}, {48, 0x3F, 0x222B},
        {48, 0x42, 0x221E}, {48, 0x56, 0x221A}, {48, 0x61, 0x03B1}, {48, 0x7E, 0x2193},
        {48, 0x7F, 0xFFFF}, {49, 0x20, 0x2500}, {49, 0x80, 0x263A}, {49, 0x9F, 0x2302},
        {50, 0x20, 0x2400}, {50, 0x3F, 0x241F}, {50, 0x1F, 0xFFFF}, {50, 0x62, 0xFFFF},
        {7, 0x41, 0x0041},  {7, 0x7F, 0x007F},  {7, 0x1F, 0xFFFF},  {7, 0xFF, 0xFFFF},
        {43, 0x00, 0xFFFF}, {43, 0xC0, 0x3164}, {43, 0xC1, 0x3131}, {43, 0xFC, 0x3163},
        {44, 0xA1, 0x3002}, {44, 0xA6, 0x30F2}, {44, 0xB1, 0x30A2}, {44, 0xDD, 0x30F3},
        {30, 0x80, 0x060C}, {30, 0x81, 0x0660}, {30, 0x90, 0x0669}, {30, 0xC7, 0x0627},
        {81, 0xC1, 0x0430}, {81, 0xE1, 0x0410}, {81, 0xA0, 0xE93B}, {81, 0xFF, 0xFFFF},
        {66, 0xC0, 0x017D}, {66, 0xDB, 0x0160}, {66, 0xDC, 0x0110}, {66, 0xDD, 0x0106},
        {66, 0xDE, 0x010C}, {66, 0xE0, 0x017E}, {66, 0xFB, 0x0161}, {66, 0xFC, 0x0111},
        {66, 0xFD, 0x0107}, {66, 0xFE, 0x010D}, {64, 0xC1, 0x0391}, {64, 0xE1, 0x03B1},
        {74, 0xE0, 0x05D0}, {74, 0xFA, 0x05EA}, {75, 0xB1, 0x0020}, {75, 0xA1, 0x0021},
        {76, 0xC0, 0xE93B}, {76, 0xE0, 0x05D0}, {85, 0xA1, 0x0E01}, {85, 0xFB, 0x0E5B},
        {89, 0x80, 0xF880}, {89, 0x9F, 0xF89F},
    };
    for (const Entry &e : entries) {
        std::vector<uint16_t> v = Entries(e.id, e.at, e.at);
        // Guards v[0] below, since a failed load gives an empty vector.
        ASSERT_EQ(v.size(), 1u) << e.id;
        EXPECT_EQ(v[0], e.value) << "set " << e.id << " byte " << e.at;
    }
}

}  // namespace
}  // namespace txf
