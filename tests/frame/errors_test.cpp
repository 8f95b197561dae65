// The per-task error state, the message table and the DOS error map.
#include "frame/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "frame/windows.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

// Checks the error messages, the DOS error map, the error code kept for each task, and the exit
// routine. The table below is indexed by the magnitude of a code, so its order is the numbering
// the tests expect. A code goes in through SetError and comes back through TXFILEERRORVAL. Most
// state tests run in new threads, so that each starts as a task with no code recorded and leaves
// the main thread's state alone.
const char *const kTexts[] = {
    "No file error has occurred",
    "Access denied",
    "File already exists",
    "Invalid drive name",
    "Invalid file handle",
    "Invalid file name",
    "Invalid path name",
    "Access sharing violation",
    "Too many files",
    "Misc file error",
    "Out of memory",
    "Invalid file handle",
    "Out of disk space",
    "Conflicting compression options enabled",
    "Unable to insert data into file stream",
    "Trying to insert too much data into file stream",
    "Internal error (0x0001)",
    "Transfer aborted--record longer than 32767 bytes",
    "File name longer than 8 characters",
    "File extension longer than 3 characters",
    "Trying to remove current directory",
};

TEST(ErrorString, EveryCodeHasItsTextAndNegativeCodesMeanTheirMagnitude) {
    for (int code = 0; code <= 20; ++code) {
        for (int sign : {1, -1}) {
            char buf[128];
            // The fill leaves no stray zero, so the comparison below depends on the call writing
            // its own NUL.
            std::memset(buf, 'x', sizeof buf);
            int16_t n = TXFILEERRORSTRING(static_cast<int16_t>(sign * code), buf, sizeof buf);
            EXPECT_STREQ(kTexts[code], buf) << code;
            EXPECT_EQ(static_cast<int16_t>(std::strlen(kTexts[code])), n) << code;
        }
    }
}

TEST(ErrorString, BufferRulesFollowLoadString) {
    struct Case {
        int16_t code;
        uint16_t size;
        // Null marks a code without a message, for which the buffer must keep its fill.
        const char *text;
        int16_t result;
    } cases[] = {
        {12, 5, "Out ", 4},  // size-1 characters and a NUL
        {12, 1, "", 0},      // room for the NUL only
        {-12, 18, "Out of disk space", 17},
        {21, 64, nullptr, 0},  // no message: nothing written
        {-32768, 64, nullptr, 0},
        {32767, 64, nullptr, 0},
    };
    for (const Case &c : cases) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(c.result, TXFILEERRORSTRING(c.code, buf, c.size)) << c.code;
        if (c.text)
            EXPECT_STREQ(c.text, buf) << c.code;
        else
            EXPECT_EQ('#', buf[0]) << c.code;
        // Looks at the first byte past the given size: size 5 checks buf[5]. A size of 64 covers
        // the whole buffer, so its last byte is checked instead, which these short texts never
        // reach.
        EXPECT_EQ('#', buf[c.size < sizeof buf ? c.size : 63]) << "wrote past the size";
    }
    EXPECT_EQ(0, TXFILEERRORSTRING(1, nullptr, 10));
    char one[1] = {'#'};
    EXPECT_EQ(0, TXFILEERRORSTRING(1, one, 0));
    EXPECT_EQ('#', one[0]);
}

TEST(DosErrorMap, KnownCodesAndTheRest) {
    struct {
        // DOS codes without an entry of their own, such as 18 and 0xFFFF, give 9, "Misc file
        // error".
        uint16_t dos, code;
    } cases[] = {{0, 0},  {2, 5},  {3, 6},  {4, 8}, {5, 1},  {6, 4},  {15, 3},    {16, 20},
                 {80, 2}, {32, 9}, {18, 9}, {1, 9}, {31, 9}, {17, 9}, {0xFFFF, 9}};
    for (auto c : cases) EXPECT_EQ(c.code, txf::MapDosError(c.dos)) << c.dos;
}

TEST(ErrorState, EachTaskKeepsItsOwnCode) {
    uint16_t seen[2] = {99, 99};
    uint16_t fresh[2] = {99, 99};
    auto worker = [&](int i, uint16_t code) {
        fresh[i] = TXFILEERRORVAL();  // a new task has no record yet
        {
            txf::ExportLock lock;
            txf::SetError(code);
        }
        // Yielding lets the two threads interleave, so a code slot shared between them would
        // likely show the other's value.
        for (int k = 0; k < 2000; ++k) std::this_thread::yield(), (void)TXFILEERRORVAL();
        seen[i] = TXFILEERRORVAL();
    };
    std::thread a(worker, 0, 5), b(worker, 1, 12);
    a.join();
    b.join();
    EXPECT_EQ(0, fresh[0]);
    EXPECT_EQ(0, fresh[1]);
    EXPECT_EQ(5, seen[0]);
    EXPECT_EQ(12, seen[1]);
}

TEST(ErrorState, ClearRecordsZeroAndSuccessKeepsTheCode) {
    std::thread t([] {
        txf::SetError(9);
        char buf[8];
        // Only "Access " fits in 8 bytes, yet the call succeeds and must leave the 9 alone.
        TXFILEERRORSTRING(1, buf, sizeof buf);  // a successful call
        EXPECT_EQ(9, TXFILEERRORVAL());
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILEERRORVAL());
    });
    t.join();
}

TEST(ErrorState, ExplicitTaskSharesItsCodeAcrossThreads) {
    std::thread a([] {
        txfile_host_set_task(4242);
        txf::SetError(17);
    });
    a.join();
    std::thread b([] {
        txfile_host_set_task(4242);
        EXPECT_EQ(17, TXFILEERRORVAL());
        // Zero ends the explicit task number; the thread then gets another one that is not zero.
        txfile_host_set_task(0);
        EXPECT_NE(4242, txf::GetCurrentTask());
        EXPECT_NE(0, txf::GetCurrentTask());
    });
    b.join();
}

TEST(ErrorState, NoRoomForARecordDropsTheCode) {
    std::thread t([] {
        // Makes one allocation fail: the first SetError is lost and reads back as 0, the second is
        // stored.
        txfile_host_fail_allocation(1);
        txf::SetError(3);
        EXPECT_EQ(0, TXFILEERRORVAL());
        txf::SetError(3);
        EXPECT_EQ(3, TXFILEERRORVAL());
    });
    t.join();
}

TEST(Exit, WepRunsUnloadHandlersAndGivesOne) {
    // Static, so the handler can count without capturing anything.
    static int calls = 0;
    txf::AddUnloadHandler([] { ++calls; });
    EXPECT_EQ(1, WEP(0));
    EXPECT_EQ(1, calls);
}

}  // namespace
