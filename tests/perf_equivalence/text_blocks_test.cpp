// The text-mode block paths against the byte loops they stand in for: every combination
// of the flags each direction looks at, random and edge-case inputs, calls of sizes that
// cut the input at the stream buffer's edges and inside the sixteen-byte scans.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

using txf::TextFields;

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Bytes that the conversions act on, often, among runs of plain text long enough to
// cross the scans' sixteen-byte steps and the 4096-byte buffer.
std::string MixedInput(unsigned seed, size_t size) {
    static const char kSpecial[] = {13, 10, 26, 9, 32, 32, 32, '"', '\'', '.', char(0xFF), 0};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        unsigned kind = rng() % 10;
        if (kind < 5) {
            s.push_back(kSpecial[rng() % sizeof kSpecial]);
        } else if (kind < 9) {
            s.append(rng() % 40, static_cast<char>('a' + rng() % 26));
        } else {
            s.append(rng() % 5000, 'x');
        }
    }
    s.resize(size);
    return s;
}

std::vector<std::string> Inputs() {
    std::vector<std::string> in;
    in.push_back(MixedInput(1, 20000));
    in.push_back(MixedInput(2, 9000));
    // Line ends and specials at the buffer's edges.
    std::string edges(12000, 'q');
    for (size_t at : {4094, 4095, 4096, 4097, 8191, 8192}) edges[at] = (at & 1) ? 13 : 10;
    edges[15] = 13;
    edges[16] = 10;
    in.push_back(edges);
    in.push_back(std::string("\r\n\r\r\n\n\t \t  \"x'  . \x1A tail"));
    in.push_back(std::string(5000, ' ') + "a\r\n" + std::string(4100, '\t'));
    return in;
}

// Call sizes, used in turn.
const uint16_t kChunks[] = {4096, 1, 17, 4095, 16, 3, 4097, 9000, 15, 61440};

class TextBlocks : public txftest::TempDrive {
  protected:
    uint16_t CreateFile(const char *name) {
        NameBuf n(name);
        return TXFILECREATE(n.buf, 1);
    }
    uint16_t OpenFile(const char *name) {
        NameBuf n(name);
        return TXFILEOPEN(n.buf, 0);
    }

