// The text-mode reader and writer against a plain model of their rules, on random
// values and random flags: every value read, every byte written, the record count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "stream_test_util.h"
#include "streams/text_mode.h"

namespace txftest {
namespace {

using txf::EndOfRecord;

// Restates the conversion rules as two small state machines over strings and runs them beside the
// real reader and writer on random input. Get returns the next value for an input string, while
// Put appends to an output string and Finish does the work of the close. Both keep column, pending
// spaces and a state number between calls, so one model object serves one file, with its values in
// order. The tests compare each value and result first, then whole files through the block calls.
// Generators have fixed seeds, so a failing round can be repeated from its trace.
struct ReaderModel {
    uint16_t flags, tab;
    // Held by reference, so the string must outlive the model and stay unchanged while it is read.
    const std::string &in;
    size_t at = 0;
    // State 1 is normal, 0 has a byte in `pushback`, 2 has spaces of a tab still to give, and 3 is
    // the end, which is never left.
    int state = 1, pending = 0, column = 0, pushback = 0;

    int Next() { return at < in.size() ? static_cast<uint8_t>(in[at++]) : -1; }
    int Get() {
        if (state == 3) return -1;
        if (state == 2) {
            if (--pending == 0) state = 1;
            ++column;
            return 32;
        }
        int c;
        if (state == 0) {
            // The byte handed back runs through all the rules below like a fresh one. It may be -1
            // when a CR was the last byte, and then the end is reported on this call.
            c = pushback;
            state = 1;
        } else {
            c = Next();
        }
        for (;;) {
            if (c == -1 || (c == 26 && (flags & TM_CTRLZ_ENDS_FILE))) {
                state = 3;
                return -1;
            }
            if (c == 13) {
                column = 0;
                // The order decides between flags: TM_CR_ENDS_LINE wins, and once
                // TM_CRLF_ENDS_LINE is set, TM_DROP_CR is never looked at.
                if (flags & TM_CR_ENDS_LINE) return EndOfRecord;
                if (flags & TM_CRLF_ENDS_LINE) {
                    // Returns without looking at the next byte, so an LF after this CR is still to
                    // come as a value of its own.
                    if (flags & TM_CR_IS_LINE) return EndOfRecord;
                    int n = Next();
                    if (n == 10) return EndOfRecord;
                    pushback = n;
                    state = 0;
                    return 13;
                }
                if (flags & TM_CR_IS_LINE) {
                    pushback = 10;
                    state = 0;
                    return 13;
                }
                if (flags & TM_DROP_CR) {
                    c = Next();
                    // Goes round again because the byte after a dropped CR may itself be a CR, a
                    // tab or the end.
                    continue;
                }
                return 13;
            }
            if (c == 10) {
                column = 0;
                if (flags & TM_LF_ENDS_LINE) return EndOfRecord;
                if (flags & TM_DROP_LF) {
                    c = Next();
                    continue;
                }
                return 10;
            }
            if (c == 9 && (flags & TM_TAB_STOPS)) {
                // Counts the spaces after the one returned now: at column 3 and width 8 that is 8
                // - 3 - 1 = 4. With none left the state must stay 1, as state 2 would count down
                // from 0 past its stop. `tab` must be at least 1.
                pending = tab - column % tab - 1;
                if (pending != 0) state = 2;
                ++column;
                return 32;
            }
            ++column;
            return c;
        }
    }
};

// Mirrors the writer. State 4 means that `pending` spaces are withheld until the next byte shows
// whether they are dropped, packed or written plainly.
struct WriterModel {
    uint16_t flags, tab;
    std::string out;
    int state = 1, pending = 0, column = 0, inQuote = 0, minRun = 1, lastWasCR = 0;
    uint32_t lines = 0;

