// The buffered stream and the file object: refills and flushes at the buffer's edges,
// the direction rules, open and close, handles, the heap, and a full disk.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/windows.h"
#include "stream_test_util.h"
#include "streams/streams.h"
#include "txfile_host.h"

namespace txftest {
namespace {

using txf::StreamBuffer;

// Tests here work at two levels: TXFILE calls go through a handle, while StreamOf reaches the
// stream behind it, so counters and mode bits can be checked next to the results.
class StreamBufferTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();  // the task's error record exists before any count of allocations
    }
};

class BoundaryTest : public StreamBufferTest, public ::testing::WithParamInterface<size_t> {};

// The expected readTotal is the number of bytes handed out, rounded up to whole 4096-byte blocks
// and capped at the file size. With n = 4097, bytes 1 to 4096 are handed out at a readTotal of
// 4096. Byte 4097 needs a second refill, which finds one byte, so the total becomes 4097 and not
// 8192.
TEST_P(BoundaryTest, ByteStepsRefillAtTheBufferEdge) {
    const size_t n = GetParam();
    const std::string data = Pattern(n);
    writeHostFile("DATA.BIN", data);
    uint16_t h = Open("DATA.BIN", 0);
    ASSERT_NE(0, h);
    StreamBuffer *s = StreamOf(h);
    std::string got;
    // The result must stay in a signed 16-bit value: byte values up to 255 are data, and a
    // negative one ends the loop. Narrowing it to char before the test would mix the two up. With
    // n = 0 the body never runs.
    for (int16_t c; (c = txf::StreamGetByte(s)) >= 0;) {
        got.push_back(static_cast<char>(c));
        // Each refill brings a whole block and hands its first byte at once.
        ASSERT_EQ(std::min(n, (got.size() + 4095) / 4096 * 4096), s->readTotal);
    }
    EXPECT_TRUE(data == got);
    EXPECT_EQ(n, s->readTotal);
    EXPECT_EQ(-1, txf::StreamGetByte(s));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_P(BoundaryTest, BlockReadsAndWritesKeepEveryByte) {
    const size_t n = GetParam();
    const std::string data = Pattern(n);
    for (uint16_t chunk : {1, 4095, 4096, 4097, 65535}) {
        // The 70000-byte size leaves out one-byte chunks, which would take 70000 calls in each
        // direction.
        if (chunk == 1 && n > 20000) continue;
        SCOPED_TRACE(chunk);
        uint16_t h = Create("OUT.BIN");
        ASSERT_NE(0, h);
        ASSERT_TRUE(WriteAll(h, data, chunk));
        // Checked before the close, while bytes may still wait in the buffer. Selector 1 must
        // count those waiting bytes as well as the flushed ones: with n = 1 nothing has been
        // flushed yet and the answer is still 1.
        EXPECT_EQ(n, TXFILEGETBYTESWRITTEN(h, 1));
        EXPECT_EQ(n, TXFILEGETBYTESWRITTEN(h, 2));
        ASSERT_EQ(1, TXFILECLOSE(h));
        ASSERT_TRUE(data == readHostFile("OUT.BIN"));

        h = Open("OUT.BIN", 0);
        std::string back;
        ASSERT_TRUE(ReadRest(h, &back, chunk));
        EXPECT_TRUE(data == back);
        // Both read counters agree only because the file was read to its end. Part way through,
        // whole-block refills put the stream ahead of the caller, and selector 0 has to leave out
        // the unread bytes.
        EXPECT_EQ(n, TXFILEGETBYTESREAD(h, 0));
        EXPECT_EQ(n, TXFILEGETBYTESREAD(h, 1));
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoundaryTest,
                         ::testing::Values(0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 70000));

// The block paths move whole blocks at once, but leave the stream exactly as byte steps
// through the buffer would: same counters, same unread or waiting bytes.
TEST_F(StreamBufferTest, BlockPathsLeaveTheStreamAsByteStepsDo) {
    // The source is 81927 bytes long, more than the largest read of 65535, so no case touches the
    // end of the file and each refill is a full block.
    const std::string data = Pattern(20 * 4096 + 7);
    writeHostFile("SRC.BIN", data);
    for (size_t n : {size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 4096 + 10}, size_t{61440},
                     size_t{65535}}) {
        SCOPED_TRACE(n);
        // Two handles on one file have separate streams and positions, so one can read in a single
        // call while the other takes single bytes from the same start.
        uint16_t a = Open("SRC.BIN", 0), b = Open("SRC.BIN", 0);
        std::string block(n, '\0');
        uint16_t got = 0;
        ASSERT_EQ(1, TXFILEREAD(a, block.data(), static_cast<uint16_t>(n), &got));
        ASSERT_EQ(n, got);
        EXPECT_TRUE(data.substr(0, n) == block);
        StreamBuffer *sa = StreamOf(a), *sb = StreamOf(b);
        for (size_t i = 0; i < n; ++i) txf::StreamGetByte(sb);
        EXPECT_EQ(sb->count, sa->count);
        EXPECT_EQ(sb->ptr - sb->buffer, sa->ptr - sa->buffer);
        EXPECT_EQ(sb->readTotal, sa->readTotal);
        EXPECT_EQ(sb->mode, sa->mode);
        // The compared length is the consumed part plus the unread part. After 8193 bytes, for
        // example, one byte of the third block is consumed and 4095 are unread, so the whole block
        // is compared.
        EXPECT_EQ(0, std::memcmp(sa->buffer, sb->buffer, sa->ptr - sa->buffer + sa->count));
        EXPECT_EQ(1, TXFILECLOSE(a));
        EXPECT_EQ(1, TXFILECLOSE(b));

        a = Create("A.BIN");
        b = Create("B.BIN");
        ASSERT_EQ(1, TXFILEWRITE(a, data.data(), static_cast<uint16_t>(n), &got));
        sa = StreamOf(a);
        sb = StreamOf(b);
        // A full buffer is flushed when the next byte needs room, not when it fills. After 8192
        // bytes one block is in the file and another still waits, and the block path has to stop
        // at the same point.
        for (size_t i = 0; i < n; ++i) txf::StreamPutByte(sb, static_cast<uint8_t>(data[i]));
        EXPECT_EQ(sb->count, sa->count);
        EXPECT_EQ(sb->ptr - sb->buffer, sa->ptr - sa->buffer);
        EXPECT_EQ(sb->writeTotal, sa->writeTotal);
        EXPECT_EQ(0, std::memcmp(sa->buffer, sb->buffer, sa->ptr - sa->buffer));
        // The sizes are compared before either close, as the final flushes would hide a difference
        // in how much each path had already sent to the file.
        EXPECT_EQ(std::filesystem::file_size(host("B.BIN")),
                  std::filesystem::file_size(host("A.BIN")));
        EXPECT_EQ(1, TXFILECLOSE(a));
        EXPECT_EQ(1, TXFILECLOSE(b));
        EXPECT_TRUE(readHostFile("A.BIN") == data.substr(0, n));
    }
}

TEST_F(StreamBufferTest, FlushOfAFreshEmptyStreamOnlyEntersWriting) {
    uint16_t h = Create("NEW.TXT");
    StreamBuffer *s = StreamOf(h);
    // Passing -1 adds no byte, since writeTotal stays 0 and the file ends up empty. For a writing
    // stream count is the free room, so an empty buffer shows 4096. The mode also shows that a
    // created file is open for update.
    EXPECT_EQ(0xFF, txf::StreamFlush(s, -1));
    EXPECT_EQ(4096, s->count);
    EXPECT_EQ(SB_UPDATE | SB_WRITE, s->mode);
    EXPECT_EQ(0u, s->writeTotal);
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("", readHostFile("NEW.TXT"));
}

// Which first operation each access mode allows, and what the wrong one records.
struct DirectionCase {
    const char *what;
    uint16_t mode;
    // The first operation is one the access mode allows, so it must succeed; only the second one
    // is under test.
    bool readFirst;
    bool secondIsRead;
    bool secondWorks;
};

class DirectionTest : public StreamBufferTest,
                      public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionTest, OneDirectionAtATime) {
    const DirectionCase &c = GetParam();
    writeHostFile("F.TXT", Pattern(100));
    uint16_t h = Open("F.TXT", c.mode);
    ASSERT_NE(0, h);
    char buf[10];
    // A value no call here can return, so a call that leaves the count alone cannot pass for one
    // that set it.
    uint16_t n = 99;
    if (c.readFirst) {
        ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    } else {
        ASSERT_EQ(1, TXFILEWRITE(h, "0123456789", 10, &n));
    }
    TXFILEERRORCLEAR();
    int16_t rc = c.secondIsRead ? TXFILEREAD(h, buf, 10, &n) : TXFILEWRITE(h, "abcdefghij", 10, &n);
    EXPECT_EQ(c.secondWorks ? 1 : 0, rc != 0);
    EXPECT_EQ(c.secondWorks ? 0 : 1, TXFILEERRORVAL());
    if (!c.secondWorks) {
        EXPECT_EQ(0, n);
    }
    // A refusal is not a stream failure. SB_ERROR would make the close skip its final flush, so
    // bytes written before the refused call would be lost.
    EXPECT_EQ(0, StreamOf(h)->mode & SB_ERROR);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DirectionTest,
    ::testing::Values(DirectionCase{"read-only: read, read", 0, true, true, true},
                      DirectionCase{"read-only: read, write", 0, true, false, false},
                      DirectionCase{"write-only: write, read", 1, false, true, false},
                      DirectionCase{"write-only: write, write", 1, false, false, true},
                      DirectionCase{"update: read, write", 2, true, false, false},
                      DirectionCase{"update: write, read", 2, false, true, false},
                      DirectionCase{"update: read, read", 2, true, true, true}));

