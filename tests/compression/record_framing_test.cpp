// Record framing on real files: records read with their length words from text-mode
// lines, and record streams written back as lines, with buffers of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

using Bytes = std::string;

Bytes B(std::initializer_list<int> bytes) {
    Bytes s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

Bytes Word(size_t n) { return B({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8)}); }

// The record stream of lines: length word, bytes, pad when odd.
Bytes Framed(const std::vector<Bytes> &records) {
    Bytes s;
    for (const Bytes &r : records) s += Word(r.size()) + r + (r.size() % 2 ? B({0}) : "");
    return s;
}

constexpr char kGuard = '\x5A';

class RecordFile : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }

    uint16_t OpenLines(const Bytes &content, uint16_t flags = TM_LF_ENDS_LINE) {
        writeHostFile("IN.TXT", content);
        std::string name = "C:\\IN.TXT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_NE(h, 0);
        if (flags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, flags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
        return h;
    }

    // Reads one piece into the front of `buf`, which the caller keeps between reads;
    // fails the test when the read touched a byte past `count`.
    Bytes ReadPiece(uint16_t h, std::vector<char> &buf, uint16_t count, bool *ok = nullptr) {
        std::vector<char> beyond(buf.begin() + count, buf.end());
        uint16_t got = 0xFFFF;
        bool r = TXFILEREAD(h, buf.data(), count, &got) != 0;
        if (ok) *ok = r;
        if (!std::equal(beyond.begin(), beyond.end(), buf.begin() + count))
            ADD_FAILURE() << "read of " << count << " wrote past its buffer";
        if (!r) return "";
        EXPECT_LE(got, count);
        return Bytes(buf.data(), got);
    }

    // The whole record stream of a file, read in pieces of `count` bytes into the same
    // buffer each time, as the framing asks of its callers.
    Bytes ReadAll(const Bytes &content, uint16_t count, uint16_t flags = TM_LF_ENDS_LINE) {
        uint16_t h = OpenLines(content, flags);
        std::vector<char> buf(count + 64, kGuard);
        Bytes out;
        for (int guard = 0; guard < 1000000; ++guard) {
            bool ok = false;
            Bytes piece = ReadPiece(h, buf, count, &ok);
            if (!ok) {
                ADD_FAILURE() << "read failed, error " << TXFILEERRORVAL();
                break;
            }
            if (piece.empty()) break;
            out += piece;
        }
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return out;
    }

    // Writes a record stream in pieces; gives the file and the total count reported.
    Bytes WriteAll(const Bytes &stream, const std::vector<size_t> &cuts, size_t *reported,
                   uint16_t flags = TM_EOL_AS_LF) {
        std::string name = "C:\\OUT.TXT";
        uint16_t h = TXFILECREATE(name.data(), 1);
        EXPECT_NE(h, 0);
        if (flags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, flags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
        size_t pos = 0, total = 0;
        for (size_t i = 0; pos < stream.size(); ++i) {
            size_t n = std::min(i < cuts.size() ? cuts[i] : stream.size(), stream.size() - pos);
            uint16_t got = 0xFFFF;
            if (!TXFILEWRITE(h, stream.data() + pos, static_cast<uint16_t>(n), &got)) {
                ADD_FAILURE() << "write failed at " << pos << ", error " << TXFILEERRORVAL();
                break;
            }
            total += got;
            pos += n;
        }
        if (reported) *reported = total;
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.TXT");
    }
};

// ---- Reading -----------------------------------------------------------------------------

TEST_F(RecordFile, TwoLines) {
    uint16_t h = OpenLines("AB\nC\n");
    std::vector<char> buf(164);
    EXPECT_EQ(ReadPiece(h, buf, 100), B({0x02, 0x00, 0x41, 0x42, 0x01, 0x00, 0x43, 0x00}));
    EXPECT_EQ(ReadPiece(h, buf, 100), "");
    EXPECT_EQ(ReadPiece(h, buf, 100), "");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(RecordFile, RecordShapes) {
    const struct {
        const char *name;
        Bytes file;
        uint16_t flags;
        Bytes stream;
    } cases[] = {
        {"empty line in the middle", "A\n\nB\n", TM_LF_ENDS_LINE, Framed({"A", "", "B"})},
        {"no final line end", "AB\nC", TM_LF_ENDS_LINE, Framed({"AB", "C"})},
        {"empty file", "", TM_LF_ENDS_LINE, ""},
        {"only a line end", "\n", TM_LF_ENDS_LINE, Framed({""})},
        {"without text mode, one record", "x\ny", 0, Framed({"x\ny"})},
    };
    for (const auto &c : cases) EXPECT_EQ(ReadAll(c.file, 100, c.flags), c.stream) << c.name;
}

TEST_F(RecordFile, LongLineIsDeliveredOverSeveralReads) {
    Bytes line(150, 'q');
    uint16_t h = OpenLines(line + "\nZ\n");
    std::vector<char> buf(164);
    EXPECT_EQ(ReadPiece(h, buf, 100), Word(150) + Bytes(98, 'q'));
    EXPECT_EQ(ReadPiece(h, buf, 100), Bytes(52, 'q') + Framed({"Z"}));
    EXPECT_EQ(ReadPiece(h, buf, 100), "");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(RecordFile, OddBufferIsUsedAsEven) {
    uint16_t h = OpenLines("ABCDEFGH\n");
    std::vector<char> buf(64);
    EXPECT_EQ(ReadPiece(h, buf, 9), Word(8) + "ABCDEF");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

// A record still open when the buffer fills moves to the front of the next read. One
// whose length word just fits at the end of the buffer waits for the next read as well.
TEST_F(RecordFile, OpenRecordIsCarriedOver) {
    uint16_t h = OpenLines("ABC\nDEFGH\nI\n");
    std::vector<char> buf(64, kGuard);
    EXPECT_EQ(ReadPiece(h, buf, 10), Framed({"ABC"}));
    EXPECT_EQ(ReadPiece(h, buf, 10), Framed({"DEFGH"}));
    EXPECT_EQ(ReadPiece(h, buf, 10), Framed({"I"}));
    EXPECT_EQ(ReadPiece(h, buf, 10), "");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

// Every buffer size gives the same stream; none writes past its count. Lines longer than
// the buffer, lines that end at its edge, and a stream crossing the 4 KB blocks.
TEST_F(RecordFile, EveryBufferSizeGivesTheSameStream) {
    std::mt19937 rng(21);
    std::vector<Bytes> lines;
    Bytes file;
    for (int i = 0; i < 400; ++i) {
        Bytes line(rng() % 3 == 0 ? rng() % 300 : rng() % 12, 'a' + static_cast<char>(i % 26));
        lines.push_back(line);
        file += line + "\n";
    }
    Bytes expected = Framed(lines);
    for (uint16_t count : {2, 3, 4, 5, 6, 7, 8, 10, 13, 64, 100, 301, 1000, 4096, 9000}) {
        Bytes got = ReadAll(file, count);
        auto diff = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        ASSERT_EQ(got.size(), expected.size()) << "buffer " << count;
        ASSERT_TRUE(diff.first == got.end())
            << "buffer " << count << ": first difference at " << (diff.first - got.begin());
    }
}

// A rescan from a mark whose unread bytes the file cannot give again: bytes put back by
// TXFILEINSERTDATA, and a mark taken right after a seek, before any refill there. Every
// byte arrives, in its place, with every buffer size.
TEST_F(RecordFile, RescanGivesBackBytesTheFileCannot) {
    struct Case {
        const char *what;
        Bytes file;
        Bytes inserted;
        int32_t seekTo;  // -1: no seek
        uint16_t textFlags;
        Bytes expected;
    };
    Bytes big(5000, 'q');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    const Case cases[] = {
        {"a mark right after a seek into the first block", big, "", 10, 0,
         Framed({big.substr(10)})},
        {"XYZ inserted in front of abc", "abc", "XYZ", -1, 0, Framed({"XYZabc"})},
        {"inserted bytes before a long file", big, "XYZ", -1, 0, Framed({"XYZ" + big})},
        {"inserted line end under text mode", "abc\nde\n", "XYZ\n0123456789", -1, TM_LF_ENDS_LINE,
         Framed({"XYZ", "0123456789abc", "de"})},
    };
    for (const Case &c : cases) {
        for (uint16_t count : {2, 4, 6, 9, 100, 4096}) {
            SCOPED_TRACE(std::string(c.what) + ", buffer " + std::to_string(count));
            std::vector<char> buf(std::max<size_t>(count, 8192) + 64, kGuard);
            uint16_t h = 0;
            if (c.seekTo >= 0) {
                // A plain read first, so that the seek leaves a stream that has refilled.
                writeHostFile("IN.TXT", c.file);
                std::string name = "C:\\IN.TXT";
                h = TXFILEOPEN(name.data(), 0);
                uint16_t got = 0;
                ASSERT_EQ(TXFILEREAD(h, buf.data(), 1, &got), 1);
                int32_t pos = c.seekTo;
                ASSERT_EQ(TXFILESETPOS(h, 0, &pos), 0);
                ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
            } else {
                h = OpenLines(c.file, c.textFlags);
            }
            if (!c.inserted.empty()) {
                ASSERT_EQ(TXFILEINSERTDATA(h, c.inserted.data(),
                                           static_cast<uint16_t>(c.inserted.size())),
                          1);
            }
            Bytes out;
            for (int guard = 0; guard < 100000; ++guard) {
                bool ok = false;
                Bytes piece = ReadPiece(h, buf, count, &ok);
                ASSERT_TRUE(ok) << "error " << TXFILEERRORVAL();
                if (piece.empty()) break;
                out += piece;
            }
            EXPECT_EQ(TXFILECLOSE(h), 1);
            EXPECT_EQ(c.expected, out);
        }
    }
}

// Where the copy of inserted bytes cannot be made, the read fails with the code; it
// does not hand over a record with bytes missing.
TEST_F(RecordFile, NoRoomToKeepInsertedBytesFailsTheRead) {
    uint16_t h = OpenLines("abc", 0);
    ASSERT_EQ(TXFILEINSERTDATA(h, "XYZ", 3), 1);
    txfile_host_fail_allocation(1);
    std::vector<char> buf(64, kGuard);
    bool ok = true;
    ReadPiece(h, buf, 4, &ok);
    txfile_host_fail_allocation(0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(10, TXFILEERRORVAL());
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(RecordFile, RescanKeepsTextModeState) {
    // Tabs expand to spaces: the second reading of a long line must expand them alike.
    Bytes file = "a\tb\tc\td\te\tf\r\nxy\r\n";
    Bytes lineOut = "a       b       c       d       e       f";
    EXPECT_EQ(ReadAll(file, 12, TM_CRLF_ENDS_LINE | TM_TAB_STOPS), Framed({lineOut, "xy"}));
}

// Lines of Shift-JIS read as JIS: the translating reader's shift state runs ahead in a
// rescan and must be where it was when the record is read again.
TEST_F(RecordFile, RescanKeepsTranslationState) {
    const Bytes kanji = "\x93\xfa\x96\x7b";  // two Shift-JIS characters
    Bytes file;
    for (int i = 0; i < 30; ++i) file += "ab" + kanji + kanji + "cd" + kanji + "\n";
    auto read = [&](uint16_t count) {
        writeHostFile("IN.TXT", file);
        std::string name = "C:\\IN.TXT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, TM_LF_ENDS_LINE, 8), 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, 51, 53, XF_ENABLE, 0), 0);
        EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
        std::vector<char> buf(count);
        Bytes out;
        for (uint16_t got = 1; got != 0;) {
            EXPECT_EQ(TXFILEREAD(h, buf.data(), count, &got), 1);
            out.append(buf.data(), got);
        }
        TXFILECLOSE(h);
        return out;
    };
    Bytes whole = read(4096);
    ASSERT_NE(whole.find("\x1b$B"), Bytes::npos);
    for (uint16_t count : {4, 6, 8, 12}) EXPECT_EQ(read(count), whole) << "buffer " << count;
}

TEST_F(RecordFile, RecordTooLongFails) {
    uint16_t h = OpenLines(Bytes(32768, 'r') + "\n");
    std::vector<char> buf(40000);
    bool ok = true;
    ReadPiece(h, buf, 36000, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TXFILEERRORVAL(), 17);
    TXFILECLOSE(h);

    h = OpenLines(Bytes(32767, 'r') + "\n");
    EXPECT_EQ(ReadPiece(h, buf, 36000), Word(32767) + Bytes(32767, 'r') + B({0}));
    TXFILECLOSE(h);
}

// A buffer too small for the record carried over from the previous read is refused with
// error 9; nothing is written past it, and the record waits for a buffer that fits.
TEST_F(RecordFile, SmallerBufferThanTheCarriedRecordIsRefused) {
    uint16_t h = OpenLines("AB\nCDEFGHIJ\n");
    std::vector<char> buf(64);
    EXPECT_EQ(ReadPiece(h, buf, 10), Framed({"AB"}));  // "CDEF" is held back
    bool ok = true;
    TXFILEERRORCLEAR();
    EXPECT_EQ(ReadPiece(h, buf, 4, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(TXFILEERRORVAL(), 9);
    EXPECT_EQ(ReadPiece(h, buf, 10), Word(8) + "CDEFGHIJ");
    EXPECT_EQ(ReadPiece(h, buf, 10), "");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

// ---- Writing -------------------------------------------------------------------------------

TEST_F(RecordFile, WritesTwoLines) {
    size_t reported = 0;
    EXPECT_EQ(WriteAll(B({0x02, 0x00, 0x41, 0x42, 0x01, 0x00, 0x43, 0x00}), {}, &reported),
              "AB\nC\n");
    EXPECT_EQ(reported, 5u);
}

TEST_F(RecordFile, EndWordEndsTheStream) {
    size_t reported = 9;
    EXPECT_EQ(WriteAll(B({0xFF, 0xFF}) + Framed({"ignored"}), {2, 100}, &reported), "");
    EXPECT_EQ(reported, 0u);
    EXPECT_EQ(WriteAll(Framed({"A"}) + B({0xFF, 0xFF}) + "junk", {}, &reported), "A\n");
    EXPECT_EQ(reported, 2u);
}

TEST_F(RecordFile, WriteErrors) {
    std::string name = "C:\\OUT.TXT";
    uint16_t h = TXFILECREATE(name.data(), 1);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
    uint16_t got = 0;
    TXFILEERRORCLEAR();
    EXPECT_FALSE(TXFILEWRITE(h, "\x03", 1, &got));  // half a length word
    EXPECT_EQ(TXFILEERRORVAL(), 0);
    EXPECT_FALSE(TXFILEWRITE(h, "\x00\x80", 2, &got));
    EXPECT_EQ(TXFILEERRORVAL(), 17);
    EXPECT_FALSE(TXFILEWRITE(h, "\xFE\xFF", 2, &got));
    EXPECT_EQ(TXFILEERRORVAL(), 17);
    TXFILECLOSE(h);
}

// A stream cut anywhere but inside a length word, between a record's last byte and its
// pad byte included, is written whole.
TEST_F(RecordFile, WriteCutAnywhereOutsideLengthWords) {
    std::vector<Bytes> records = {"odd", "", "even", "x", Bytes(300, 'y'), "last one"};
    Bytes stream = Framed(records);
    Bytes expected;
    for (const Bytes &r : records) expected += r + "\n";
    std::vector<bool> inWord(stream.size() + 1, false);
    for (size_t pos = 0, i = 0; i < records.size(); ++i) {
        inWord[pos + 1] = true;
        pos += 2 + records[i].size() + records[i].size() % 2;
    }
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        if (inWord[cut]) continue;
        size_t reported = 0;
        ASSERT_EQ(WriteAll(stream, {cut}, &reported), expected) << "cut at " << cut;
        EXPECT_EQ(reported, 3u + 4 + 1 + 300 + 8 + records.size());
    }
    std::mt19937 rng(2);
    for (int round = 0; round < 50; ++round) {
        std::vector<size_t> cuts;
        for (size_t pos = 0; pos < stream.size();) {
            size_t n = 1 + rng() % 40;
            while (pos + n < stream.size() && inWord[pos + n]) ++n;
            cuts.push_back(n);
            pos += n;
        }
        ASSERT_EQ(WriteAll(stream, cuts, nullptr), expected) << "round " << round;
    }
}

TEST_F(RecordFile, ReadThenWriteGivesTheLinesBack) {
    std::mt19937 rng(8);
    Bytes file;
    for (int i = 0; i < 300; ++i)
        file += Bytes(rng() % 200, 'a' + static_cast<char>(rng() % 26)) + "\n";
    Bytes stream = ReadAll(file, 512);
    EXPECT_EQ(WriteAll(stream, {}, nullptr), file);
}

}  // namespace