    int Write(int b) {
        lastWasCR = b == 13;
        // A period raises the limit, so the two spaces after a sentence stay spaces; any other
        // byte written sets it back to 1.
        minRun = b == 46 ? 2 : 1;
        out.push_back(static_cast<char>(b));
        return b;
    }
    void Emit() {
        // Where the run ends, counted from the last stop before it. Column 6 with 5 spaces at
        // width 8 gives 11: one tab, then 3 spaces.
        int t = column % tab + pending;
        if (t < tab) {
            for (int i = 0; i < pending; ++i) Write(32);
        } else {
            for (int i = 0; i < t / tab; ++i) Write(9);
            for (int i = 0; i < t % tab; ++i) Write(32);
        }
        column += pending;
        pending = 0;
        state = 1;
    }
    void Release() {
        if ((flags & TM_SPACES_TO_TABS) && inQuote == 0 && pending > minRun) {
            Emit();
            return;
        }
        for (; pending; --pending) {
            Write(32);
            ++column;
        }
        state = 1;
    }
    int Put(int c) {
        if (state == 4) {
            if (c == 32) {
                ++pending;
                return 32;
            }
            // The dropped spaces never enter the column, which does no harm because the line end
            // sets it to 0.
            if ((c == 13 || c == 10 || c == EndOfRecord) && (flags & TM_DROP_TRAILING_SPACES)) {
                pending = 0;
                state = 1;
            } else {
                // Only the withheld spaces are settled here; `c` itself still goes through the
                // rules below.
                Release();
            }
        }
        if (c == 32 && (flags & (TM_SPACES_TO_TABS | TM_DROP_TRAILING_SPACES))) {
            pending = 1;
            state = 4;
            return 32;
        }
        if (c == EndOfRecord) {
            ++lines;
            column = inQuote = 0;
            if (flags & TM_EOL_AS_CR) return Write(13);
            if (flags & TM_EOL_AS_LF) return Write(10);
            if (flags & TM_EOL_AS_CRLF) {
                out.push_back(13);
                return Write(10);
            }
            // No byte is written, so `lastWasCR` and `minRun` keep what the byte before the record
            // left.
            if (flags & TM_EOL_AS_NOTHING) return EndOfRecord;
            return Write(255);
        }
        if (c == 10) {
            column = inQuote = 0;
            if (flags & TM_DROP_LF) return 10;
            // Depends on what was written, not on what was put. With TM_DROP_CR also set, the CR
            // of a CR LF pair is dropped without being remembered, and this line adds one back.
            if ((flags & TM_CR_BEFORE_LF) && !lastWasCR) out.push_back(13);
            return Write(10);
        }
        if (c == 13) {
            column = inQuote = 0;
            if (flags & TM_DROP_CR) return 13;
            return Write(13);
        }
        if (c == 9 && (flags & TM_TAB_STOPS)) {
            column = (column / tab + 1) * tab;
            return Write(9);
        }
        // Either quote character sets this and no second quote clears it; only a line end does.
        if (c == 34 || c == 39) inQuote = 1;
        ++column;
        return Write(c);
    }
    // At close: what is withheld goes out unless trailing spaces are dropped, then Ctrl-Z.
    void Finish() {
        if (state == 4 && !(flags & TM_DROP_TRAILING_SPACES)) Release();
        if (flags & TM_CTRLZ_AT_CLOSE) out.push_back(26);
    }
};

// The space appears three times to make runs likely. The tests draw with rng() % 14, so that
// number must change with the length of this table.
const int kAlphabet[] = {'A', 'b', ' ', ' ', ' ', '\t', '\r', '\n', 26, 255, '"', '\'', '.', 0};

class TextModel : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
};

TEST_F(TextModel, ReaderFollowsTheRules) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 400; ++round) {
        std::string in;
        size_t len = rng() % 60;
        for (size_t i = 0; i < len; ++i) in.push_back(static_cast<char>(kAlphabet[rng() % 14]));
        uint16_t flags = static_cast<uint16_t>(rng() | 1u);  // never 0: the state stays on
        uint16_t tab = static_cast<uint16_t>(1 + rng() % 8);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " flags " << flags << " tab " << tab);
        writeHostFile("IN.TXT", in);
        uint16_t h = Open("IN.TXT", 0);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        txf::FileObject *fo = txf::LookupFile(h);
        ReaderModel model{flags, tab, in};
        // At most 59 bytes with at most 8 values each make 472 values, so 600 is enough to reach
        // the end in every round.
        for (int i = 0; i < 600; ++i) {
            int want = model.Get();
            ASSERT_EQ(want, txf::TextGetByte(fo)) << "value " << i;
            if (want == -1) break;
        }
        ASSERT_EQ(model.column, fo->text->column);
        ASSERT_EQ(1, TXFILECLOSE(h));
    }
}

