// Shift-JIS sent into a host double-byte code over text mode: the block path (the text
// layer's block reader, then the double-byte reader's block loop over what it gave)
// against the byte chain (XlatReadBytes: XlatGetByte over TextGetByte, the second byte of
// a pair straight from the stream). Same bytes, results, counters and state after every
// call (the shift state and queues, the text reader's state, column and read-ahead), in
// calls of every size, across the stream's block edge, with a failing read; and where a
// Ctrl-Z that ends the file comes right after a lead byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

constexpr uint16_t kSjis = 51;

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Shift-JIS text: ASCII, pairs of the common rows and of rows the 1978 orderings move,
// half-width katakana with and without marks, pairs that do not convert, and lead bytes
// before the bytes the text reader acts on (CR, LF, tab, Ctrl-Z) and at the end.
const char *const kPieces[] = {
    "abc ",     "word",     "\r\n",     "\n",       "\r",       "\t",       "  ",       "\x82\xA0",
    "\x88\x9F", "\x8A\xBF", "\x8E\x9A", "\x81\x40", "\x81\x97", "\xE0\x40", "\xEA\xA4", "\x84\x9F",
    "\x88\xB1", "\xB1",     "\xB6\xDE", "\xDF",     "\x85\x40", "\xFC\xFC", "\xF0\x40", "\x81\r\n",
    "\x9F\n",   "\xE0\t",   "\x80",     "\xA0",     "\xFF",     "\xFD"};

std::string Text(unsigned seed, size_t size, bool ctrlZ) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        // Long runs of pairs now and then, as Japanese text has them.
        if (rng() % 8 == 0)
            for (unsigned k = rng() % 60; k > 0; --k) s += k % 7 ? "\x88\x9F" : "\x82\xA0";
        if (ctrlZ && rng() % 4000 == 0) s += rng() % 2 ? "\x1A" : "\x88\x1A";
        s += kPieces[rng() % std::size(kPieces)];
    }
    return s;
}

// What a read gives after every call: its result, count and bytes, the state of both
// layers, and the stream's counter.
struct Outcome {
    std::string bytes;
    std::string calls;
};

std::string StateOf(uint16_t h) {
    const txf::FileObject *fo = txf::LookupFile(h);
    const txf::TextState *ts = fo->text;
    const txf::XlatState *st = fo->xlat;
    std::string s = "text";
    if (ts)
        s += " " + std::to_string(ts->state) + "/" + std::to_string(ts->pending) + "/" +
             std::to_string(ts->column) + "/" + std::to_string(ts->pushback);
    s += " shift " + std::to_string(st->shiftState) + " out";
    for (uint16_t i = 0; i < st->outQueue.count; ++i)
        s += " " + std::to_string(st->outQueue.values[i]);
    s += " in";
    for (uint16_t i = 0; i < st->inQueue.count; ++i)
        s += " " + std::to_string(st->inQueue.values[i]);
    return s + " read " + std::to_string(TXFILEGETBYTESREAD(h, 0));
}

class DbcsOverText : public txftest::TempDrive {
  protected:
    uint16_t Open(uint16_t to, uint16_t mode, uint16_t flags) {
        NameBuf n("IN.DAT");
        const uint16_t h = TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, mode, 8), 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, kSjis, to, flags, 0), 0);
        return h;
    }

    // Reads the whole file in calls of `call` bytes (a call of its own size each, from
    // `sizes`, when given); the DOS call `failAt` from the open on fails (0: none).
    Outcome Read(const std::string &data, uint16_t to, uint16_t mode, uint16_t flags, bool blocks,
                 uint16_t call, unsigned long failAt = 0) {
        if (data != written_) {
            writeHostFile("IN.DAT", data);
            written_ = data;
        }
        const uint16_t h = Open(to, mode, flags);
        txf::FileObject *fo = txf::LookupFile(h);
        if (failAt) txfile_host_fail_dos_call(failAt);
        Outcome out;
        std::vector<uint8_t> buf(call);
        for (int calls = 0; calls < 200000; ++calls) {
            uint16_t got = 0;
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                      : txf::XlatReadBytes(fo, buf.data(), call, &got);
            out.calls += std::to_string(rc) + ":" + std::to_string(got) + " " + StateOf(h) + "\n";
            out.bytes.append(reinterpret_cast<char *>(buf.data()), got);
            if (rc != 1 || got == 0) break;
        }
        txfile_host_fail_dos_call(0);
        out.calls += "close " + std::to_string(TXFILECLOSE(h));
        return out;
    }

    void Compare(const std::string &data, uint16_t to, uint16_t mode, uint16_t flags, uint16_t call,
                 const std::string &what, unsigned long failAt = 0) {
        const Outcome fast = Read(data, to, mode, flags, true, call, failAt);
        const Outcome chain = Read(data, to, mode, flags, false, call, failAt);
        const std::string where = what + " to " + std::to_string(to) + " mode " +
                                  std::to_string(mode) + " flags " + std::to_string(flags) +
                                  " call " + std::to_string(call);
        ASSERT_EQ(fast.calls, chain.calls) << where;
        ASSERT_EQ(fast.bytes.size(), chain.bytes.size()) << where;
        ASSERT_TRUE(fast.bytes == chain.bytes) << where;
    }

  private:
    std::string written_ = std::string(1, '\0');  // what IN.DAT holds (none at first)
};

