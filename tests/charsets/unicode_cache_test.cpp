// The six-slot Unicode-table cache: what serves which number, and which load is dropped.
#include <gtest/gtest.h>

#include <vector>

#include "charsets/unicode_table.h"

namespace txf {
namespace {

// Lists the cached set numbers from oldest load to newest; only the first n entries of the array
// are filled.
std::vector<CharSetId> Contents() {
    CharSetId ids[kUnicodeCacheSlots];
    size_t n = UnicodeCacheContents(ids);
    return {ids, ids + n};
}

class UnicodeCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetUnicodeCache(); }
};

// Eviction goes by load order, not by use: the hit on 26 does not move it to the back, so 33
// pushes it out.
TEST_F(UnicodeCacheTest, SeventhLoadDropsTheOldestEvenIfUsedMost) {
    const CharSetId first[] = {26, 31, 15, 5, 6, 32};
    for (CharSetId id : first) ASSERT_NE(LoadUnicodeTable(id), nullptr) << id;
    const uint16_t *t26 = LoadUnicodeTable(26);  // a hit: the order stays
    ASSERT_NE(t26, nullptr);
    EXPECT_EQ(t26[0x41], 0x0041);
    EXPECT_EQ(Contents(), (std::vector<CharSetId>{26, 31, 15, 5, 6, 32}));

    const uint16_t *t33 = LoadUnicodeTable(33);
    ASSERT_NE(t33, nullptr);
    EXPECT_EQ(Contents(), (std::vector<CharSetId>{31, 15, 5, 6, 32, 33}));
    // A returned pointer is good only until its slot is reused: from here on t26 reads the table
    // of 33.
    EXPECT_EQ(t33, t26) << "the dropped slot's buffer is reused";
    EXPECT_EQ(t33[0x85], 0x016F);  // u with ring above in 852
}

// The upper half of the shared table maps byte b to 0xF800 + (b - 0x80), so 0xFF gives 0xF87F.
// Requests for the other numbers are served from the entry for 51 and take no slot of their own.
TEST_F(UnicodeCacheTest, DoubleByteSetsShareTheTableOf51) {
    const uint16_t *t51 = LoadUnicodeTable(51);
    ASSERT_NE(t51, nullptr);
    EXPECT_EQ(t51[0x41], 0x0041);
    EXPECT_EQ(t51[0x80], 0xF800);
    EXPECT_EQ(t51[0xFF], 0xF87F);
    std::vector<CharSetId> served;
    for (CharSetId id = 52; id <= 62; ++id) served.push_back(id);
    served.push_back(73);
    served.push_back(77);
    for (CharSetId id : served) EXPECT_EQ(LoadUnicodeTable(id), t51) << id;
    EXPECT_EQ(Contents(), std::vector<CharSetId>{51});
}

TEST_F(UnicodeCacheTest, NumbersWithoutATableGiveNoneAndClaimNothing) {
    ASSERT_NE(LoadUnicodeTable(26), nullptr);
    // 47 has no table; 8..13 are 256-byte resources, too short; the others do not exist.
    for (CharSetId id : {47, 8, 9, 10, 11, 12, 13, 0, 1, 14, 69, 70, 83, 84, 90, 264, 65535})
        EXPECT_EQ(LoadUnicodeTable(id), nullptr) << id;
    // With slots still free, a failed load leaves the contents as they were.
    EXPECT_EQ(Contents(), std::vector<CharSetId>{26});
}

// The oldest entry is given up even though the load then fails: asking for 9 costs set 15 its
// place and leaves five entries. The next good load, 21, takes the free slot and drops nothing.
TEST_F(UnicodeCacheTest, AFailedLoadIntoAFullCacheStillDropsTheOldest) {
    for (CharSetId id : {15, 16, 17, 18, 19, 20}) ASSERT_NE(LoadUnicodeTable(id), nullptr);
    EXPECT_EQ(LoadUnicodeTable(9), nullptr);
    EXPECT_EQ(Contents(), (std::vector<CharSetId>{16, 17, 18, 19, 20}));
    ASSERT_NE(LoadUnicodeTable(21), nullptr);
    EXPECT_EQ(Contents(), (std::vector<CharSetId>{16, 17, 18, 19, 20, 21}));
}

}  // namespace
}  // namespace txf
