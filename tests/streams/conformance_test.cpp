// The failure tables of positioning and size, and what a close does with the text-mode
// writer's last bytes when the stream is reading.
#include <gtest/gtest.h>

#include "stream_test_util.h"
#include "streams/streams.h"
#include "txfile_host.h"

namespace txftest {
namespace {

class StreamConformance : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
};

// A flush that fails before the move: -2 with the flush's code; a move that DOS refuses:
// its mapped code, given back and not recorded, with the buffer already emptied.
TEST_F(StreamConformance, SetPosFailures) {
    ASSERT_EQ(0, txfile_host_set_quota('C', 10));
    uint16_t h = Create("F.BIN");
    ASSERT_TRUE(WriteAll(h, Pattern(20)));
    int32_t pos = 0;
    EXPECT_EQ(-2, TXFILESETPOS(h, 0, &pos));
    EXPECT_EQ(12, TXFILEERRORVAL());
    // The failed flush marked the stream: the close skips its flush.
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(Pattern(10), readHostFile("F.BIN"));

    ASSERT_EQ(0, txfile_host_set_quota('C', -1));
    writeHostFile("R.BIN", Pattern(100));
    h = Open("R.BIN", 0);
    char buf[10];
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    TXFILEERRORCLEAR();
    txfile_host_fail_dos_call_with(1, 6);  // DOS: invalid handle
    pos = 50;
    EXPECT_EQ(4, TXFILESETPOS(h, 0, &pos));
    EXPECT_EQ(50, pos);  // not written back on failure
    EXPECT_EQ(0, TXFILEERRORVAL());
    EXPECT_EQ(0, StreamOf(h)->count);
    EXPECT_EQ(StreamOf(h)->buffer, StreamOf(h)->ptr);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// Size: the flush's code when the buffered bytes cannot go out; a DOS failure of one of
// the three moves is recorded as its mapped code.
TEST_F(StreamConformance, GetSizeFailures) {
    ASSERT_EQ(0, txfile_host_set_quota('C', 10));
    uint16_t h = Create("F.BIN");
    ASSERT_TRUE(WriteAll(h, Pattern(20)));
    EXPECT_EQ(0u, TXFILEGETSIZE(h));
    EXPECT_EQ(12, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(h));

    ASSERT_EQ(0, txfile_host_set_quota('C', -1));
    writeHostFile("R.BIN", Pattern(100));
    for (unsigned nth : {1u, 2u, 3u}) {
        SCOPED_TRACE(nth);
        h = Open("R.BIN", 0);
        TXFILEERRORCLEAR();
        txfile_host_fail_dos_call(nth);
        EXPECT_EQ(0u, TXFILEGETSIZE(h));
        EXPECT_EQ(9, TXFILEERRORVAL());
        txfile_host_fail_dos_call(0);
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

// Truncating: the flush's failure or the cutting write's DOS failure, each recorded.
TEST_F(StreamConformance, TruncateFailures) {
    writeHostFile("F.BIN", Pattern(100));
    struct Case {
        const char *what;
        bool writeFirst;
        unsigned failNth;  // the DOS call that fails: the flush's write, else the cut
        uint16_t error;
        size_t sizeAfter;
    } cases[] = {
        {"the cut fails", false, 1, 9, 100},
        {"the flush fails", true, 1, 9, 100},
        {"the cut after the flush fails", true, 2, 9, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeHostFile("F.BIN", Pattern(100));
        uint16_t h = Open("F.BIN", 2);
        int32_t pos = 10;
        ASSERT_EQ(0, TXFILESETPOS(h, 0, &pos));
        if (c.writeFirst) {
            ASSERT_TRUE(WriteAll(h, "xyz"));
        }
        TXFILEERRORCLEAR();
        txfile_host_fail_dos_call(c.failNth);
        EXPECT_EQ(0, TXFILETRUNCATE(h));
        EXPECT_EQ(c.error, TXFILEERRORVAL());
        txfile_host_fail_dos_call(0);
        TXFILECLOSE(h);
        EXPECT_EQ(c.sizeAfter, readHostFile("F.BIN").size());
    }
}

// The Ctrl-Z and withheld spaces at close go to a stream that can take them; a stream
// that is reading closes without them, without a failure and without recording one.
TEST_F(StreamConformance, CloseOfAReadingTextFile) {
    writeHostFile("IN.TXT", "abc");
    struct Case {
        const char *what;
        uint16_t mode;
        bool readFirst;
        const char *after;
    } cases[] = {
        {"read-only, nothing read", 0, false, "abc"},
        {"read-only, read", 0, true, "abc"},
        {"update, read", 2, true, "abc"},
        {"update, nothing read: the stream may still write", 2, false,
         "\x1a"
         "bc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeHostFile("IN.TXT", "abc");
        uint16_t h = Open("IN.TXT", c.mode);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CTRLZ_AT_CLOSE | TM_SPACES_TO_TABS, 8));
        if (c.readFirst) {
            char buf[2];
            uint16_t n = 0;
            ASSERT_EQ(1, TXFILEREAD(h, buf, 2, &n));
        }
        EXPECT_EQ(1, TXFILECLOSE(h));
        EXPECT_EQ(0, TXFILEERRORVAL());
        EXPECT_EQ(c.after, readHostFile("IN.TXT"));
    }
}

}  // namespace
}  // namespace txftest
