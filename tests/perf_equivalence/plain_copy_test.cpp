// txfile_copy (whole blocks from file to file in the kernel) against TXFILEREAD followed
// by TXFILEWRITE through memory: the same result, counts, error, counters and DOS calls
// from every call, the same state of both files after it (what reads of the input give
// next, what the output holds at close), on a drive that fills up, when the Nth DOS call
// fails, and on a real file system that is full.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

struct CopyCase {
    std::vector<uint16_t> cuts;  // the counts of the calls, in turn
    size_t readFirst = 0;        // bytes read from the input before the copies
    size_t writeFirst = 0;       // bytes written to the output before the copies
    int64_t quota = -1;          // bytes the output drive takes (-1: no limit)
    unsigned long failAt = 0;    // the DOS call that fails, from the first copy (0: none)
};

class PlainCopies : public txftest::TempDrive {
  protected:
    // Copies IN.DAT (`inDrive`) to OUT.DAT (`outDrive`) with txfile_copy, or with the two
    // calls, and gives the transcript of every call and of the files' states afterwards.
    std::string Run(const CopyCase &k, bool copy, char inDrive = 'C', char outDrive = 'C') {
        std::string t;
        char in[TXFILE_NAME_MAX] = "C:\\IN.DAT", out[TXFILE_NAME_MAX] = "C:\\OUT.DAT";
        in[0] = inDrive;
        out[0] = outDrive;
        const uint16_t from = TXFILEOPEN(in, 0), to = TXFILECREATE(out, CREATE_REPLACE);
        EXPECT_NE(from, 0);
        EXPECT_NE(to, 0);
        std::vector<uint8_t> buf(65535);
        uint16_t n = 0;
        // Small reads first start the input's read-ahead.
        for (size_t at = 0; at < k.readFirst; at += 1000) TXFILEREAD(from, buf.data(), 1000, &n);
        if (k.writeFirst)
            TXFILEWRITE(to, std::string(k.writeFirst, 'w').data(),
                        static_cast<uint16_t>(k.writeFirst), &n);
        txfile_host_set_quota(outDrive, k.quota);
        txfile_host_reset_counters();
        if (k.failAt) txfile_host_fail_dos_call(k.failAt);
        for (size_t i = 0; i < 40; ++i) {
            const uint16_t count = k.cuts[i % k.cuts.size()];
            TXFILEERRORCLEAR();
            uint16_t read = 0, written = 0;
            int16_t rc;
            if (copy) {
                rc = txfile_copy(from, to, count, &read, &written);
            } else {
                rc = TXFILEREAD(from, buf.data(), count, &read);
                if (rc && read) rc = TXFILEWRITE(to, buf.data(), read, &written);
            }
            t += std::to_string(rc) + " r" + std::to_string(read) + " w" + std::to_string(written) +
                 " e" + std::to_string(TXFILEERRORVAL()) + " " +
                 std::to_string(TXFILEGETBYTESREAD(from, 0)) + "/" +
                 std::to_string(TXFILEGETBYTESREAD(from, 1)) + " " +
                 std::to_string(TXFILEGETBYTESWRITTEN(to, 1)) + "/" +
                 std::to_string(TXFILEGETBYTESWRITTEN(to, 2)) + " d" +
                 std::to_string(txfile_host_dos_calls()) + "\n";
            if (rc && read == 0) break;
            // After the first failure the drive has room again, so that what waits in
            // the output's buffer reaches the file with the next calls, and shows.
            if (!rc) txfile_host_set_quota(outDrive, -1);
        }
        txfile_host_fail_dos_call(0);
        txfile_host_set_quota(outDrive, -1);
        // What the input gives next, and what the output keeps.
        TXFILEERRORCLEAR();
        int16_t rc = TXFILEREAD(from, buf.data(), 5000, &n);
        t += "next " + std::to_string(rc) + " " + std::to_string(n) + " " +
             std::string(buf.begin(), buf.begin() + n) + "\n";
        TXFILEERRORCLEAR();
        rc = TXFILECLOSE(to);
        t += "close " + std::to_string(rc) + " e" + std::to_string(TXFILEERRORVAL()) + "\n";
        TXFILECLOSE(from);
        std::ifstream f(outHost(outDrive), std::ios::binary);
        t += std::string(std::istreambuf_iterator<char>(f), {});
        return t;
    }

    std::filesystem::path outHost(char drive) const {
        return drive == 'C' ? host("OUT.DAT") : extra_ / "OUT.DAT";
    }

    static std::string Bytes(size_t size) {
        std::mt19937 rng(static_cast<unsigned>(size));
        std::string s(size, 0);
        for (char &c : s) c = static_cast<char>(rng());
        return s;
    }
    void Input(size_t size) { writeHostFile("IN.DAT", Bytes(size)); }

    std::filesystem::path extra_;
};

const std::vector<std::vector<uint16_t>> kCuts = {
    {61440}, {8192}, {12288, 61440, 4096, 20480}, {65535}, {61440, 100, 61440}, {40960, 8191}};

