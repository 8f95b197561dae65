// The plain stream against a model of its rules: random runs of reads, writes, moves,
// sizes, flushes, cuts and inserted data on files opened each way, comparing every
// result, recorded code, counter and the stream's own fields, and the file at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "stream_test_util.h"
#include "streams/streams.h"

namespace txftest {
namespace {

// Taken from the library, so the model's block edges move with the real buffer size.
constexpr size_t B = txf::StreamBufferSize;

struct StreamModel {
    std::string file;  // what DOS holds
    size_t pos = 0;    // the DOS position
    std::vector<uint8_t> buf = std::vector<uint8_t>(B);
    // While reading, count is the number of unread bytes from ptr on; while writing, it is the
    // free room after ptr. Zero sends the next read to Fill and the next write to Flush.
    size_t ptr = 0, count = 0;
    uint16_t mode;
    // The first two count bytes moved between file and buffer, the last two bytes passed by
    // successful Read and Write calls. Inserted data therefore shows in bytesRead but not in
    // readTotal.
    uint32_t readTotal = 0, writeTotal = 0, bytesRead = 0, bytesWritten = 0;
    uint16_t error = 0;

    bool Fail(uint16_t code) {
        error = code;
        return false;
    }
    bool Flush() {
        if (!(mode & (SB_WRITE | SB_UPDATE)) || (mode & SB_READ)) return Fail(1);
        mode |= SB_WRITE;
        if (ptr != 0) {
            // The file only grows here. Five bytes written at position 10 of a 100-byte file leave
            // its size at 100 and the bytes after them untouched.
            if (file.size() < pos + ptr) file.resize(pos + ptr);
            std::copy(buf.begin(), buf.begin() + static_cast<long>(ptr),
                      file.begin() + static_cast<long>(pos));
            pos += ptr;
            writeTotal += static_cast<uint32_t>(ptr);
        }
        ptr = 0;
        count = B;
        return true;
    }
    int Fill() {  // the first byte, or -1
        if (!(mode & (SB_READ | SB_UPDATE)) || (mode & SB_WRITE)) return Fail(1), -2;
        // The direction is set before the file is looked at, so a read that finds the end at once
        // still makes an update stream refuse writes until a seek.
        mode |= SB_READ;
        // The comparison comes before the subtraction because the values are unsigned, and a
        // position past the end would wrap to a huge length.
        size_t got = std::min(B, file.size() > pos ? file.size() - pos : 0);
        std::copy(file.begin() + static_cast<long>(pos),
                  file.begin() + static_cast<long>(pos + got), buf.begin());
        pos += got;
        count = got;
        if (got == 0) return -1;
        readTotal += static_cast<uint32_t>(got);
        // The first byte is returned directly, so it already counts as consumed: a full block
        // leaves ptr at 1 and count at 4095.
        ptr = 1;
        --count;
        return buf[0];
    }
    int Read(size_t want, std::string *out) {
        if (want == 0) return 1;
        if (mode & SB_WRITE) return Fail(1), 0;
        while (out->size() < want) {
            if (count == 0) {
                int c = Fill();
                // The end of the file is no failure: the call returns 1 with the bytes it has,
                // possibly none.
                if (c == -1) break;
                if (c == -2) return out->clear(), 0;
                out->push_back(static_cast<char>(c));
            }
            size_t run = std::min(count, want - out->size());
            out->append(reinterpret_cast<const char *>(buf.data() + ptr), run);
            ptr += run;
            count -= run;
        }
        bytesRead += static_cast<uint32_t>(out->size());
        return 1;
    }
    int Write(const std::string &data) {
        if (data.empty()) return 1;
        if (mode & SB_READ) return Fail(1), 0;
        for (size_t at = 0; at < data.size();) {
            if (count == 0 && !Flush()) return 0;
            size_t run = std::min(count, data.size() - at);
            std::copy(data.begin() + static_cast<long>(at),
                      data.begin() + static_cast<long>(at + run),
                      buf.begin() + static_cast<long>(ptr));
            ptr += run;
            count -= run;
            at += run;
        }
        bytesWritten += static_cast<uint32_t>(data.size());
        return 1;
    }
    size_t Tell() const {
        // At DOS position 0 only ptr is right: with 50 bytes inserted and 20 of them read, pos -
        // count would wrap below zero. Otherwise a reading stream is behind DOS by its unread
        // bytes and a writing one ahead by its waiting bytes. After 10 of 100 bytes read, 100 - 90
        // gives 10.
        if (pos == 0) return ptr;
        return (mode & SB_READ) ? pos - count : pos + ptr;
    }
    size_t Seek(uint16_t method, int64_t offset) {
        // A relative move becomes an absolute one first, because Tell needs ptr and count, which
        // are cleared below.
        if (method == 1) {
            offset += static_cast<int64_t>(Tell());
            method = 0;
        }
        // Waiting bytes go out before the move, both to land at the old position and to count in
        // the size that a move from the end uses.
        if (mode & SB_WRITE) Flush();
        // Only an update stream gives up its direction. A read-only or write-only stream has just
        // that one bit and could do nothing without it.
        if (mode & SB_UPDATE) mode &= static_cast<uint16_t>(~(SB_READ | SB_WRITE));
        count = 0;
        ptr = 0;
        pos =
            static_cast<size_t>(method == 0 ? offset : static_cast<int64_t>(file.size()) + offset);
        return pos;
    }
    size_t Size() {
        if (mode & SB_WRITE) Flush();
        return file.size();
    }
    int Truncate() {
        // Flushing first puts pos where the caller is, so the cut falls after the waiting bytes.
        // It also leaves an update stream in the writing direction.
        if (!Flush()) return 0;
        file.resize(pos);
        return 1;
    }
    int Insert(const std::string &data) {
        // The order of the checks decides which code is recorded when several apply. The mode
        // changes only after all of them pass, so a refused insert leaves the stream as it was.
        if (!(mode & (SB_READ | SB_UPDATE))) return Fail(1), 0;
        if (count != 0 || (mode & SB_WRITE)) return Fail(14), 0;
        if (data.size() >= B) return Fail(15), 0;
        mode |= SB_READ;
        std::copy(data.begin(), data.end(), buf.begin());
        ptr = 0;
        count = data.size();
        return 1;
    }
    uint32_t FileBytesRead() const {
        // Before the first refill count can hold inserted bytes only, and subtracting them from 0
        // would wrap.
        return readTotal == 0 ? 0 : readTotal - static_cast<uint32_t>(count);
    }
    void Close() {
        if (mode & SB_WRITE) Flush();
    }
};

class StreamModelTest : public TempDrive {};

TEST_F(StreamModelTest, RandomRunsFollowTheRules) {
    // The fixed seed makes each run draw the same sequence. Adding or removing a draw changes all
    // the steps after it.
    std::mt19937 rng(4242);
    auto bytes = [&](size_t n) {
        std::string s(n, '\0');
        for (char &c : s) c = static_cast<char>(rng());
        return s;
    };
    const uint16_t opens[] = {0, 1, 2, 0xFFFF};  // 0xFFFF: a new file by create
    for (int round = 0; round < 120; ++round) {
        uint16_t open = opens[rng() % 4];
        std::string initial = open == 0xFFFF ? "" : bytes(rng() % 20000);
        StreamModel m;
        m.file = initial;
        m.mode = open == 0 ? SB_READ : open == 1 ? SB_WRITE : SB_UPDATE;
        uint16_t h;
        if (open == 0xFFFF) {
            h = Create("F.BIN");
        } else {
            writeHostFile("F.BIN", initial);
            h = Open("F.BIN", open);
        }
        ASSERT_NE(0, h);
        txf::StreamBuffer *s = StreamOf(h);
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << " open " << open << " step " << step);
            TXFILEERRORCLEAR();
            m.error = 0;
            switch (rng() % 8) {
                case 0:
                case 1: {
                    size_t want = rng() % 3 ? rng() % 5000 : rng() % 20000;
                    std::string got(want, '\0'), expect;
                    uint16_t n = 0;
                    int rc = m.Read(want, &expect);
                    ASSERT_EQ(rc, TXFILEREAD(h, got.data(), static_cast<uint16_t>(want), &n));
                    ASSERT_EQ(rc ? expect.size() : 0, n);
                    ASSERT_TRUE(expect == got.substr(0, n));
                    break;
                }
                case 2:
                case 3: {
                    std::string data = bytes(rng() % 3 ? rng() % 5000 : rng() % 20000);
                    uint16_t n = 0;
                    int rc = m.Write(data);
                    ASSERT_EQ(rc,
                              TXFILEWRITE(h, data.data(), static_cast<uint16_t>(data.size()), &n));
                    ASSERT_EQ(rc ? data.size() : 0, n);
                    break;
                }
                case 4: {
                    uint16_t method = static_cast<uint16_t>(rng() % 3);
                    int64_t size = static_cast<int64_t>(m.file.size());
                    int64_t target = size ? static_cast<int64_t>(rng() % (size + 1)) : 0;
                    int64_t base = method == 0   ? 0
                                   : method == 1 ? static_cast<int64_t>(m.Tell())
                                                 : size;
                    if (method == 1 && (m.mode & SB_WRITE)) {
                        // The bytes still buffered count in the size the move is made in.
                        target = std::min<int64_t>(target, base);
                    }
                    // For a move from the end, size was taken before waiting bytes are flushed.
                    // With size 100 and target 70 the offset is -30; if the flush grows the file
                    // to 150 the move ends at 120. The check below therefore uses the model's
                    // answer and not target.
                    int32_t p = static_cast<int32_t>(target - base);
                    size_t want = m.Seek(method, p);
                    ASSERT_EQ(0, TXFILESETPOS(h, method, &p));
                    ASSERT_EQ(static_cast<int32_t>(want), p);
                    break;
                }
                case 5:
                    ASSERT_EQ(m.Size(), TXFILEGETSIZE(h));
                    break;
                case 6:
                    if (rng() % 2) {
                        ASSERT_EQ(m.Flush() ? 1 : 0, TXFILEFLUSH(h));
                    } else {
                        ASSERT_EQ(m.Truncate(), TXFILETRUNCATE(h));
                    }
                    break;
                case 7: {
                    // One time in four the length is 4095 or 4096, the longest insert accepted and
                    // the shortest refused.
                    std::string data = bytes(rng() % 4 ? rng() % 100 : B - 1 + rng() % 2);
                    ASSERT_EQ(m.Insert(data),
                              TXFILEINSERTDATA(h, data.data(), static_cast<uint16_t>(data.size())));
                    break;
                }
            }
            ASSERT_EQ(m.error, TXFILEERRORVAL());
            ASSERT_EQ(m.count, s->count);
            ASSERT_EQ(m.mode, s->mode);
            ASSERT_EQ(m.ptr, static_cast<size_t>(s->ptr - s->buffer));
            ASSERT_EQ(m.readTotal, s->readTotal);
            ASSERT_EQ(m.writeTotal, s->writeTotal);
            ASSERT_EQ(m.FileBytesRead(), TXFILEGETBYTESREAD(h, 0));
            ASSERT_EQ(m.bytesRead, TXFILEGETBYTESREAD(h, 1));
            ASSERT_EQ(m.writeTotal + m.ptr, TXFILEGETBYTESWRITTEN(h, 1));
            ASSERT_EQ(m.bytesWritten, TXFILEGETBYTESWRITTEN(h, 2));
        }
        // The model must flush its waiting bytes as the real close does, or the files compared
        // below would differ.
        m.Close();
        ASSERT_EQ(1, TXFILECLOSE(h));
        ASSERT_TRUE(m.file == readHostFile("F.BIN")) << "round " << round;
    }
}

}  // namespace
}  // namespace txftest