    // Reads the whole file with text mode `flags`: through TXFILEREAD (the block path)
    // or the byte loop. Gives the bytes and the state left at the end.
    std::string Read(const std::string &data, uint16_t flags, uint16_t tab, bool blocks,
                     TextFields *state) {
        writeHostFile("IN.TXT", data);
        uint16_t h = OpenFile("IN.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string out;
        std::vector<uint8_t> buf(65536);
        for (size_t k = 0;; ++k) {
            uint16_t want = kChunks[k % std::size(kChunks)], got = 0;
            int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                : txf::TextReadBlockByBytes(fo, buf.data(), want, &got);
            EXPECT_EQ(rc, 1);
            if (rc != 1 || got == 0) break;
            out.append(reinterpret_cast<char *>(buf.data()), got);
        }
        *state = *fo->text;
        TXFILECLOSE(h);
        return out;
    }

    // Writes the data with text mode `flags` through TXFILEWRITE or the byte loop; gives
    // the file as written and the state before the close.
    std::string Write(const std::string &data, uint16_t flags, uint16_t tab, bool blocks,
                      TextFields *state) {
        uint16_t h = CreateFile("OUT.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        size_t at = 0;
        for (size_t k = 0; at < data.size(); ++k) {
            uint16_t n = static_cast<uint16_t>(
                std::min<size_t>(kChunks[k % std::size(kChunks)], data.size() - at));
            uint16_t put = 0;
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            int16_t rc =
                blocks ? TXFILEWRITE(h, p, n, &put) : txf::TextWriteBlockByBytes(fo, p, n, &put);
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(put, n);
            at += n;
        }
        *state = *fo->text;
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.TXT");
    }
};

void ExpectSameState(const TextFields &a, const TextFields &b, uint16_t flags) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
        << "flags " << std::hex << flags << ": state " << a.state << "/" << b.state << " column "
        << std::dec << a.column << "/" << b.column << " pending " << a.pending << "/" << b.pending;
}

// Every combination of the flags the reader looks at.
TEST_F(TextBlocks, ReaderMatchesByteLoopForEveryFlagCombination) {
    const uint16_t kReaderFlags[] = {TM_TAB_STOPS,      TM_CR_ENDS_LINE,    TM_LF_ENDS_LINE,
                                     TM_CRLF_ENDS_LINE, TM_CTRLZ_ENDS_FILE, TM_CR_IS_LINE,
                                     TM_DROP_LF,        TM_DROP_CR};
    const std::vector<std::string> inputs = Inputs();
    for (unsigned combo = 0; combo < 256; ++combo) {
        uint16_t flags = TM_EOL_AS_CRLF;  // a writing flag, so that no combination is 0
        for (unsigned b = 0; b < 8; ++b)
            if (combo & (1u << b)) flags |= kReaderFlags[b];
        for (size_t i = 0; i < inputs.size(); ++i) {
            uint16_t tab = (i & 1) ? 3 : 8;
            TextFields fast{}, slow{};
            std::string a = Read(inputs[i], flags, tab, true, &fast);
            std::string b = Read(inputs[i], flags, tab, false, &slow);
            ASSERT_EQ(a, b) << "flags " << std::hex << flags << " input " << i;
            ExpectSameState(fast, slow, flags);
        }
    }
}

// Every combination of the flags the writer looks at (the others only shape
// EndOfRecord, which a block never holds).
TEST_F(TextBlocks, WriterMatchesByteLoopForEveryFlagCombination) {
    const uint16_t kWriterFlags[] = {TM_SPACES_TO_TABS, TM_TAB_STOPS,    TM_DROP_TRAILING_SPACES,
                                     TM_DROP_LF,        TM_CR_BEFORE_LF, TM_DROP_CR,
                                     TM_CTRLZ_AT_CLOSE};
    const std::vector<std::string> inputs = Inputs();
    for (unsigned combo = 0; combo < 128; ++combo) {
        uint16_t flags = TM_LF_ENDS_LINE;  // a reading flag, so that no combination is 0
        for (unsigned b = 0; b < 7; ++b)
            if (combo & (1u << b)) flags |= kWriterFlags[b];
        for (size_t i = 0; i < inputs.size(); ++i) {
            uint16_t tab = (i & 1) ? 3 : 8;
            TextFields fast{}, slow{};
            std::string a = Write(inputs[i], flags, tab, true, &fast);
            std::string b = Write(inputs[i], flags, tab, false, &slow);
            ASSERT_EQ(a, b) << "flags " << std::hex << flags << " input " << i;
            ExpectSameState(fast, slow, flags);
        }
    }
}

// A 255 that an insert marks as a line end stops the reader's run.
TEST_F(TextBlocks, ReaderHonoursTheInsertedLineEnd) {
    for (bool blocks : {true, false}) {
        writeHostFile("IN.TXT",
                      "abc\xFF"
                      "def\xFF");
        uint16_t h = OpenFile("IN.TXT");
        ASSERT_NE(h, 0);
        ASSERT_EQ(TXFILESETTRANSLATION(h, TM_TAB_STOPS, 8), 0);
        ASSERT_EQ(TXFILEINSERTDATA(h, "xy\xFF", 3), 1);
        txf::FileObject *fo = txf::LookupFile(h);
        uint8_t buf[64];
        uint16_t got = 0;
        ASSERT_EQ(blocks ? TXFILEREAD(h, buf, sizeof buf, &got)
                         : txf::TextReadBlockByBytes(fo, buf, sizeof buf, &got),
                  1);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), got),
                  "xy\xFF"
                  "abc\xFF"
                  "def\xFF");
        EXPECT_EQ(fo->text->endMark, 0);
        EXPECT_EQ(fo->text->column, 8);  // the second 255 is a plain byte
        TXFILECLOSE(h);
    }
}

// A write that fails in the middle leaves the same state and the same file behind as
// the byte loop: the flush that fails takes its byte along.
TEST_F(TextBlocks, WriterFailsAtTheSameByte) {
    const std::string data = MixedInput(9, 30000);
    for (unsigned nth = 1; nth <= 6; ++nth) {
        std::string files[2];
        TextFields states[2];
        for (int blocks = 0; blocks < 2; ++blocks) {
            uint16_t h = CreateFile("OUT.TXT");
            ASSERT_NE(h, 0);
            ASSERT_EQ(TXFILESETTRANSLATION(h, TM_CR_BEFORE_LF | TM_SPACES_TO_TABS, 8), 0);
            txf::FileObject *fo = txf::LookupFile(h);
            txfile_host_fail_dos_call(nth);
            for (size_t at = 0; at < data.size(); at += 1000) {
                uint16_t put = 0;
                const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
                uint16_t n = static_cast<uint16_t>(std::min<size_t>(1000, data.size() - at));
                if (blocks)
                    TXFILEWRITE(h, p, n, &put);
                else
                    txf::TextWriteBlockByBytes(fo, p, n, &put);
            }
            txfile_host_fail_dos_call(0);
            states[blocks] = *fo->text;
            TXFILECLOSE(h);
            files[blocks] = readHostFile("OUT.TXT");
        }
        EXPECT_EQ(files[0], files[1]) << "failing DOS call " << nth;
        ExpectSameState(states[0], states[1], 0);
    }
}

}  // namespace