TEST_F(PlainCopies, MatchTheTwoCallsInCallsOfManySizes) {
    for (size_t size : {0, 1, 4096, 8192, 61439, 61440, 61441, 300000, 1000000}) {
        Input(size);
        for (const auto &cuts : kCuts)
            for (size_t readFirst : {0, 3000})
                for (size_t writeFirst : {0, 100, 4096}) {
                    const CopyCase k{cuts, readFirst, writeFirst};
                    EXPECT_EQ(Run(k, true), Run(k, false))
                        << "size " << size << " first cut " << cuts[0] << " read first "
                        << readFirst << " written first " << writeFirst;
                }
    }
}

// The drive fills inside the block that waits, inside the blocks written from file to
// file, at their ends and between calls; then it has room again.
TEST_F(PlainCopies, DiskFullAtManyPoints) {
    Input(400000);
    for (int64_t quota : {0, 1, 4095, 4096, 4097, 57344, 61439, 61440, 61441, 65536, 122880, 122881,
                          126976, 200000})
        for (const auto &cuts : kCuts)
            for (size_t writeFirst : {0, 4096}) {
                const CopyCase k{cuts, 0, writeFirst, quota};
                EXPECT_EQ(Run(k, true), Run(k, false))
                    << "quota " << quota << " first cut " << cuts[0];
            }
}

// Every DOS call of the copies fails once in turn: the reads and the writes.
TEST_F(PlainCopies, EachDosCallFails) {
    Input(300000);
    for (unsigned long nth = 1; nth <= 14; ++nth)
        for (const auto &cuts : kCuts) {
            const CopyCase k{cuts, 0, 0, -1, nth};
            EXPECT_EQ(Run(k, true), Run(k, false)) << "call " << nth << " first cut " << cuts[0];
        }
}

// Another drive, and a real file system that fills up (input and output on it, so that
// the kernel copies between them): the kernel's copy stops where a write from memory
// stops.
TEST_F(PlainCopies, OtherDriveAndARealFullDisk) {
    Input(500000);
    extra_ = mountExtra('D');
    const CopyCase k{{61440}};
    EXPECT_EQ(Run(k, true, 'C', 'D'), Run(k, false, 'C', 'D'));
    if (mount("tmpfs", extra_.c_str(), "tmpfs", 0, "size=800k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    txfile_host_mount('D', extra_.c_str());
    { std::ofstream(extra_ / "IN.DAT", std::ios::binary) << Bytes(500000); }
    const std::string fast = Run(k, true, 'D', 'D'), plain = Run(k, false, 'D', 'D');
    txfile_host_unmount('D');
    umount2(extra_.c_str(), MNT_DETACH);
    EXPECT_NE(fast.find("e12"), std::string::npos) << fast.substr(0, 400);
    EXPECT_EQ(fast, plain);
}

// Layers on either file, and handles that are no files: the two calls, as they are.
TEST_F(PlainCopies, LayersAndBadHandles) {
    writeHostFile("IN.DAT", std::string(100000, 'a') + "\r\n" + std::string(100000, 'b'));
    char in[TXFILE_NAME_MAX] = "C:\\IN.DAT", out[TXFILE_NAME_MAX] = "C:\\OUT.DAT";
    uint16_t from = TXFILEOPEN(in, 0), to = TXFILECREATE(out, CREATE_REPLACE);
    ASSERT_EQ(TXFILESETTRANSLATION(from, TM_CRLF_ENDS_LINE, 8), 0);
    ASSERT_EQ(TXFILESETTRANSLATION(to, TM_EOL_AS_LF, 8), 0);
    uint16_t read = 0, written = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(txfile_copy(from, to, 61440, &read, &written), 1);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(TXFILECLOSE(to), 1);
    // The reader gives 255 for the line end; the writer writes it as 255.
    EXPECT_EQ(readHostFile("OUT.DAT"),
              std::string(100000, 'a') + "\xff" + std::string(100000, 'b'));
    TXFILEERRORCLEAR();
    EXPECT_EQ(txfile_copy(from, 0, 61440, &read, &written), 1);
    EXPECT_EQ(TXFILEERRORVAL(), 0);
    EXPECT_EQ(read, 0);  // at the end of the input: nothing to write, so no write either
    TXFILECLOSE(from);
    from = TXFILEOPEN(in, 0);
    TXFILEERRORCLEAR();
    EXPECT_EQ(txfile_copy(from, 0, 61440, &read, &written), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 11);
    EXPECT_EQ(read, 61440);  // the read worked; the write failed
    EXPECT_EQ(written, 0);
    EXPECT_EQ(TXFILEGETBYTESREAD(from, 1), 61440u);
    TXFILEERRORCLEAR();
    EXPECT_EQ(txfile_copy(0, from, 61440, nullptr, nullptr), 0);
    EXPECT_EQ(TXFILEERRORVAL(), 11);
    TXFILECLOSE(from);
}

}  // namespace
