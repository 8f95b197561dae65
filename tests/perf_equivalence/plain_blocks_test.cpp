// The plain block write path (whole blocks in one DOS write, the block a call leaves
// waiting written together with the next call's blocks) against the stream's byte loop:
// the same result, count, error and file-side count from every call, the same close and
// the same file, on a drive that fills up and when a DOS write fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

struct Transcript {
    std::string calls;
    bool failed = false;
    uint64_t writtenAtFirstFailure = 0;  // the stream's DOS total just after it
};

class PlainWrites : public txftest::TempDrive {
  protected:
    // Writes `data` in calls of the sizes `cuts` gives in turn, through TXFILEWRITE or one
    // StreamPutByte a byte; `quota` bytes may reach the disk (-1: no limit), and the DOS
    // call `failAt` after the create fails (0: none). After the first failure the disk has
    // room again.
    Transcript Run(const std::string &data, const std::vector<uint16_t> &cuts, bool blocks,
                   int64_t quota = -1, unsigned long failAt = 0) {
        Transcript run;
        char name[TXFILE_NAME_MAX] = "OUT.DAT";
        const uint16_t h = TXFILECREATE(name, 1);
        EXPECT_NE(h, 0);
        txf::FileObject *fo = txf::LookupFile(h);
        txfile_host_set_quota('C', quota);
        if (failAt) txfile_host_fail_dos_call(failAt);
        for (size_t at = 0, k = 0; at < data.size(); ++k) {
            const auto n =
                static_cast<uint16_t>(std::min<size_t>(cuts[k % cuts.size()], data.size() - at));
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            TXFILEERRORCLEAR();
            uint16_t put = 0;
            int16_t rc = 1;
            if (blocks) {
                rc = TXFILEWRITE(h, p, n, &put);
            } else {
                for (uint16_t i = 0; i < n && rc; ++i)
                    rc = txf::StreamPutByte(fo->stream, p[i]) == txf::ByteFailed ? 0 : 1;
                put = rc ? n : 0;
            }
            if (!rc && !run.failed) {
                run.failed = true;
                run.writtenAtFirstFailure = fo->stream->writeTotal;
                // Room again: what waits in the buffer reaches the file, and shows.
                txfile_host_set_quota('C', -1);
            }
            run.calls += std::to_string(rc) + " " + std::to_string(put) + " e" +
                         std::to_string(rc ? 0 : TXFILEERRORVAL()) + " w" +
                         std::to_string(TXFILEGETBYTESWRITTEN(h, 1)) + "\n";
            at += n;
        }
        txfile_host_fail_dos_call(0);
        TXFILEERRORCLEAR();
        const int16_t closed = TXFILECLOSE(h);
        run.calls += "close " + std::to_string(closed) + " e" + std::to_string(TXFILEERRORVAL());
        txfile_host_set_quota('C', -1);
        run.calls += "\n" + readHostFile("OUT.DAT");
        return run;
    }
};

std::string Bytes(size_t size) {
    std::mt19937 rng(17);
    std::string s(size, 0);
    for (char &c : s) c = static_cast<char>(rng());
    return s;
}

const std::vector<std::vector<uint16_t>> kCuts = {
    {61440}, {65535}, {4096}, {8192, 1, 12289, 4095, 40000}, {8191, 30000, 16, 65535, 4097}};

TEST_F(PlainWrites, MatchTheByteLoopInCallsOfManySizes) {
    const std::string data = Bytes(400000);
    for (const auto &cuts : kCuts)
        EXPECT_EQ(Run(data, cuts, true).calls, Run(data, cuts, false).calls)
            << "first cut " << cuts[0];
}

// The disk fills inside the waiting block, at its end, inside the blocks written with
// it and between calls.
TEST_F(PlainWrites, DiskFullAtManyPoints) {
    const std::string data = Bytes(300000);
    for (int64_t quota : {0, 1, 4095, 4096, 4097, 57344, 61439, 61440, 61441, 65536, 65537,
                          122880, 122881, 126976, 200000})
        for (const auto &cuts : kCuts) {
            const Transcript fast = Run(data, cuts, true, quota);
            EXPECT_TRUE(fast.failed);
            EXPECT_EQ(fast.calls, Run(data, cuts, false, quota).calls)
                << "quota " << quota << " first cut " << cuts[0];
        }
}

// A DOS write that fails outright moves nothing: the call fails with the byte loop's
// state at the flush of the first block that write held, which is its own DOS call there.
TEST_F(PlainWrites, FailedWriteStopsAtTheFlushOfItsFirstBlock) {
    const std::string data = Bytes(300000);
    for (unsigned long nth = 1; nth <= 8; ++nth)
        for (const auto &cuts : kCuts) {
            const Transcript fast = Run(data, cuts, true, -1, nth);
            ASSERT_EQ(fast.writtenAtFirstFailure % txf::StreamBufferSize, 0u);
            const unsigned long block = fast.writtenAtFirstFailure / txf::StreamBufferSize;
            EXPECT_EQ(fast.calls, Run(data, cuts, false, -1, fast.failed ? block + 1 : 0).calls)
                << "write " << nth << " first cut " << cuts[0];
        }
}

}  // namespace
