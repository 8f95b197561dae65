// Files past 2 and 4 GiB, made sparse with ftruncate on the test's real file system:
// sizes and positions up to 4 GiB - 1 are right (read as the interface's unsigned 32
// bits), and a size or position past that fails with 9 recorded and moves nothing, so
// no byte is ever read from or written to a wrapped offset. Appends, with and without
// taking back a final Ctrl-Z, work at any size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "stream_test_util.h"
#include "txfile_host.h"

namespace txftest {
namespace {

constexpr uint64_t GiB = uint64_t{1} << 30;
constexpr uint64_t kLimit = UINT32_MAX;

// The last 32 bytes of each file: distinct, so a read from any wrong offset shows.
const std::string kTail = "0123456789abcdefghijklmnopqrstu\x1A";

class LargeFileTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }

    // A sparse file of `size` bytes whose last bytes are kTail (its last byte a Ctrl-Z).
    void MakeSparse(uint64_t size) {
        int fd = open(host("BIG.DAT").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(size)));
        off_t at = static_cast<off_t>(size - kTail.size());
        ASSERT_EQ(static_cast<ssize_t>(kTail.size()), pwrite(fd, kTail.data(), kTail.size(), at));
        struct stat st {};
        ASSERT_EQ(0, fstat(fd, &st));
        close(fd);
        // Sparse indeed: a few blocks, not gigabytes.
        ASSERT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{1} << 20);
    }

    std::string HostBytes(uint64_t at, size_t n) {
        std::string s(n, '\0');
        int fd = open(host("BIG.DAT").c_str(), O_RDONLY);
        ssize_t got = pread(fd, s.data(), n, static_cast<off_t>(at));
        close(fd);
        s.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return s;
    }

    uint64_t HostSize() {
        struct stat st {};
        stat(host("BIG.DAT").c_str(), &st);
        return static_cast<uint64_t>(st.st_size);
    }
};

const uint64_t kSizes[] = {3 * GiB, 4 * GiB, 4 * GiB + 10};

