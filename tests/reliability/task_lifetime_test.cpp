// Tasks that come and go: every short-lived thread that calls the library is a task of
// its own, and gives its task number and error record back when it ends. However many
// threads have come and gone, the heap and its block count are where they started,
// opens still work and a new thread starts with no code.
//
// ThreadsComeAndGo.ShortLivedTasksGiveBackTheirRecords runs 100,000 threads (20,000 under
// AddressSanitizer, 3,000 under ThreadSanitizer); TXFILE_TASK_THREADS=N runs N.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frame/errors.h"
#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

// A thread costs far more under the sanitizers (ThreadSanitizer most), so their builds
// run fewer; the default build runs the 100,000.
#if defined(__SANITIZE_THREAD__)
constexpr long kDefaultThreads = 3000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kDefaultThreads = 20000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kDefaultThreads = 3000;
#elif __has_feature(address_sanitizer)
constexpr long kDefaultThreads = 20000;
#else
constexpr long kDefaultThreads = 100000;
#endif
#else
constexpr long kDefaultThreads = 100000;
#endif

long ThreadCount() {
    if (const char *v = std::getenv("TXFILE_TASK_THREADS")) {
        long n = std::strtol(v, nullptr, 10);
        if (n > 0) return n;
    }
    return kDefaultThreads;
}

// Named so that CI's ThreadSanitizer run (Threads*) takes these tests too.
class ThreadsComeAndGo : public txftest::TempDrive {};

// What one short-lived thread does: its first code must be 0, then it leaves a code
// of its own behind (a failure, or a clear), and every 64th opens a file.
struct Tally {
    std::atomic<long> freshNotZero{0}, wrongCode{0}, failedOpens{0};
};

void ShortLife(long i, Tally *tally) {
    if (TXFILEERRORVAL() != 0) ++tally->freshNotZero;
    switch (i % 4) {
        case 0:
            TXFILEVALIDATEFILENAME("NINECHARS.TXT");  // 18
            if (TXFILEERRORVAL() != 18) ++tally->wrongCode;
            break;
        case 1:
            TXFILEERRORCLEAR();
            break;
        case 2: {
            char name[] = "C:\\NO\\SUCH\\F.TXT";
            if (TXFILEOPEN(name, 0) != 0 || TXFILEERRORVAL() != 6) ++tally->wrongCode;
            break;
        }
        default:
            break;  // a task that only asked for its code
    }
    if (i % 64 == 0) {
        char name[] = "C:\\DATA.TXT";
        uint16_t h = TXFILEOPEN(name, 0);
        if (!h || TXFILECLOSE(h) != 1) ++tally->failedOpens;
    }
}

TEST_F(ThreadsComeAndGo, ShortLivedTasksGiveBackTheirRecords) {
    writeHostFile("DATA.TXT", "data");
    // This thread's own record first, so that it is not counted as a thread's leftover.
    TXFILEERRORCLEAR();
    const size_t heapBefore = txfile_host_heap_in_use();
    const size_t blocksBefore = txfile_host_heap_blocks();
    const long total = ThreadCount();
    constexpr int kAtOnce = 16;
    Tally tally;
    auto start = std::chrono::steady_clock::now();
    // Small stacks, which the C library keeps for the next thread, so that the run
    // measures the library and not the kernel's mapping of 8 MiB stacks.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    struct Job {
        long i;
        Tally *tally;
    };
    for (long done = 0; done < total;) {
        pthread_t batch[kAtOnce];
        Job jobs[kAtOnce];
        int n = 0;
        for (; n < kAtOnce && done < total; ++n, ++done) {
            jobs[n] = Job{done, &tally};
            ASSERT_EQ(0, pthread_create(
                             &batch[n], &attr,
                             [](void *p) -> void * {
                                 auto *job = static_cast<Job *>(p);
                                 ShortLife(job->i, job->tally);
                                 return nullptr;
                             },
                             &jobs[n]));
        }
        for (int k = 0; k < n; ++k) pthread_join(batch[k], nullptr);
    }
    pthread_attr_destroy(&attr);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(0, tally.freshNotZero.load()) << "a new thread read a code it never made";
    EXPECT_EQ(0, tally.wrongCode.load());
    EXPECT_EQ(0, tally.failedOpens.load());
    EXPECT_EQ(heapBefore, txfile_host_heap_in_use());
    EXPECT_EQ(blocksBefore, txfile_host_heap_blocks());
    char name[] = "C:\\DATA.TXT";
    uint16_t h = TXFILEOPEN(name, 0);
    EXPECT_NE(0, h);
    EXPECT_EQ(1, TXFILECLOSE(h));
    std::printf(
        "tasks: %ld short-lived threads in %.1f s; heap %zu bytes in %zu blocks "
        "before and %zu bytes in %zu blocks after\n",
        total, seconds, heapBefore, blocksBefore, txfile_host_heap_in_use(),
        txfile_host_heap_blocks());
    RecordProperty("threads", static_cast<int>(total));
}

// A number is given out again only once its record is gone: a named task's record
// stays with the number, so no new thread gets that number while it lives.
TEST_F(ThreadsComeAndGo, NamedTasksKeepTheirNumbersAndRecords) {
    std::thread a([] {
        txfile_host_set_task(0x5001);
        TXFILEVALIDATEFILENAME("A.LONG");  // 19, in the named task's record
    });
    a.join();
    std::vector<uint16_t> seen;
    for (int i = 0; i < 200; ++i) {
        std::thread t([&seen] {
            seen.push_back(txf::GetCurrentTask());
            EXPECT_EQ(0, TXFILEERRORVAL());
        });
        t.join();
    }
    for (uint16_t n : seen) EXPECT_NE(0x5001, n);
    std::thread b([] {
        txfile_host_set_task(0x5001);
        EXPECT_EQ(19, TXFILEERRORVAL());
        TXFILEERRORCLEAR();
        txfile_host_set_task(0);
    });
    b.join();
}

// A thread's own record goes with it; a thread that ends without calling the library
// costs nothing.
TEST_F(ThreadsComeAndGo, AThreadsRecordEndsWithIt) {
    TXFILEERRORCLEAR();
    size_t blocks = txfile_host_heap_blocks();
    uint16_t number = 0;
    std::thread t([&number] {
        TXFILEVALIDATEFILENAME("A.LONG");
        number = txf::GetCurrentTask();
        EXPECT_TRUE(txf::HasErrorRecord(number));
    });
    t.join();
    EXPECT_FALSE(txf::HasErrorRecord(number));
    EXPECT_EQ(blocks, txfile_host_heap_blocks());
    std::thread idle([] {});
    idle.join();
    EXPECT_EQ(blocks, txfile_host_heap_blocks());
}

}  // namespace