TEST_F(StreamBufferTest, ReadOnlyStreamRefusesTheFirstWrite) {
    writeHostFile("F.TXT", "abc");
    uint16_t h = Open("F.TXT", 0);
    uint16_t n = 5;
    EXPECT_EQ(0, TXFILEWRITE(h, "x", 1, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(1, TXFILEERRORVAL());
    // Flushing is refused too, as the stream is not open for writing. The close still succeeds,
    // because there is nothing to flush.
    EXPECT_EQ(0, TXFILEFLUSH(h));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("abc", readHostFile("F.TXT"));
}

TEST_F(StreamBufferTest, UpdateStreamSwitchesDirectionAfterASeek) {
    const std::string data = Pattern(100);
    writeHostFile("F.TXT", data);
    uint16_t h = Open("F.TXT", 2);
    char buf[10];
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    // The first read pulled all 100 bytes into the buffer, so the DOS position is already 100
    // while the caller is at 10. The write is refused until a seek drops the buffered bytes and
    // puts the two positions together again.
    EXPECT_EQ(0, TXFILEWRITE(h, "VWXYZ", 5, &n));
    int32_t pos = 10;
    // TXFILESETPOS answers 0 for success, unlike the read and write calls, and hands the new
    // position back through pos.
    ASSERT_EQ(0, TXFILESETPOS(h, 0, &pos));
    EXPECT_EQ(10, pos);
    ASSERT_EQ(1, TXFILEWRITE(h, "VWXYZ", 5, &n));
    EXPECT_EQ(5, n);
    EXPECT_EQ(1, TXFILECLOSE(h));
    std::string want = data;
    want.replace(10, 5, "VWXYZ");
    EXPECT_EQ(want, readHostFile("F.TXT"));
}

// A read refused because the stream is writing must not cost the bytes written before.
TEST_F(StreamBufferTest, RefusedRefillKeepsTheWrittenBytes) {
    const std::string data = Pattern(100);
    uint16_t h = Create("NEW.TXT");
    // All 100 bytes fit in the buffer and none has reached the file. A refill that went ahead
    // would overwrite the only copy.
    ASSERT_TRUE(WriteAll(h, data));
    char buf[10];
    uint16_t n = 7;
    EXPECT_EQ(0, TXFILEREAD(h, buf, 10, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(1, TXFILEERRORVAL());
    // A refused refill gives -2, which callers can tell from the -1 that means end of file.
    EXPECT_EQ(-2, txf::StreamFill(StreamOf(h)));
    EXPECT_EQ(0, StreamOf(h)->mode & SB_ERROR);
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(data, readHostFile("NEW.TXT"));
}

TEST_F(StreamBufferTest, ZeroAndStaleHandles) {
    writeHostFile("F.TXT", "abc");
    uint16_t closed = Open("F.TXT", 0);
    ASSERT_EQ(1, TXFILECLOSE(closed));
    // A heap id of another kind is no file handle either.
    uint16_t other = txf::LocalAlloc(txf::HeapKind::Buffer, 16);
    for (uint16_t h : {uint16_t{0}, closed, other, uint16_t{0xFFFF}}) {
        SCOPED_TRACE(h);
        char buf[8];
        uint16_t n = 5;
        int32_t pos = 0;
        // Checks the failure value and code 11, then clears the record so the next call has to set
        // the code itself. The type of failure follows the call's result, since these functions
        // return different integer types.
        auto expect11 = [&](auto rc, decltype(rc) failure) {
            EXPECT_EQ(failure, rc);
            EXPECT_EQ(11, TXFILEERRORVAL());
            TXFILEERRORCLEAR();
        };
        expect11(TXFILECLOSE(h), int16_t{0});
        expect11(TXFILEREAD(h, buf, 8, &n), int16_t{0});
        EXPECT_EQ(0, n);
        n = 5;
        expect11(TXFILEWRITE(h, buf, 8, &n), int16_t{0});
        EXPECT_EQ(0, n);
        expect11(TXFILEGETBYTESREAD(h, 1), uint32_t{0});
        expect11(TXFILEGETBYTESWRITTEN(h, 2), uint32_t{0});
        // Failure values differ between functions: -1 here, 0 for most of the others, and the
        // error code itself from TXFILESETTRANSLATION.
        expect11(TXFILESETPOS(h, 0, &pos), int16_t{-1});
        expect11(TXFILEGETSIZE(h), uint32_t{0});
        expect11(TXFILEFLUSH(h), int16_t{0});
        expect11(TXFILEINSERTDATA(h, "x", 1), int16_t{0});
        expect11(TXFILESETTRANSLATION(h, TM_EOL_AS_CRLF, 8), int16_t{11});
        // These two record nothing for handle 0.
        EXPECT_EQ(0, TXFILEGETFILENAME(h, buf));
        // TXFILEGETFILENAME leaves the record at 0 for all four handles, while TXFILETRUNCATE
        // records 11 for the three that are not 0.
        EXPECT_EQ(0, TXFILEERRORVAL());
        EXPECT_EQ(0, TXFILETRUNCATE(h));
        EXPECT_EQ(h == 0 ? 0 : 11, TXFILEERRORVAL());
        TXFILEERRORCLEAR();
    }
    txf::LocalFree(other);
}

TEST_F(StreamBufferTest, OpenShortensALongBaseName) {
    writeHostFile("LONGNAME", "long");
    Name n("LONGNAMEXX.TXT");
    uint16_t h = TXFILEOPEN(n, 0);
    ASSERT_NE(0, h);
    // The shortened name is written back into the caller's buffer. The base is cut to eight
    // characters and the extension goes with the rest, which is why LONGNAME without an extension
    // is the file that opens.
    EXPECT_STREQ("LONGNAME", n.buf);
    std::string got;
    ASSERT_TRUE(ReadRest(h, &got));
    EXPECT_EQ("long", got);
    char full[TXFILE_NAME_MAX];
    EXPECT_EQ(1, TXFILEGETFILENAME(h, full));
    EXPECT_STREQ("C:\\LONGNAME", full);
    EXPECT_EQ(0, TXFILEGETFILENAME(h, nullptr));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

struct OpenFailure {
    const char *name;
    uint16_t error;
};

class OpenFailureTest : public StreamBufferTest,
                        public ::testing::WithParamInterface<OpenFailure> {};

// SUB has to exist so that the name ending in a backslash meets a real folder. Unlike a long base
// name, which is shortened, an extension of four letters is refused with its own code, 19.
TEST_P(OpenFailureTest, RecordsTheMappedCode) {
    std::filesystem::create_directory(host("SUB"));
    EXPECT_EQ(0, Open(GetParam().name, 0));
    EXPECT_EQ(GetParam().error, TXFILEERRORVAL());
}

INSTANTIATE_TEST_SUITE_P(Names, OpenFailureTest,
                         ::testing::Values(OpenFailure{"MISSING.TXT", 5},
                                           OpenFailure{"NODIR\\A.TXT", 6},
                                           OpenFailure{"A.TEXT", 19}, OpenFailure{"", 5},
                                           OpenFailure{"SUB\\", 5}));

TEST_F(StreamBufferTest, NoHeapForTheStreamOrTheFileObject) {
    writeHostFile("F.TXT", "abc");
    const size_t before = txfile_host_heap_in_use();
    // An open takes two heap blocks, one for the stream and one for the file object. Failing the
    // second shows that the first is given back, as the heap count must return to its starting
    // value.
    for (unsigned long nth : {1, 2}) {
        SCOPED_TRACE(nth);
        txfile_host_fail_allocation(nth);
        EXPECT_EQ(0, Open("F.TXT", 0));
        EXPECT_EQ(10, TXFILEERRORVAL());
        txfile_host_fail_allocation(0);
        EXPECT_EQ(before, txfile_host_heap_in_use());
        TXFILEERRORCLEAR();
    }
    // Nothing stayed open: the file can still be opened as often as the limit allows.
    ASSERT_EQ(0, txfile_host_set_file_limit(1));
    // With a limit of one open file, a descriptor left behind by either failed open would make
    // this one fail.
    uint16_t h = Open("F.TXT", 0);
    EXPECT_NE(0, h);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

TEST_F(StreamBufferTest, MarkAndReturnReadAStretchAgain) {
    const std::string data = Pattern(3 * 4096 + 500);
    writeHostFile("F.BIN", data);
    // A mark at 100 makes the 6000 bytes cross one block edge. At 4095 a single byte of the block
    // is unread when the mark is set. At 12298 only 490 bytes remain, so the return starts from
    // the end of the file.
    for (size_t markAt : {size_t{100}, size_t{4095}, size_t{3 * 4096 + 10}}) {
        SCOPED_TRACE(markAt);
        uint16_t h = Open("F.BIN", 0);
        StreamBuffer *s = StreamOf(h);
        for (size_t i = 0; i < markAt; ++i) ASSERT_GE(txf::StreamGetByte(s), 0);
        ASSERT_EQ(0, txf::StreamMark(s));
        std::string first;
        for (int i = 0; i < 6000; ++i) {
            int16_t c = txf::StreamGetByte(s);
            if (c < 0) break;
            first.push_back(static_cast<char>(c));
        }
        ASSERT_EQ(0, txf::StreamReturnToMark(s));
        std::string again;
        // Exactly as many bytes are read as the first time, so an end-of-file result is never
        // turned into a data byte.
        for (size_t i = 0; i < first.size(); ++i)
            again.push_back(static_cast<char>(txf::StreamGetByte(s)));
        EXPECT_TRUE(first == again);
        EXPECT_TRUE(data.substr(markAt, first.size()) == first);
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

// A full disk is reported where it happens, and what the file holds is always an exact
// prefix of what was written: nothing lost silently, nothing written twice.
TEST_F(StreamBufferTest, DiskFullIsReportedAndLosesNothingSilently) {
    const std::string data = Pattern(8193);
    ASSERT_EQ(0, txfile_host_set_quota('C', 5000));
    uint16_t h = Create("FULL.BIN");
    uint16_t n = 9;
    // The first flush writes 4096 bytes and the second only 904 before the quota of 5000 is used
    // up. The call reports 0 bytes although 5000 are in the file, and the byte counter does not
    // move either.
    EXPECT_EQ(0, TXFILEWRITE(h, data.data(), 8193, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(12, TXFILEERRORVAL());
    EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, 2));
    EXPECT_TRUE(data.substr(0, 5000) == readHostFile("FULL.BIN"));
    // Room again: the bytes the file did not take go out once, after what it took.
    ASSERT_EQ(0, txfile_host_set_quota('C', -1));
    // The 3192 bytes left in the buffer go out here, and 5000 + 3192 = 8192. Byte 8193 never
    // entered the buffer, because the flush that should have made room for it failed.
    EXPECT_EQ(1, TXFILEFLUSH(h));
    EXPECT_TRUE(data.substr(0, 8192) == readHostFile("FULL.BIN"));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// A DOS failure in a refill, a flush or the close is recorded and marks the stream.
TEST_F(StreamBufferTest, DosFailuresAreRecorded) {
    writeHostFile("F.TXT", Pattern(100));
    uint16_t h = Open("F.TXT", 0);
    char buf[10];
    uint16_t n = 3;
    // Armed after the open, so the call that fails is the refill's read and not one made while
    // opening. It fails one call only: the later read succeeds without disarming it.
    txfile_host_fail_dos_call(1);
    EXPECT_EQ(0, TXFILEREAD(h, buf, 10, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(9, TXFILEERRORVAL());
    EXPECT_EQ(SB_READ | SB_ERROR, StreamOf(h)->mode);
    // The count must be 0 after a failed refill, or the next read would hand out bytes that never
    // arrived.
    EXPECT_EQ(0, StreamOf(h)->count);
    EXPECT_EQ(1, TXFILEREAD(h, buf, 10, &n));  // the next refill tries again
    EXPECT_EQ(10, n);

    const size_t heap = txfile_host_heap_in_use();
    txfile_host_fail_dos_call(1);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILECLOSE(h));
    EXPECT_EQ(9, TXFILEERRORVAL());
    EXPECT_GT(heap, txfile_host_heap_in_use());  // released all the same

    h = Create("W.TXT");
    ASSERT_TRUE(WriteAll(h, "abc"));
    txfile_host_fail_dos_call(1);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEFLUSH(h));
    EXPECT_EQ(9, TXFILEERRORVAL());
    EXPECT_NE(0, StreamOf(h)->mode & SB_ERROR);
    EXPECT_EQ(1, TXFILECLOSE(h));  // a stream that failed skips its final flush
    // The three bytes were still in the buffer when the flush failed, and they are dropped at the
    // close. The failed flush is where the caller learns of the loss, since the close returns 1.
    EXPECT_EQ("", readHostFile("W.TXT"));
}

TEST_F(StreamBufferTest, CloseReportsAFinalFlushThatFails) {
    ASSERT_EQ(0, txfile_host_set_quota('C', 50));
    uint16_t h = Create("FULL.TXT");
    // The 100 bytes fit in the buffer, so the write succeeds in spite of the quota of 50 and the
    // shortage first shows at the close.
    ASSERT_TRUE(WriteAll(h, Pattern(100)));
    EXPECT_EQ(0, TXFILECLOSE(h));
    EXPECT_EQ(12, TXFILEERRORVAL());
    EXPECT_EQ(0, TXFILECLOSE(h));  // the handle is gone
    EXPECT_EQ(11, TXFILEERRORVAL());
    EXPECT_EQ(Pattern(50), readHostFile("FULL.TXT"));
}

TEST_F(StreamBufferTest, WritesInChunksUntilTheDiskIsFull) {
    const std::string data = Pattern(20000);
    ASSERT_EQ(0, txfile_host_set_quota('C', 9000));
    uint16_t h = Create("FULL.BIN");
    size_t reported = 0;
    bool failed = false;
    for (size_t at = 0; at < data.size() && !failed; at += 700) {
        uint16_t n = 0;
        uint16_t len = static_cast<uint16_t>(std::min<size_t>(700, data.size() - at));
        // Success means the stream took the bytes, not that they are on disk. 700 does not divide
        // 4096, so flushes fall in the middle of calls: 17 calls succeed, and the 18th needs the
        // third flush, which passes 9000 bytes.
        failed = !TXFILEWRITE(h, data.data() + at, len, &n);
        reported += n;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(12, TXFILEERRORVAL());
    TXFILECLOSE(h);
    std::string on = readHostFile("FULL.BIN");
    EXPECT_TRUE(data.substr(0, on.size()) == on);
    EXPECT_LT(on.size(), data.size());
}

}  // namespace
}  // namespace txftest