// Every host code the reader sends Shift-JIS into.
const uint16_t kTargets[] = {52, 53, 54, 55, 56, 57, 73};
// The reader's modes of a send (--host=dos, --text=dos), a dropped LF, none; and modes the
// block path leaves to the chain: tabs expanded, a CR taken as a line, line ends made.
const uint16_t kModes[] = {TM_CTRLZ_ENDS_FILE,
                           TM_DROP_CR | TM_CTRLZ_ENDS_FILE,
                           TM_DROP_LF,
                           TM_DROP_CR | TM_DROP_LF | TM_CTRLZ_ENDS_FILE,
                           0,
                           TM_TAB_STOPS | TM_DROP_CR,
                           TM_CR_IS_LINE | TM_CTRLZ_ENDS_FILE,
                           TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE};
// Calls around a piece, a block, fifteen blocks.
const uint16_t kCalls[] = {61440, 65535, 8192, 4097, 4096, 100, 33, 7, 2, 1};

// The end mark ends the file even right after a lead byte: the lead byte is cut as at
// the end of the file (it takes FFh as its second byte), and nothing after the Ctrl-Z is
// read, by the chain or by the blocks. (Taken as the second byte, the Ctrl-Z made a pair
// of its own and the reader went on past the end mark.)
TEST_F(DbcsOverText, ACtrlZAfterALeadByteEndsTheFile) {
    struct Case {
        uint16_t to;
        std::string before, after;  // the text is before, Ctrl-Z, after
    };
    const Case cases[] = {
        {57, "A\x88", "BC"},
        {57, "\x88\x9F\x88", "\x88\x9F"},
        {53, "\x88\x9F\x88", "XY"},
        {54, "\x88\x9F\xE0", "\r\nXY"},
        {73, "ab\x81", "\x81"},
        {53, "\x88\x9F", "XY"},  // a Ctrl-Z after a whole pair, for comparison
    };
    for (const Case &c : cases)
        for (uint16_t mode :
             {uint16_t{TM_CTRLZ_ENDS_FILE}, uint16_t{TM_CTRLZ_ENDS_FILE | TM_DROP_CR}})
            for (bool blocks : {false, true}) {
                const std::string what = std::to_string(c.to) + " mode " + std::to_string(mode) +
                                         (blocks ? " blocks" : " chain");
                const Outcome cut = Read(c.before, c.to, mode, XF_ENABLE, false, 100);
                const Outcome o =
                    Read(c.before + '\x1A' + c.after, c.to, mode, XF_ENABLE, blocks, 100);
                EXPECT_TRUE(o.bytes == cut.bytes) << what << ": " << o.bytes;
                // The reader stays at the end: the next call gives nothing.
                EXPECT_NE(o.calls.find("1:0 text 3/"), std::string::npos) << what << o.calls;
            }
}

TEST_F(DbcsOverText, ReadsAsTheByteChainDoes) {
    for (uint16_t to : kTargets)
        for (uint16_t mode : kModes)
            for (bool ctrlZ : {false, true}) {
                const std::string data = Text(to + mode + ctrlZ, 70000, ctrlZ);
                for (uint16_t call : kCalls)
                    Compare(call < 128 ? data.substr(0, 5000) : data, to, mode, XF_ENABLE, call,
                            ctrlZ ? "ctrl-z" : "text");
            }
}

// Katakana made full-width, and a suspended translation, go by the chain.
TEST_F(DbcsOverText, OtherFlagsAsTheByteChainDoes) {
    const std::string data = Text(5, 20000, true);
    for (uint16_t to : {uint16_t{52}, uint16_t{57}})
        for (uint16_t flags : {uint16_t{XF_ENABLE | XF_KANA_FULL}, uint16_t{0}})
            for (uint16_t call : {uint16_t{61440}, uint16_t{100}})
                Compare(data, to, kModes[1], flags, call, "flags");
}

// A short text with a lead byte before a CR, an LF, a tab and at its end, read in calls
// of every size and placed across the stream's block edge at every offset.
const std::string kShort =
    "A\x82\xA0\t\x88\x9F\r\n\xB1\xDE\x81\r\n\xFC\xFC  \x85\x40\x9F\n\xE0\t\x8A\xBF\x8E\x9A\x81";

TEST_F(DbcsOverText, ReadInCallsOfEverySize) {
    for (uint16_t to : kTargets)
        for (uint16_t mode : kModes)
            for (uint16_t call = 1; call <= kShort.size() + 20; ++call)
                Compare(kShort, to, mode, XF_ENABLE, call, "short");
}

TEST_F(DbcsOverText, ReadAcrossTheBlockEdge) {
    for (uint16_t to : kTargets)
        for (uint16_t mode : {kModes[0], kModes[1], kModes[2]})
            for (size_t back = 0; back <= kShort.size() + 1; ++back)
                for (const char *fill : {"x", "\x88\x9F"}) {
                    std::string padded;
                    while (padded.size() + back < 4096) padded += fill;
                    padded.resize(4096 - back);
                    padded += kShort + "tail\x1A" + "after";
                    Compare(padded, to, mode, XF_ENABLE, 61440,
                            "edge back " + std::to_string(back) + " " + fill);
                }
}

// A read that fails stops both alike, with the same bytes before it.
TEST_F(DbcsOverText, AFailingReadStopsBothAlike) {
    const std::string data = Text(17, 40000, false);
    for (unsigned long failAt : {1ul, 2ul, 3ul, 5ul, 9ul})
        for (uint16_t call : {uint16_t{61440}, uint16_t{4096}, uint16_t{100}})
            Compare(data, 53, kModes[1], XF_ENABLE, call, "fail " + std::to_string(failAt), failAt);
}

}  // namespace
