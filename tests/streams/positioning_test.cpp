// Positions, size, flush, truncate and inserted data.
#include <gtest/gtest.h>

#include "stream_test_util.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txftest {
namespace {

// Checks that positions, sizes, cuts and inserted bytes follow what the caller has read or
// written, not how far the buffer has run ahead or lagged behind. Each test starts with a
// 10000-byte BIG.BIN whose contents are kept in data_ for comparison, and most make smaller files
// of their own. Tell asks for the position by a move of zero, so it has the side effects of a seek
// on the buffer. Return values differ by call: TXFILESETPOS gives 0 for success, while flush,
// truncate and insert give 1.
class PositioningTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
        data_ = Pattern(10000);
        writeHostFile("BIG.BIN", data_);
    }
    // Method 1 moves relative to the current place, and the call stores the resulting absolute
    // position back into pos. Do not use it where inserted bytes must survive.
    int32_t Tell(uint16_t h) {
        int32_t pos = 0;
        EXPECT_EQ(0, TXFILESETPOS(h, 1, &pos));
        return pos;
    }
    // Longer than two 4096-byte buffers, so reads near the end cannot be served from the first
    // refill.
    std::string data_;
};

TEST_F(PositioningTest, PositionIsTheCallersNotTheBuffers) {
    uint16_t h = Open("BIG.BIN", 0);
    char buf[10];
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    // The refill took 4096 bytes from the file, but 4086 of them are unread, so the caller is at
    // 10.
    EXPECT_EQ(10, Tell(h));
    int32_t pos = 0;
    ASSERT_EQ(0, TXFILESETPOS(h, 2, &pos));
    EXPECT_EQ(10000, pos);
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    EXPECT_EQ(0, n);
    // pos is both input and output: it held 10000 after the last call and must be set again. From
    // the end, -100 leads to 9900.
    pos = -100;
    ASSERT_EQ(0, TXFILESETPOS(h, 1, &pos));
    EXPECT_EQ(9900, pos);
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    EXPECT_EQ(data_.substr(9900, 10), std::string(buf, 10));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(PositioningTest, BadMethodsAndPositions) {
    uint16_t h = Open("BIG.BIN", 0);
    int32_t pos = 0;
    EXPECT_EQ(9, TXFILESETPOS(h, 3, &pos));
    EXPECT_EQ(0, TXFILEERRORVAL());  // given back, not recorded
    EXPECT_EQ(16, TXFILESETPOS(h, 0, nullptr));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(PositioningTest, WritingPositionCountsTheBufferedBytes) {
    uint16_t h = Create("NEW.BIN");
    ASSERT_TRUE(WriteAll(h, Pattern(10)));
    EXPECT_EQ(10, Tell(h));
    EXPECT_EQ(10u, TXFILEGETSIZE(h));
    // More than one buffer, so part of these bytes has reached the file and part still waits.
    // Position and size must count both: 10 + 5000 = 5010.
    ASSERT_TRUE(WriteAll(h, Pattern(5000)));
    EXPECT_EQ(5010, Tell(h));
    EXPECT_EQ(5010u, TXFILEGETSIZE(h));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(5010u, std::filesystem::file_size(host("NEW.BIN")));
}

TEST_F(PositioningTest, SizeOfAReadingFileKeepsThePosition) {
    uint16_t h = Open("BIG.BIN", 0);
    char buf[5];
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, 5, &n));
    EXPECT_EQ(10000u, TXFILEGETSIZE(h));
    // Finding the size moves the file position, which has to be put back: the next read must give
    // bytes 5 to 9.
    ASSERT_EQ(1, TXFILEREAD(h, buf, 5, &n));
    EXPECT_EQ(data_.substr(5, 5), std::string(buf, 5));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(PositioningTest, FlushWritesTheBufferOut) {
    uint16_t h = Create("NEW.TXT");
    EXPECT_EQ(1, TXFILEFLUSH(h));  // a fresh update stream enters writing
    ASSERT_TRUE(WriteAll(h, "hello"));
    // Five bytes do not fill the buffer, so nothing has reached the file until the flush.
    EXPECT_EQ("", readHostFile("NEW.TXT"));
    EXPECT_EQ(1, TXFILEFLUSH(h));
    EXPECT_EQ("hello", readHostFile("NEW.TXT"));
    EXPECT_EQ(1, TXFILECLOSE(h));

    h = Open("NEW.TXT", 0);
    // A read-only stream has nothing it may write, so the flush fails with 1 recorded.
    EXPECT_EQ(0, TXFILEFLUSH(h));
    EXPECT_EQ(1, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(PositioningTest, TruncateCutsAtTheCallersPosition) {
    writeHostFile("K.BIN", Pattern(1000));
    uint16_t h = Open("K.BIN", 2);
    int32_t pos = 100;
    ASSERT_EQ(0, TXFILESETPOS(h, 0, &pos));
    EXPECT_EQ(1, TXFILETRUNCATE(h));
    EXPECT_EQ(100u, TXFILEGETSIZE(h));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(Pattern(100), readHostFile("K.BIN"));

    // While writing, the buffered bytes go out first and the cut follows them.
    h = Open("K.BIN", 2);
    // The file has 100 bytes here and the stream starts at 0, so "abc" overwrites the first three
    // and the cut removes the other 97.
    ASSERT_TRUE(WriteAll(h, "abc"));
    EXPECT_EQ(1, TXFILETRUNCATE(h));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("abc", readHostFile("K.BIN"));

    // A reading stream cannot be cut.
    h = Open("K.BIN", 0);
    EXPECT_EQ(0, TXFILETRUNCATE(h));
    EXPECT_EQ(1, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// One attempt to insert `length` bytes into a 100-byte file. With readFirst at 0 no read is made
// at all, so the stream is still as it was opened.
struct InsertCase {
    const char *what;
    uint16_t mode;
    size_t readFirst;  // bytes read before the insert
    uint16_t length;
    uint16_t error;  // 0: the insert works
};

class InsertTest : public PositioningTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertTest, Rules) {
    const InsertCase &c = GetParam();
    writeHostFile("S.BIN", Pattern(100));
    uint16_t h = Open("S.BIN", c.mode);
    std::string head;
    if (c.readFirst) {
        head.resize(c.readFirst);
        uint16_t n = 0;
        ASSERT_EQ(1, TXFILEREAD(h, head.data(), static_cast<uint16_t>(c.readFirst), &n));
        head.resize(n);
    }
    const std::string insert(c.length, 'I');
    EXPECT_EQ(c.error ? 0 : 1, TXFILEINSERTDATA(h, insert.data(), c.length));
    EXPECT_EQ(c.error, TXFILEERRORVAL());
    if (!c.error) {
        std::string rest;
        ASSERT_TRUE(ReadRest(h, &rest));
        // Inserted bytes are read first and the file goes on after them, so the head and what
        // follows the insert must join up to the whole file. When all 100 bytes were consumed,
        // nothing follows the insert.
        EXPECT_EQ(Pattern(100), head + rest.substr(c.length));
        EXPECT_EQ(insert, rest.substr(0, c.length));
    }
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// The longest insert is 4095 bytes, one less than the buffer; 4096 gives 15. Unread bytes block an
// insert with 14, as when 10 of 100 are read and 90 wait. A write-only file gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, InsertTest,
                         ::testing::Values(InsertCase{"just opened, 4095 bytes", 0, 0, 4095, 0},
                                           InsertCase{"just opened, 4096 bytes", 0, 0, 4096, 15},
                                           InsertCase{"all consumed", 0, 100, 5, 0},
                                           InsertCase{"unread bytes wait", 0, 10, 5, 14},
                                           InsertCase{"write-only file", 1, 0, 5, 1},
                                           InsertCase{"update file", 2, 0, 5, 0},
                                           InsertCase{"nothing", 0, 0, 0, 0}));

TEST_F(PositioningTest, InsertedBytesComeBeforeTheRestInTheCounters) {
    writeHostFile("S.BIN", Pattern(100));
    uint16_t h = Open("S.BIN", 0);
    std::string all;
    ASSERT_TRUE(ReadRest(h, &all));
    ASSERT_EQ(1, TXFILEINSERTDATA(h, "12345", 5));
    // Inserted bytes count as unread though they never came from the file: 100 - 5 = 95. Reading
    // them brings the count back to 100.
    EXPECT_EQ(95u, TXFILEGETBYTESREAD(h, 0));
    uint32_t pos = 0;
    // StreamTell only computes the position, so the inserted bytes are still there for the read
    // below.
    ASSERT_EQ(0, txf::StreamTell(StreamOf(h), &pos));
    EXPECT_EQ(95u, pos);
    std::string more;
    ASSERT_TRUE(ReadRest(h, &more));
    EXPECT_EQ("12345", more);
    EXPECT_EQ(100u, TXFILEGETBYTESREAD(h, 0));
    // A position query through TXFILESETPOS is a seek: it drops what was inserted.
    ASSERT_EQ(1, TXFILEINSERTDATA(h, "12345", 5));
    EXPECT_EQ(95, Tell(h));
    more.clear();
    ASSERT_TRUE(ReadRest(h, &more));
    // The seek went to 95 in the file, so the file's own last five bytes are read again in place
    // of "12345".
    EXPECT_EQ(Pattern(100).substr(95), more);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(PositioningTest, InsertedEndMarkGivesOneRecordEnd) {
    writeHostFile("R.BIN",
                  "a\xff"
                  "b");
    for (uint16_t flags : {TM_TAB_STOPS, TM_CRLF_ENDS_LINE}) {
        SCOPED_TRACE(flags);
        uint16_t h = Open("R.BIN", 0);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, 8));
        ASSERT_EQ(1, TXFILEINSERTDATA(h, "X\xff", 2));
        txf::FileObject *fo = txf::LookupFile(h);
        std::vector<int16_t> got;
        // The values are 16 bits wide so that the end, -1, stays distinct from a data byte of 255.
        for (int16_t v; (v = txf::TextGetByte(fo)) != -1;) got.push_back(v);
        // With TM_TAB_STOPS the inserted \xff comes back as 511, which is 255 + 256, and with
        // TM_CRLF_ENDS_LINE as plain 255. The file's own \xff is 255 under both flags.
        const bool marks = flags == TM_TAB_STOPS;
        EXPECT_EQ((std::vector<int16_t>{'X', int16_t(marks ? 511 : 255), 'a', 255, 'b'}), got);
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

}  // namespace
}  // namespace txftest
