// TXFILEREAD and TXFILEWRITE on the plain and text paths, and the byte counters.
#include <gtest/gtest.h>

#include "stream_test_util.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txftest {
namespace {

// Checks what block reads and writes report: the return value, the count stored through the last
// argument, and the running byte counters. The same calls run with and without translation flags,
// because the two paths must agree on zero lengths and end of file. Where the public counters are
// not enough, the tests reach through the handle to the stream or file object, which tells bytes
// already moved to or from the file apart from bytes still in the buffer.
class DispatchTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
};

TEST_F(DispatchTest, ReadsOfZeroBytesAndAtTheEnd) {
    writeHostFile("TEN.TXT", "0123456789");
    for (uint16_t flags : {0, TM_CRLF_ENDS_LINE}) {
        uint16_t h = Open("TEN.TXT", 0);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, 8));
        char buf[100];
        // Starts at a nonzero value so that a count of 0 can only have been stored by the call.
        uint16_t n = 5;
        EXPECT_EQ(1, TXFILEREAD(h, buf, 0, &n));
        EXPECT_EQ(0, n);
        EXPECT_EQ(1, TXFILEREAD(h, buf, 100, &n));
        EXPECT_EQ(10, n);
        // End of file is a success with a count of 0, not a failure.
        EXPECT_EQ(1, TXFILEREAD(h, buf, 100, &n));
        EXPECT_EQ(0, n);
        // The count pointer may be null here, and the counter still stands at 10 afterwards.
        EXPECT_EQ(1, TXFILEREAD(h, buf, 100, nullptr));
        EXPECT_EQ(10u, TXFILEGETBYTESREAD(h, 1));
        uint16_t w = Create("W.TXT");
        ASSERT_EQ(0, TXFILESETTRANSLATION(w, flags, 8));
        n = 5;
        EXPECT_EQ(1, TXFILEWRITE(w, buf, 0, &n));
        EXPECT_EQ(0, n);
        EXPECT_EQ(1, TXFILECLOSE(w));
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

TEST_F(DispatchTest, ReadCountersAcrossTwoRefills) {
    writeHostFile("F.BIN", Pattern(4096 + 100));
    uint16_t h = Open("F.BIN", 0);
    std::string buf(4096 + 50, '\0');
    uint16_t n = 0;
    EXPECT_EQ(0u, TXFILEGETBYTESREAD(h, 0));
    ASSERT_EQ(1, TXFILEREAD(h, buf.data(), 4096 + 50, &n));
    EXPECT_EQ(4096 + 50, n);
    EXPECT_TRUE(Pattern(4096 + 50) == buf);
    for (uint16_t selector : {0, 1, 2, 3}) EXPECT_EQ(4096u + 50, TXFILEGETBYTESREAD(h, selector));
    // The file side has delivered all 4196 bytes in refills of 4096 and 100. The caller took 4146,
    // so 50 wait in the buffer, and the queries above leave them out.
    EXPECT_EQ(4096u + 100, StreamOf(h)->readTotal);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(DispatchTest, WriteCountersAcrossTwoFlushes) {
    uint16_t h = Create("F.BIN");
    const std::string data = Pattern(4096 + 10);
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEWRITE(h, data.data(), 4096 + 10, &n));
    EXPECT_EQ(4096 + 10, n);
    // Of 4106 bytes, one full buffer of 4096 has gone out and 10 still wait. Selector 1 adds the
    // waiting bytes, so it already gives 4106.
    EXPECT_EQ(4096u, StreamOf(h)->writeTotal);
    EXPECT_EQ(4096u + 10, TXFILEGETBYTESWRITTEN(h, 1));
    EXPECT_EQ(4096u + 10, TXFILEGETBYTESWRITTEN(h, 2));
    // Selector 3 is refused on this stream without translation; the next test uses it to count
    // records on a translated one.
    for (uint16_t bad : {0, 3, 4, 0xFFFF}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, bad));
        EXPECT_EQ(9, TXFILEERRORVAL());
        TXFILEERRORCLEAR();
    }
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(DispatchTest, CountersSeeTheCallerSideAndTheFileSide) {
    // Four lines in, CR LF line ends out: the caller gave 8 bytes, the file took 12.
    uint16_t h = Create("T.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CR_BEFORE_LF, 8));
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEWRITE(h, "a\nb\nc\nd\n", 8, &n));
    EXPECT_EQ(8u, TXFILEGETBYTESWRITTEN(h, 2));
    EXPECT_EQ(12u, TXFILEGETBYTESWRITTEN(h, 1));
    EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, 3));  // bytes, not records, came through the block path
    txf::FileObject *fo = txf::LookupFile(h);
    // Put in through the text layer because a block write carries only bytes. It adds one byte,
    // \xff, to the file.
    txf::TextPutByte(fo, txf::EndOfRecord);
    EXPECT_EQ(1u, TXFILEGETBYTESWRITTEN(h, 3));
    EXPECT_EQ(1, TXFILECLOSE(h));

    h = Open("T.TXT", 0);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_DROP_CR, 8));
    std::string got;
    ASSERT_TRUE(ReadRest(h, &got));
    EXPECT_EQ("a\nb\nc\nd\n\xff", got);
    // The file holds 13 bytes: 8 given, 4 CRs added and 1 record mark. Dropping the 4 CRs leaves 9
    // for the caller, while selector 0 still counts 13.
    EXPECT_EQ(9u, TXFILEGETBYTESREAD(h, 1));
    EXPECT_EQ(13u, TXFILEGETBYTESREAD(h, 0));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(DispatchTest, FailedReadLeavesTheCountersAlone) {
    uint16_t h = Create("F.TXT");
    ASSERT_TRUE(WriteAll(h, "abc"));
    char buf[4];
    uint16_t n = 3;
    // The stream is in the middle of writing, so the read is refused with 1, and the count goes
    // from 3 to 0 so that it cannot pass for data.
    EXPECT_EQ(0, TXFILEREAD(h, buf, 4, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0u, TXFILEGETBYTESREAD(h, 1));
    EXPECT_EQ(1, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(DispatchTest, NullPointers) {
    uint16_t h = Create("F.TXT");
    uint16_t n = 4;
    EXPECT_EQ(0, TXFILEWRITE(h, nullptr, 4, &n));
    EXPECT_EQ(16, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    // Called below TXFILEWRITE: unlike TXFILEREAD, this block write insists on a count pointer.
    EXPECT_EQ(
        0, txf::StreamWriteBlock(StreamOf(h), reinterpret_cast<const uint8_t *>("x"), 1, nullptr));
    EXPECT_EQ(16, TXFILEERRORVAL());
    // Stream and buffer are both null, and 11 rather than 16 shows that the stream is checked
    // first.
    EXPECT_EQ(0, txf::StreamReadBlock(nullptr, nullptr, 1, &n));
    EXPECT_EQ(11, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(h));
}

}  // namespace
}  // namespace txftest
