// The local heap: identifiers, kinds, the budget and allocation faults; global memory.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace {

using txf::HeapKind;

// Checks the local heap through its 16-bit identifiers, then global memory and resource lookup.
// Most heap tests allocate under one kind, observe the identifier, pointer or usage figure, and
// free the block again. A failed allocation shows as identifier 0 or a null pointer. The budget,
// the counter and the planned fault belong to the host, so they span successive calls and the
// order of the steps decides which allocation fails.
class LocalHeap : public txftest::FreshHost {};

TEST_F(LocalHeap, BlocksAreZeroFilledAndKnowTheirKind) {
    uint16_t id = txf::LocalAlloc(HeapKind::FileObject, 100);
    ASSERT_NE(0, id);
    auto *p = static_cast<uint8_t *>(txf::LocalLock(id, HeapKind::FileObject));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(0, p[i]);
    std::memset(p, 0xAB, 100);
    // Any matches a block of whatever kind, while a specific kind must equal the one given at
    // allocation, or the lock yields null.
    EXPECT_EQ(p, txf::LocalLock(id, HeapKind::Any));
    EXPECT_EQ(nullptr, txf::LocalLock(id, HeapKind::MatchContext));
    EXPECT_EQ(id, txf::LocalHandleOf(p));
    // Only the start address of a block maps back to its identifier; a pointer into the middle
    // gives 0.
    EXPECT_EQ(0, txf::LocalHandleOf(p + 1));
    txf::LocalFree(id);
    EXPECT_EQ(nullptr, txf::LocalLock(id, HeapKind::FileObject));
    EXPECT_EQ(nullptr, txf::LocalLock(0, HeapKind::Any));
    txf::LocalFree(0);
    txf::LocalFree(id);  // twice: ignored
}

TEST_F(LocalHeap, FreedIdentifiersAreNotGivenOutAgainSoon) {
    std::set<uint16_t> seen;
    for (int i = 0; i < 1000; ++i) {
        uint16_t id = txf::LocalAlloc(HeapKind::Buffer, 8);
        ASSERT_NE(0, id);
        EXPECT_TRUE(seen.insert(id).second) << "reused " << id;
        txf::LocalFree(id);
    }
}

// 70000 rounds exceed the 65535 nonzero values of a 16-bit identifier, so some must be given out
// again. The block held in keep stays allocated throughout, and its identifier must be passed over
// each time.
TEST_F(LocalHeap, IdentifiersWrapAroundWithoutZeroOrCollision) {
    uint16_t keep = txf::LocalAlloc(HeapKind::Buffer, 4);
    for (int i = 0; i < 70000; ++i) {
        uint16_t id = txf::LocalAlloc(HeapKind::Buffer, 4);
        ASSERT_NE(0, id);
        ASSERT_NE(keep, id);
        txf::LocalFree(id);
    }
    EXPECT_NE(nullptr, txf::LocalLock(keep, HeapKind::Buffer));
    txf::LocalFree(keep);
}

TEST_F(LocalHeap, TheBudgetLimitsWhatIsInUse) {
    txfile_host_set_heap_budget(1000);
    size_t base = txfile_host_heap_in_use();
    ASSERT_LE(base, 1000u);
    // Fills the budget to the last byte whatever was already in use: with 40 bytes taken, this
    // asks for 960. The request fits only if a block is charged no more than its requested size,
    // and one further byte must then fail.
    uint16_t a = txf::LocalAlloc(HeapKind::Buffer, 1000 - base);
    ASSERT_NE(0, a);
    EXPECT_EQ(0, txf::LocalAlloc(HeapKind::Buffer, 1));
    EXPECT_EQ(nullptr, txf::LocalAllocPtr(HeapKind::Buffer, 1));
    txf::LocalFree(a);
    EXPECT_EQ(base, txfile_host_heap_in_use());
    void *p = txf::LocalAllocPtr(HeapKind::Buffer, 10);
    ASSERT_NE(nullptr, p);
    EXPECT_NE(0, txf::LocalHandleOf(p));
    txf::LocalFreePtr(p);
    // The largest size_t must be refused as well. Added to a nonzero usage it would wrap to a
    // small number that seems to fit the budget.
    EXPECT_EQ(0, txf::LocalAlloc(HeapKind::Buffer, static_cast<size_t>(-1)));
}

TEST_F(LocalHeap, TheNthAllocationFailsOnceAndIsCounted) {
    txfile_host_reset_counters();
    // The distance counts from the next allocation, so 3 lets got[0] and got[1] succeed and fails
    // got[2]. The fault is then spent, yet the failed call still counts towards the five.
    txfile_host_fail_allocation(3);
    std::vector<uint16_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(txf::LocalAlloc(HeapKind::Buffer, 16));
    EXPECT_NE(0, got[0]);
    EXPECT_NE(0, got[1]);
    EXPECT_EQ(0, got[2]);
    EXPECT_NE(0, got[3]);
    EXPECT_NE(0, got[4]);
    EXPECT_EQ(5u, txfile_host_allocations());
    for (uint16_t id : got) txf::LocalFree(id);
    // A pending fault survives a reset of the counters at its distance.
    txfile_host_fail_allocation(2);
    // The count stands at 5 here, so the fault is due at the seventh call. Once the count is back
    // at 0 it must be due at the second, as the next two allocations show.
    txfile_host_reset_counters();
    EXPECT_NE(nullptr, txf::LocalAllocPtr(HeapKind::Buffer, 1));
    EXPECT_EQ(nullptr, txf::LocalAllocPtr(HeapKind::Buffer, 1));
    txfile_host_fail_allocation(1);
    txfile_host_fail_allocation(0);  // switched off again
    uint16_t id = txf::LocalAlloc(HeapKind::Buffer, 1);
    EXPECT_NE(0, id);
    txf::LocalFree(id);
}

TEST(GlobalMemory, MovableBlocks) {
    uint32_t h = txf::GlobalAlloc(64);
    ASSERT_NE(0u, h);
    auto *p = static_cast<uint8_t *>(txf::GlobalLock(h));
    ASSERT_NE(nullptr, p);
    // The last of the 64 bytes is read to show that zero filling reaches the end of the block.
    EXPECT_EQ(0, p[63]);
    txf::GlobalUnlock(h);
    txf::GlobalFree(h);
    EXPECT_EQ(nullptr, txf::GlobalLock(h));
    txf::GlobalUnlock(h);
    txf::GlobalFree(h);
}

TEST(Resources, RegisteredTablesAreFoundByNumber) {
    static const uint8_t a[] = {1, 2, 3}, b[] = {9};
    static const txf::ResourceEntry table[] = {{60001, a, 3}, {60002, b, 1}};
    txf::RegisterResourceTable(table, 2);
    // Registering the same table twice must be accepted and leave its entries findable. The arrays
    // are static because the registration is not undone here and would otherwise outlast them.
    txf::RegisterResourceTable(table, 2);
    uint32_t size = 0;
    EXPECT_EQ(a, txf::FindResource(60001, &size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(b, txf::FindResource(60002, &size));
    EXPECT_EQ(nullptr, txf::FindResource(60003, &size));
    // A failed lookup clears the size, which still held 1 from the lookup of 60002.
    EXPECT_EQ(0u, size);
}

}  // namespace