TEST_F(TextModel, WriterFollowsTheRules) {
    std::mt19937 rng(5678);
    for (int round = 0; round < 400; ++round) {
        std::vector<int16_t> values;
        size_t len = rng() % 60;
        for (size_t i = 0; i < len; ++i)
            values.push_back(rng() % 8 == 0 ? EndOfRecord
                                            : static_cast<int16_t>(kAlphabet[rng() % 14]));
        uint16_t flags = static_cast<uint16_t>(rng() | 1u);
        uint16_t tab = static_cast<uint16_t>(1 + rng() % 8);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " flags " << flags << " tab " << tab);
        uint16_t h = Create("OUT.TXT");
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        txf::FileObject *fo = txf::LookupFile(h);
        WriterModel model{flags, tab, {}};
        // The return values are compared as well, which covers bytes that are withheld or dropped
        // and leave no trace in the file.
        for (int16_t v : values) ASSERT_EQ(model.Put(v), txf::TextPutByte(fo, v));
        // Asked before the close, while the handle is still valid.
        ASSERT_EQ(model.lines, TXFILEGETBYTESWRITTEN(h, 3));
        model.Finish();
        ASSERT_EQ(1, TXFILECLOSE(h));
        ASSERT_TRUE(model.out == readHostFile("OUT.TXT"));
    }
}

// The block paths of TXFILEREAD and TXFILEWRITE, in chunks of random sizes over files
// that span several buffers, give what the model gives byte by byte.
TEST_F(TextModel, BlockPathsFollowTheRules) {
    std::mt19937 rng(91011);
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        size_t len = rng() % 12000;
        for (size_t i = 0; i < len; ++i) {
            // Long plain runs between the bytes that need the conversion.
            int c = rng() % 4 ? 'a' + static_cast<int>(rng() % 26) : kAlphabet[rng() % 14];
            bytes.push_back(static_cast<char>(c));
        }
        uint16_t flags = static_cast<uint16_t>(rng() | 1u);
        uint16_t tab = static_cast<uint16_t>(1 + rng() % 8);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " flags " << flags << " tab " << tab);

        uint16_t h = Create("OUT.TXT");
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        WriterModel writer{flags, tab, {}};
        for (size_t at = 0; at < bytes.size();) {
            size_t n = std::min<size_t>(1 + rng() % 5000, bytes.size() - at);
            uint16_t put = 0;
            ASSERT_EQ(1, TXFILEWRITE(h, bytes.data() + at, static_cast<uint16_t>(n), &put));
            // The count is of bytes taken from the caller, so it equals n even when the file gets
            // more or fewer.
            ASSERT_EQ(n, put);
            // The cast keeps 0xFF at 255. No record end can enter this way, so the model sees just
            // what the block call sees.
            for (size_t i = at; i < at + n; ++i) writer.Put(static_cast<uint8_t>(bytes[i]));
            at += n;
        }
        writer.Finish();
        ASSERT_EQ(1, TXFILECLOSE(h));
        ASSERT_TRUE(writer.out == readHostFile("OUT.TXT"));

        writeHostFile("IN.TXT", bytes);
        h = Open("IN.TXT", 0);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        ReaderModel reader{flags, tab, bytes};
        std::string want;
        // Stores a record end as 255, as TXFILEREAD does.
        for (int v; (v = reader.Get()) != -1;) want.push_back(static_cast<char>(v & 0xFF));
        std::string got;
        std::vector<char> buf(6000);
        for (;;) {
            // Never 0, since a read of nothing would look like the end of the file, and never more
            // than the 6000 bytes of the buffer.
            uint16_t n = static_cast<uint16_t>(1 + rng() % 6000), read = 0;
            ASSERT_EQ(1, TXFILEREAD(h, buf.data(), n, &read));
            if (read == 0) break;
            got.append(buf.data(), read);
        }
        ASSERT_TRUE(want == got);
        ASSERT_EQ(1, TXFILECLOSE(h));
    }
}

}  // namespace
}  // namespace txftest