TEST_F(LargeFileTest, SizeFitsUpTo4GiBMinusOneAndFailsPastIt) {
    for (uint64_t size : kSizes) {
        SCOPED_TRACE(size);
        MakeSparse(size);
        uint16_t h = Open("BIG.DAT", 0);
        ASSERT_NE(0, h);
        TXFILEERRORCLEAR();
        uint32_t got = TXFILEGETSIZE(h);
        if (size <= kLimit) {
            EXPECT_EQ(size, got);
            EXPECT_EQ(0, TXFILEERRORVAL());
        } else {
            EXPECT_EQ(0u, got);
            EXPECT_EQ(9, TXFILEERRORVAL());
        }
        // Either way the position is where it was: the file's first bytes follow.
        char buf[4];
        uint16_t n = 0;
        ASSERT_EQ(1, TXFILEREAD(h, buf, 4, &n));
        EXPECT_EQ(std::string(4, '\0'), std::string(buf, n));
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

// From 32 bytes before the end, a position query before each read of 4 bytes: the
// position where it fits, 9 where it would not, and the bytes always the next ones.
TEST_F(LargeFileTest, PositionsFitUpTo4GiBMinusOneAndNothingMovesPastIt) {
    for (uint64_t size : kSizes) {
        SCOPED_TRACE(size);
        MakeSparse(size);
        uint16_t h = Open("BIG.DAT", 2);
        ASSERT_NE(0, h);
        int32_t pos = -32;
        ASSERT_EQ(0, TXFILESETPOS(h, 2, &pos));
        EXPECT_EQ(size - 32, static_cast<uint32_t>(pos));
        for (uint64_t at = size - 32; at < size; at += 4) {
            SCOPED_TRACE(at);
            TXFILEERRORCLEAR();
            int32_t here = 0;
            int16_t rc = TXFILESETPOS(h, 1, &here);
            if (at <= kLimit) {
                EXPECT_EQ(0, rc);
                EXPECT_EQ(at, static_cast<uint32_t>(here));
            } else {
                EXPECT_EQ(9, rc);
                EXPECT_EQ(9, TXFILEERRORVAL());
                EXPECT_EQ(0, here);
                // Nor can the end be reached by a move from it.
                int32_t end = 0;
                EXPECT_EQ(9, TXFILESETPOS(h, 2, &end));
            }
            char buf[4];
            uint16_t n = 0;
            ASSERT_EQ(1, TXFILEREAD(h, buf, 4, &n));
            EXPECT_EQ(kTail.substr(at - (size - 32), 4), std::string(buf, n));
        }
        // A move back from past the limit to below it is a position that fits.
        if (size > kLimit) {
            int32_t back = -static_cast<int32_t>(size - kLimit);
            ASSERT_EQ(0, TXFILESETPOS(h, 1, &back));
            EXPECT_EQ(kLimit, static_cast<uint32_t>(back));
            char c = 0;
            uint16_t n = 0;
            ASSERT_EQ(1, TXFILEREAD(h, &c, 1, &n));
            EXPECT_EQ(kTail[kTail.size() - (size - kLimit)], c);
        }
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

// Appending with the Ctrl-Z taken back, or not, at every size: the new bytes go right
// after the old ones, never to a wrapped offset.
TEST_F(LargeFileTest, AppendsTakeBackTheCtrlZAtAnySize) {
    for (uint64_t size : kSizes) {
        for (uint16_t takeBack : {1, 0}) {
            SCOPED_TRACE(std::to_string(size) + (takeBack ? ", Ctrl-Z taken back" : ""));
            MakeSparse(size);
            uint16_t h = TXFILEAPPEND("BIG.DAT", takeBack, 0);
            ASSERT_NE(0, h);
            // The text mode's Ctrl-Z at close, as a receive with 0x0200 writes it.
            ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CTRLZ_AT_CLOSE, 8));
            ASSERT_TRUE(WriteAll(h, "xyz"));
            ASSERT_EQ(1, TXFILECLOSE(h));
            uint64_t old = takeBack ? size - 1 : size;
            EXPECT_EQ(old + 4, HostSize());
            // The byte before the new ones: the tail's "u" once the Ctrl-Z is taken back.
            EXPECT_EQ(std::string(takeBack ? "u" : "\x1A") + "xyz\x1A", HostBytes(old - 1, 8));
            EXPECT_EQ(std::string(4, '\0'), HostBytes(0, 4));
        }
    }
}

// Writing past 4 GiB through a create and the text mode, then reading it back from
// below the limit: the bytes are where they were written.
TEST_F(LargeFileTest, WritesAndTruncationPastTheLimitStayInPlace) {
    MakeSparse(4 * GiB - 2);
    uint16_t h = Open("BIG.DAT", 2);
    ASSERT_NE(0, h);
    int32_t pos = 0;
    ASSERT_EQ(0, TXFILESETPOS(h, 2, &pos));
    ASSERT_TRUE(WriteAll(h, "ABCDEFGH"));
    ASSERT_EQ(0u, TXFILEGETSIZE(h));  // 4 GiB + 6 does not fit
    EXPECT_EQ(9, TXFILEERRORVAL());
    ASSERT_EQ(1, TXFILETRUNCATE(h));  // at the caller's place: nothing is cut
    ASSERT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(4 * GiB + 6, HostSize());
    EXPECT_EQ(
        "\x1A"
        "ABCDEFGH",
        HostBytes(4 * GiB - 3, 9));
}

}  // namespace
}  // namespace txftest

namespace txftest {
namespace {

// The byte counters run on past 4 GiB; a query whose count no longer fits 32 bits
// fails with 9 instead of giving the count modulo 4 GiB. (The counters are set
// directly here: moving 4 GiB through the library would only make the test slow.)
TEST_F(LargeFileTest, CountersPast4GiBFailInsteadOfWrapping) {
    writeHostFile("SMALL.TXT", "abc");
    struct Case {
        const char *what;
        void (*set)(txf::FileObject *, uint64_t);
        uint32_t (*query)(uint16_t);
    } cases[] = {
        {"bytes handed to the caller", [](txf::FileObject *fo, uint64_t n) { fo->bytesRead = n; },
         [](uint16_t h) { return TXFILEGETBYTESREAD(h, 1); }},
        {"bytes of the file read",
         [](txf::FileObject *fo, uint64_t n) { fo->stream->readTotal = n; },
         [](uint16_t h) { return TXFILEGETBYTESREAD(h, 0); }},
        {"bytes given to the file",
         [](txf::FileObject *fo, uint64_t n) { fo->stream->writeTotal = n; },
         [](uint16_t h) { return TXFILEGETBYTESWRITTEN(h, 1); }},
        {"bytes taken from the caller",
         [](txf::FileObject *fo, uint64_t n) { fo->bytesWritten = n; },
         [](uint16_t h) { return TXFILEGETBYTESWRITTEN(h, 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t h = Open("SMALL.TXT", 0);
        txf::FileObject *fo = txf::LookupFile(h);
        TXFILEERRORCLEAR();
        c.set(fo, kLimit);
        EXPECT_EQ(kLimit, c.query(h));
        EXPECT_EQ(0, TXFILEERRORVAL());
        c.set(fo, 4 * GiB + 10);
        EXPECT_EQ(0u, c.query(h));
        EXPECT_EQ(9, TXFILEERRORVAL());
        c.set(fo, 0);
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

}  // namespace
}  // namespace txftest
