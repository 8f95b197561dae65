// Many threads at once, each a task of its own working its own files through the text
// mode, character-set translation and compression, while all of them share the
// library-wide caches (Unicode tables, translation tables, the system character set,
// the scratch state of buffer translation). Run under ThreadSanitizer (tsan preset) this
// shows no race; in every build it shows that every thread reads back its own bytes and
// its own error code.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 25;

// Pairs of sets that, taken in turn by eight threads, keep the six-slot Unicode cache
// and the three-entry table cache loading and dropping all the time.
struct Pair {
    uint16_t source, target;
};
constexpr Pair kPairs[] = {{15, 31}, {26, 31}, {5, 15}, {6, 15},  {31, 26}, {15, 6},
                           {27, 31}, {28, 15}, {15, 5}, {31, 15}, {29, 31}, {26, 15}};

std::string Text(int thread, int round) {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        s += "line " + std::to_string(thread) + "." + std::to_string(round) +
             " caf\xE9 \xC4\xD6\xDC";
        s += static_cast<char>(0xA0 + (i * 7 + thread) % 96);
        s += "   \n";
    }
    return s;
}

// One transfer: written through text mode and a translation, read back through the
// reverse translation; gives the bytes read, and the buffer translation of the text.
struct Result {
    std::string file, buffer;
    uint8_t table[256];
};

bool Transfer(const std::string &dosName, const Pair &p, const std::string &text, Result *out) {
    char name[TXFILE_NAME_MAX];
    std::snprintf(name, sizeof name, "%s", dosName.c_str());
    uint16_t h = TXFILECREATE(name, 1);
    if (!h) return false;
    bool ok = TXFILESETTRANSLATION(h, TM_LF_ENDS_LINE | TM_EOL_AS_CRLF | TM_DROP_TRAILING_SPACES,
                                   8) == 0 &&
              TXFILESETCHARSETFLAGS(h, p.source, p.target, XF_ENABLE, 0) == 0;
    uint16_t put = 0;
    ok = ok && TXFILEWRITE(h, text.data(), static_cast<uint16_t>(text.size()), &put);
    ok = TXFILECLOSE(h) == 1 && ok;
    h = TXFILEOPEN(name, 0);
    if (!h) return false;
    ok = ok && TXFILESETCHARSETFLAGS(h, p.target, p.source, XF_ENABLE, 0) == 0 &&
         TXFILESETCOMPRESSION(h, COMPRESS_SPACES) == 0;
    char buf[700];
    out->file.clear();
    for (uint16_t got = 1; ok && got;) {
        ok = TXFILEREAD(h, buf, sizeof buf, &got) == 1;
        out->file.append(buf, got);
    }
    ok = TXFILECLOSE(h) == 1 && ok;
    std::vector<char> src(text.begin(), text.end());
    std::vector<char> dst(text.size() + 1);
    ok = ok && TXFILETRANSLATEBUFFEREXT(src.data(), static_cast<int16_t>(src.size()), dst.data(),
                                        static_cast<int16_t>(dst.size()), p.source, p.target,
                                        XF_ENABLE, 0) == 0;
    out->buffer.assign(dst.data());
    ok = ok && TXFILESETUPXLAT(p.source, p.target, out->table, 256, '?', XB_FALLBACK) == 1;
    return ok;
}

// A failure each thread makes on purpose, with its code; no other call of the thread
// fails, so the code must still be there at the end of the round.
struct Failure {
    int code;
    void (*make)();
};
const Failure kFailures[] = {
    {5, []() { TXFILEVALIDATEFILENAME(""); }},
    {18, []() { TXFILEVALIDATEFILENAME("NINECHARS.TXT"); }},
    {19, []() { TXFILEVALIDATEFILENAME("A.LONG"); }},
    {11, []() { TXFILECLOSE(0); }},
    {6,
     []() {
         char n[] = "C:\\NO\\SUCH\\F.TXT";
         TXFILEOPEN(n, 0);
     }},
    {2,
     []() {
         char n[] = "C:\\REF\\R.TXT";
         TXFILECREATE(n, 0);  // exists: not replaced
     }},
    {16, []() { TXFILETRANSLATEBUFFEREXT(nullptr, 0, nullptr, 0, 15, 31, XF_ENABLE, 0); }},
    {3,
     []() {
         char n[] = "Q:\\";
         TXFILESETPATH(n);
     }},
};

class Threads : public txftest::TempDrive {};

TEST_F(Threads, EachThreadItsOwnFilesAndErrorCode) {
    // The answers of one thread alone are the reference for all of them.
    std::vector<Result> reference(std::size(kPairs));
    for (size_t i = 0; i < std::size(kPairs); ++i) {
        char dir[] = "C:\\REF";
        TXFILECREATEDIR(dir);
        ASSERT_TRUE(Transfer("C:\\REF\\R.TXT", kPairs[i], Text(0, 0), &reference[i]));
    }
    for (int t = 0; t < kThreads; ++t) {
        char dir[TXFILE_NAME_MAX];
        std::snprintf(dir, sizeof dir, "C:\\T%d", t);
        ASSERT_EQ(1, TXFILECREATEDIR(dir));
    }
    std::atomic<long> operations{0};
    std::atomic<int> wrongBytes{0}, wrongCodes{0}, failedCalls{0};
    auto work = [&](int t) {
        const Failure &mine = kFailures[t % std::size(kFailures)];
        for (int r = 0; r < kRounds; ++r) {
            TXFILEERRORCLEAR();
            if (TXFILEERRORVAL() != 0) ++wrongCodes;
            mine.make();
            for (int f = 0; f < 3; ++f) {
                size_t which = (t + r + f) % std::size(kPairs);
                Result got;
                std::string name = "C:\\T" + std::to_string(t) + "\\F" + std::to_string(f) + ".TXT";
                if (!Transfer(name, kPairs[which], Text(0, 0), &got)) ++failedCalls;
                if (got.file != reference[which].file || got.buffer != reference[which].buffer ||
                    std::memcmp(got.table, reference[which].table, 256) != 0)
                    ++wrongBytes;
                operations += 14;  // the exports one transfer calls
            }
            char local[TXFILE_NAME_MAX], full[TXFILE_NAME_MAX];
            TXFILEMAKELOCALNAME("host.file.name;2", local);
            TXFILEGETFULLNAME("..\\X.TXT", full);
            (void)TXFILEGETACP();
            uint16_t m = TXFILEINITMATCH(("C:\\T" + std::to_string(t) + "\\*.TXT").c_str(),
                                         MF_FILES, nullptr, nullptr, nullptr);
            char found[TXFILE_NAME_MAX];
            int count = 0;
            while (TXFILEGETMATCH(m, found)) ++count;
            TXFILEDONEMATCH(m);
            if (count != 3) ++wrongBytes;
            operations += 6 + count;
            // A success never clears the code: this thread's failure is still there.
            if (TXFILEERRORVAL() != mine.code) {
                ++wrongCodes;
                std::printf("DBG t=%d want %d got %d\n", t, mine.code, TXFILEERRORVAL());
            }
            operations += 3;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t) pool.emplace_back(work, t);
    for (std::thread &th : pool) th.join();
    EXPECT_EQ(0, failedCalls.load());
    EXPECT_EQ(0, wrongBytes.load());
    EXPECT_EQ(0, wrongCodes.load());
    std::printf("threads: %d threads x %d rounds, %ld export calls\n", kThreads, kRounds,
                operations.load());
    RecordProperty("operations", static_cast<int>(operations.load()));
}

// Tasks named explicitly: two threads that name the same task share its code, and a
// thread that names another task no longer sees its own.
TEST_F(Threads, ExplicitTasksKeepTheirCodes) {
    std::thread a([] {
        txfile_host_set_task(0x4001);
        TXFILEERRORCLEAR();
        TXFILEVALIDATEFILENAME("A.LONG");  // 19
    });
    a.join();
    std::thread b([] {
        txfile_host_set_task(0x4001);
        EXPECT_EQ(19, TXFILEERRORVAL());
        txfile_host_set_task(0x4002);
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILEERRORVAL());
        txfile_host_set_task(0x4001);
        EXPECT_EQ(19, TXFILEERRORVAL());
        txfile_host_set_task(0);
    });
    b.join();
}

}  // namespace
