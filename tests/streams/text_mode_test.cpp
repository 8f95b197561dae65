// Text-mode conversion: every flag on reading and on writing, the state that carries
// across calls, what is left at close, and the tools a user would otherwise run.
#include "streams/text_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "stream_test_util.h"
#include "txfile_host.h"

namespace txftest {
namespace {

using txf::EndOfRecord;
// Drives the text-mode reader and writer value by value through TextGetByte and TextPutByte, and
// in blocks through the TXFILE calls, then compares the values or the finished host file with what
// the rules give. A test normally sets flags and a tab width on a fresh handle, moves its data,
// and closes the handle before reading the host file, because spaces still withheld and the Ctrl-Z
// go out only at close. Tables feed two parameterised tests with the flag cases. Later tests look
// into the state behind the handle, push its 16-bit counts past their range and compare with
// unix2dos and dos2unix.
constexpr int16_t EOR = EndOfRecord;
// The reader's end-of-file value. Data bytes arrive as 0 to 255, so a 0xFF byte in the file can't
// be taken for it.
constexpr int16_t END = -1;

// Holds the two round trips the tables run on: host file to values, and values to host file. Both
// take the raw flags and tab width, so a case needs no setup of its own.
class TextModeTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        // The error value is read without a handle, so one left by an earlier test would still
        // show up in the tests that check it.
        TXFILEERRORCLEAR();
    }

    // The values the reader gives for the bytes of a file, up to the first end of file.
    std::vector<int16_t> ReadValues(const std::string &bytes, uint16_t flags, uint16_t tab) {
        writeHostFile("IN.TXT", bytes);
        uint16_t h = Open("IN.TXT", 0);
        EXPECT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        txf::FileObject *fo = txf::LookupFile(h);
        std::vector<int16_t> got;
        // The bound stops a reader that never reports an end. The negative value is stored before
        // the break, so an expected list has to finish with END.
        for (int i = 0; i < 1000; ++i) {
            int16_t v = txf::TextGetByte(fo);
            got.push_back(v);
            if (v < 0) break;
        }
        EXPECT_EQ(END, txf::TextGetByte(fo));  // the end stays reached
        EXPECT_EQ(1, TXFILECLOSE(h));
        return got;
    }

    // The file the writer makes of a series of values, closed at the end.
    std::string WriteValues(const std::vector<int16_t> &values, uint16_t flags, uint16_t tab,
                            const std::string &name = "OUT.TXT") {
        uint16_t h = Create(name);
        EXPECT_EQ(0, TXFILESETTRANSLATION(h, flags, tab));
        txf::FileObject *fo = txf::LookupFile(h);
        // A withheld space also counts as accepted and returns 32, so a result below zero can only
        // mean a failed put.
        for (int16_t v : values) EXPECT_GE(txf::TextPutByte(fo, v), 0);
        // Closing comes before reading the host file: it releases withheld spaces and appends the
        // Ctrl-Z, so an earlier look could miss the tail.
        EXPECT_EQ(1, TXFILECLOSE(h));
        return readHostFile(name);
    }
};

// Turns a string into one value per byte; `tail` adds what no byte can express, such as EOR or
// END.
std::vector<int16_t> Values(const std::string &s, std::initializer_list<int16_t> tail = {}) {
    std::vector<int16_t> v(s.begin(), s.end());
    // Where char is signed, 0xFF would widen to -1, which is END. The mask brings it back to 255.
    for (auto &c : v) c = static_cast<int16_t>(c & 0xFF);
    v.insert(v.end(), tail);
    return v;
}

// One row of the reading table. `values` is the complete result including the closing END, and
// `what` only labels the row for people.
struct ReadCase {
    const char *what;
    uint16_t flags;
    uint16_t tab;
    std::string bytes;
    std::vector<int16_t> values;
};

class TextReadTest : public TextModeTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextReadTest, Values) {
    const ReadCase &c = GetParam();
    EXPECT_EQ(c.values, ReadValues(c.bytes, c.flags, c.tab));
}

// A tab becomes spaces up to the next stop: "abc" leaves column 3, so at width 8 the tab gives 8 -
// 3 = 5 spaces, and at column 7 just one. A line end puts the column back to 0, which is why the
// tab after "ab\n" gives the full 4 at width 4. A CR that needs a look at the following byte hands
// that byte back afterwards, so "\r\r\n" reads as 13, then EOR. With TM_CR_IS_LINE alone, "\r\n"
// gives 10 twice: one made up after the CR and one from the file.
INSTANTIATE_TEST_SUITE_P(
    Flags, TextReadTest,
    ::testing::Values(
        ReadCase{"CR LF ends a line", TM_CRLF_ENDS_LINE, 8, "A\r\nB", {'A', EOR, 'B', END}},
        ReadCase{"CR alone under CR LF: B read ahead",
                 TM_CRLF_ENDS_LINE,
                 8,
                 "A\rB",
                 {'A', 13, 'B', END}},
        ReadCase{"CR at the end under CR LF", TM_CRLF_ENDS_LINE, 8, "A\r", {'A', 13, END}},
        ReadCase{"CR CR LF", TM_CRLF_ENDS_LINE, 8, "\r\r\n", {13, EOR, END}},
        ReadCase{"CR ends a line", TM_CR_ENDS_LINE, 8, "A\rB\n", {'A', EOR, 'B', 10, END}},
        ReadCase{"CR wins over CR LF",
                 TM_CR_ENDS_LINE | TM_CRLF_ENDS_LINE,
                 8,
                 "A\r\n",
                 {'A', EOR, 10, END}},
        ReadCase{"LF ends a line", TM_LF_ENDS_LINE, 8, "A\nB\r", {'A', EOR, 'B', 13, END}},
        ReadCase{"CR is a line under CR LF",
                 TM_CRLF_ENDS_LINE | TM_CR_IS_LINE,
                 8,
                 "A\rB",
                 {'A', EOR, 'B', END}},
        ReadCase{"CR is a line alone", TM_CR_IS_LINE, 8, "\r", {13, 10, END}},
        ReadCase{"CR is a line, CR LF", TM_CR_IS_LINE, 8, "\r\n", {13, 10, 10, END}},
        ReadCase{"CR is a line, then LF ends it",
                 TM_CR_IS_LINE | TM_LF_ENDS_LINE,
                 8,
                 "a\rb",
                 {'a', 13, EOR, 'b', END}},
        ReadCase{"drop CR", TM_DROP_CR, 8, "A\r\nB\r\r", {'A', 10, 'B', END}},
        ReadCase{
            "drop CR, LF ends a line", TM_DROP_CR | TM_LF_ENDS_LINE, 8, "A\r\n", {'A', EOR, END}},
        ReadCase{"drop LF", TM_DROP_LF, 8, "A\r\nB\n\n", {'A', 13, 'B', END}},
        ReadCase{"Ctrl-Z ends the file",
                 TM_CTRLZ_ENDS_FILE,
                 8,
                 "AB\x1a"
                 "0123456789",
                 {'A', 'B', END}},
        ReadCase{"Ctrl-Z without the flag", TM_LF_ENDS_LINE, 8, "A\x1a", {'A', 26, END}},
        ReadCase{"tab at column 3", TM_TAB_STOPS, 8, "abc\tX", Values("abc     X", {END})},
        ReadCase{"tab at column 0", TM_TAB_STOPS, 8, "\t|", Values("        |", {END})},
        ReadCase{"tab at column 7", TM_TAB_STOPS, 8, "1234567\t|", Values("1234567 |", {END})},
        ReadCase{"tab after a line end",
                 TM_TAB_STOPS | TM_LF_ENDS_LINE,
                 4,
                 "ab\n\t|",
                 {'a', 'b', EOR, 32, 32, 32, 32, '|', END}},
        ReadCase{"tab width 1", TM_TAB_STOPS, 1, "a\tb", {'a', 32, 'b', END}},
        ReadCase{"tab width 0 keeps tabs", TM_TAB_STOPS, 0, "a\tb", {'a', 9, 'b', END}},
        ReadCase{"tab without the flag", TM_LF_ENDS_LINE, 8, "a\tb", {'a', 9, 'b', END}},
        ReadCase{"writing flags change nothing",
                 0x01 | 0x20 | 0x40 | 0x80 | 0x200 | 0x400 | 0x2000 | 0x4000,
                 8,
                 "a \r\n\t\x1a\xff",
                 {'a', 32, 13, 10, 9, 26, 255, END}}));

// Three letters and five spaces are eight values, so the reader stands at column 8 with X still
// unread. The last space of a tab must also bring the state back to normal, or the next read would
// hand out another space.
TEST_F(TextModeTest, ReaderCountsColumns) {
    writeHostFile("IN.TXT", "abc\tX");
    uint16_t h = Open("IN.TXT", 0);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_TAB_STOPS, 8));
    txf::FileObject *fo = txf::LookupFile(h);
    for (int i = 0; i < 8; ++i) txf::TextGetByte(fo);
    EXPECT_EQ(8, fo->text->column);
    EXPECT_EQ(txf::TS_NORMAL, fo->text->state);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// A block read has only bytes to store, so a record end shrinks to 255 and looks the same as a
// real 0xFF in the file. Callers that must tell them apart need TextGetByte.
TEST_F(TextModeTest, BlockReadStoresRecordEndsAs255) {
    writeHostFile("IN.TXT", "A\r\nB");
    uint16_t h = Open("IN.TXT", 0);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CRLF_ENDS_LINE, 8));
    char buf[10];
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, 10, &n));
    // The literal is split because B is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(
        "A\xff"
        "B",
        std::string(buf, n));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// One row of the writing table. `values` may hold EOR, which the block call can't pass, and `file`
// is the whole host file after close.
struct WriteCase {
    const char *what;
    uint16_t flags;
    uint16_t tab;
    std::vector<int16_t> values;
    std::string file;
};

class TextWriteTest : public TextModeTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TextWriteTest, File) {
    const WriteCase &c = GetParam();
    EXPECT_EQ(c.file, WriteValues(c.values, c.flags, c.tab));
}

constexpr uint16_t STT = TM_SPACES_TO_TABS;

// A run of spaces is judged by where it ends. Nine spaces from column 1 end at 10, so they become
// one tab to column 8 and two spaces; five end at 6, short of the stop, and stay. A run must also
// be longer than one space, or longer than two right after a period: "abcde.  X" keeps both spaces
// although they reach column 8, while three after "abcd." become a tab. A quote stops the packing
// until the line ends. "line end as 255" sets an unrelated flag because flags of 0 would switch
// the conversion off.
INSTANTIATE_TEST_SUITE_P(
    Flags, TextWriteTest,
    ::testing::Values(
        WriteCase{"five spaces that reach no stop", STT, 8, Values("A     B"), "A     B"},
        WriteCase{"nine spaces: a tab and two", STT, 8, Values("A         B"), "A\t  B"},
        WriteCase{"run from column 6", STT, 8, Values("abcdef     X"), "abcdef\t   X"},
        WriteCase{"two spaces reaching a stop", STT, 8, Values("abcdef  X"), "abcdef\tX"},
        WriteCase{"two spaces after a period", STT, 8, Values("abcde.  X"), "abcde.  X"},
        WriteCase{"three spaces after a period", STT, 8, Values("abcd.   X"), "abcd.\tX"},
        WriteCase{"one space never becomes a tab", STT, 8, Values("abcdefg X"), "abcdefg X"},
        WriteCase{"two full stops", STT, 8, Values("a" + std::string(23, ' ') + "b"), "a\t\t\tb"},
        WriteCase{"no tabs after a quote", STT, 8, Values("\"        X' "), "\"        X' "},
        WriteCase{"tabs again on the next line", STT | TM_EOL_AS_LF, 8,
                  Values("'", {EOR, 32, 32, 32, 32, 32, 32, 32, 32, 'x'}), "'\n\tx"},
        WriteCase{"tab stops on writing", STT | TM_TAB_STOPS, 8, Values("ab\t        X"),
                  "ab\t\tX"},
        WriteCase{"tab width 4", STT | TM_TAB_STOPS, 4, Values("a   b"), "a\tb"},
        WriteCase{"drop trailing spaces, CR LF", TM_DROP_TRAILING_SPACES | TM_EOL_AS_CRLF, 8,
                  Values("A   ", {EOR}), "A\r\n"},
        WriteCase{"drop trailing spaces before LF", TM_DROP_TRAILING_SPACES, 8,
                  Values("A  \nB \rC"), "A\nB\rC"},
        WriteCase{"inner spaces stay", TM_DROP_TRAILING_SPACES, 8, Values("a  b"), "a  b"},
        WriteCase{"line end as CR", TM_EOL_AS_CR, 8, Values("A", {EOR}), "A\r"},
        WriteCase{"line end as LF", TM_EOL_AS_LF, 8, Values("A", {EOR}), "A\n"},
        WriteCase{"line end as CR LF", TM_EOL_AS_CRLF, 8, Values("A", {EOR, 'B'}), "A\r\nB"},
        WriteCase{"line end as nothing", TM_EOL_AS_NOTHING, 8, Values("A", {EOR, 'B'}), "AB"},
        WriteCase{"line end as 255", TM_DROP_CR, 8, Values("A", {EOR}), "A\xff"},
        WriteCase{"CR before LF", TM_CR_BEFORE_LF, 8, Values("a\nb\r\nc\n\n"),
                  "a\r\nb\r\nc\r\n\r\n"},
        WriteCase{"CR before LF after a line end as CR", TM_CR_BEFORE_LF | TM_EOL_AS_CR, 8,
                  Values("", {EOR, 10}), "\r\n"},
        WriteCase{"drop LF", TM_DROP_LF, 8, Values("a\r\nb\n"), "a\rb"},
        WriteCase{"drop CR", TM_DROP_CR, 8, Values("a\r\nb\r"), "a\nb"},
        WriteCase{"Ctrl-Z at close", TM_CTRLZ_AT_CLOSE, 8, Values("A"), "A\x1a"},
        WriteCase{"Ctrl-Z at close of an empty file", TM_CTRLZ_AT_CLOSE, 8, {}, "\x1a"},
        WriteCase{"reading flags change nothing",
                  TM_CR_ENDS_LINE | TM_LF_ENDS_LINE | TM_CRLF_ENDS_LINE | TM_CTRLZ_ENDS_FILE |
                      TM_CR_IS_LINE,
                  8, Values("a\r\n\t\x1a "), "a\r\n\t\x1a "},
        // What the writer still withholds at close is written, by the same rule.
        WriteCase{"spaces at close", STT, 8, Values("A  "), "A  "},
        WriteCase{"spaces at close reaching a stop", STT, 8, Values("abcdef  "), "abcdef\t"},
        WriteCase{"spaces at close, then Ctrl-Z", STT | TM_CTRLZ_AT_CLOSE, 8, Values("A  "),
                  "A  \x1a"},
        WriteCase{"trailing spaces dropped at close", TM_DROP_TRAILING_SPACES | TM_CTRLZ_AT_CLOSE,
                  8, Values("A  "), "A\x1a"},
        // A tab width of 0 has no stops: tabs and spaces go through as they are.
        WriteCase{"tab width 0", STT | TM_TAB_STOPS, 0, Values("a\t         b"), "a\t         b"}));

// With TM_EOL_AS_NOTHING a record end puts no byte in the file, so the record count (selector 3)
// rises to 3 while selector 1 stays 0. This shows that records are counted when they are put, not
// derived from the output.
TEST_F(TextModeTest, LinesWrittenCountsRecordEnds) {
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_EOL_AS_NOTHING, 8));
    txf::FileObject *fo = txf::LookupFile(h);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(EOR, txf::TextPutByte(fo, EOR));
    EXPECT_EQ(3u, TXFILEGETBYTESWRITTEN(h, 3));
    EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, 1));
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// The block writer passes each byte as 0 to 255, so 0xFF is data and never a record end; otherwise
// TM_EOL_AS_CRLF would turn it into CR LF here. Block reading is not the mirror image: a record
// stored as 255 by a read doesn't become a record again when written.
TEST_F(TextModeTest, BlockWriteTakes255AsAByte) {
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_EOL_AS_CRLF, 8));
    uint16_t n = 0;
    ASSERT_EQ(1, TXFILEWRITE(h,
                             "a\xff"
                             "b",
                             3, &n));
    EXPECT_EQ(3, n);
    EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, 3));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(
        "a\xff"
        "b",
        readHostFile("OUT.TXT"));
}

// The space put after 'a' is still withheld when the flags change, and the fresh state forgets it,
// so the file holds just "a". A caller who wants such spaces kept has to get them out before
// setting new flags. Flags of 0 remove the state and clear FO_TEXT, and doing so again with no
// state present still succeeds.
TEST_F(TextModeTest, SettingAgainStartsAfreshAndZeroSwitchesOff) {
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, STT, 8));
    txf::FileObject *fo = txf::LookupFile(h);
    txf::TextPutByte(fo, 'a');
    txf::TextPutByte(fo, ' ');
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_EOL_AS_LF, 8));
    EXPECT_EQ(0, fo->text->pending);
    EXPECT_EQ(1, fo->text->state);
    // The run limit goes back to its starting value too, so a period written under the old flags
    // has no influence on the new ones.
    EXPECT_EQ(1, fo->text->minRun);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, 0, 8));
    EXPECT_EQ(0, fo->flags & FO_TEXT);
    EXPECT_EQ(nullptr, fo->text);
    EXPECT_EQ(0, TXFILESETTRANSLATION(h, 0, 8));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("a", readHostFile("OUT.TXT"));
}

// The new state has to be obtained before the old one is given up. If the order were reversed, a
// failed allocation would leave an open file without its conversion, or with a pointer to released
// memory.
TEST_F(TextModeTest, NoHeapKeepsThePreviousState) {
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_EOL_AS_LF, 8));
    txf::TextState *before = txf::LookupFile(h)->text;
    txfile_host_fail_allocation(1);
    EXPECT_EQ(10, TXFILESETTRANSLATION(h, TM_EOL_AS_CR, 8));
    // Turns the forced failure off again before the remaining calls, so that the close runs with a
    // working heap.
    txfile_host_fail_allocation(0);
    EXPECT_EQ(10, TXFILEERRORVAL());
    // The same pointer and the old flags together show that the failed call neither swapped the
    // state nor changed it in place.
    EXPECT_EQ(before, txf::LookupFile(h)->text);
    EXPECT_EQ(TM_EOL_AS_LF, before->flags);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// On a printer handle the Ctrl-Z flag is removed when the flags are set, not ignored at close, so
// the stored flags differ from the ones passed. The other flags are kept.
TEST_F(TextModeTest, PrinterGetsNoCtrlZ) {
    uint16_t h = Create("LPT1");
    ASSERT_NE(0, h);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CTRLZ_AT_CLOSE | TM_EOL_AS_CRLF, 8));
    EXPECT_EQ(TM_EOL_AS_CRLF, txf::LookupFile(h)->text->flags);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// Saving in the middle of a tab is the hard case, since column, pending spaces and state are all
// in use. After a, b and the first space the column is 3 with 8 - 2 - 1 = 5 spaces to come.
TEST_F(TextModeTest, SaveAndRestoreTheWorkingFields) {
    writeHostFile("IN.TXT", "ab\tcd");
    uint16_t h = Open("IN.TXT", 0);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_TAB_STOPS, 8));
    txf::FileObject *fo = txf::LookupFile(h);
    txf::TextGetByte(fo);
    txf::TextGetByte(fo);
    txf::TextGetByte(fo);  // first space of the tab
    txf::SaveTextState(fo->text);
    // A separate copy for the comparison, because the reads below change the fields behind
    // fo->text.
    const txf::TextFields saved = *fo->text;
    // Five spaces finish the tab at column 8 and the sixth read takes 'c', so the column is 9 and
    // the state has left the tab before the restore.
    for (int i = 0; i < 6; ++i) txf::TextGetByte(fo);
    EXPECT_NE(saved.column, fo->text->column);
    txf::RestoreTextState(fo->text);
    EXPECT_EQ(saved.column, fo->text->column);
    EXPECT_EQ(saved.pending, fo->text->pending);
    EXPECT_EQ(saved.state, fo->text->state);
    // A file without text mode has a null state, and both calls must accept it.
    txf::SaveTextState(nullptr);
    txf::RestoreTextState(nullptr);
    EXPECT_EQ(1, TXFILECLOSE(h));
}

// A put that can't reach the disk returns -2, which differs from the -1 the reader uses for its
// end, and the error value becomes 12. The close must then report failure as well, as the data
// never got out.
TEST_F(TextModeTest, FailedPutsGiveMinusTwoAndAFailedClose) {
    ASSERT_EQ(0, txfile_host_set_quota('C', 4096));
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, STT | TM_CTRLZ_AT_CLOSE, 8));
    txf::FileObject *fo = txf::LookupFile(h);
    // Fill the buffer exactly; the withheld spaces then need a flush at close.
    for (int i = 0; i < 4096; ++i) ASSERT_EQ('x', txf::TextPutByte(fo, 'x'));
    ASSERT_EQ(0, txfile_host_set_quota('C', 0));
    // Withholding a space needs no room in the buffer, so this still succeeds with no quota left.
    // The next byte has to release the space first, and that meets the full buffer and the failing
    // flush.
    ASSERT_EQ(32, txf::TextPutByte(fo, ' '));
    EXPECT_EQ(-2, txf::TextPutByte(fo, 'y'));
    EXPECT_EQ(12, TXFILEERRORVAL());
    EXPECT_EQ(0, TXFILECLOSE(h));
}

// A file as a reader with tab stops every `width` columns shows it.
std::string ExpandTabs(const std::string &s, size_t width) {
    std::string out;
    size_t column = 0;
    for (char c : s) {
        if (c == '\t') {
            // The result lies between 1 and `width`, never 0: a tab at column 8 with width 8 moves
            // on to 16. `width` must not be 0.
            size_t n = width - column % width;
            out.append(n, ' ');
            column += n;
        } else {
            out += c;
            // CR and LF both restart the column, as they do in the writer, so the two sides agree
            // about stops on every line.
            column = (c == '\n' || c == '\r') ? 0 : column + 1;
        }
    }
    return out;
}

// Runs of spaces and lines past what the writer's 16-bit counts hold: the spaces
// withheld go out before their count would wrap, and the column goes on modulo the
// tab width, so the file shows every space of the run at every width.
TEST_F(TextModeTest, LongRunsAndLongLinesLoseNoSpace) {
    struct Case {
        const char *what;
        uint16_t flags;
        uint16_t width;
        std::string text;
    };
    // Widths that don't divide 65536 matter here. At width 8 a column that wrapped would still
    // have the right remainder, but 65536 leaves 2 at width 7 and 1 at widths 3 and 5, so a wrap
    // would move the stops. Every long run is followed by a byte other than a line end, so
    // TM_DROP_TRAILING_SPACES may not remove any of it.
    const Case cases[] = {
        {"80,000 spaces between two bytes, trailing spaces dropped", TM_DROP_TRAILING_SPACES, 8,
         "A" + std::string(80000, ' ') + "B\n"},
        {"exactly 65,535 and 65,536 spaces", TM_DROP_TRAILING_SPACES, 8,
         "A" + std::string(65535, ' ') + "B\n" + std::string(65536, ' ') + "C\n"},
        {"65,625 spaces into tabs", TM_SPACES_TO_TABS, 8, "A" + std::string(65625, ' ') + "B"},
        {"200,000 spaces into tabs of 7", TM_SPACES_TO_TABS, 7,
         "A" + std::string(200000, ' ') + "B"},
        {"spaces after 70,000 columns, tabs of 3", TM_SPACES_TO_TABS, 3,
         std::string(70000, 'x') + std::string(10, ' ') + "y\n"},
        {"a long run then a line end, both flags, tabs of 5",
         TM_SPACES_TO_TABS | TM_DROP_TRAILING_SPACES, 5, "q" + std::string(131071, ' ') + "z\nend"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t h = Create("OUT.TXT");
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, c.flags, c.width));
        // The chunk has to fit the 16-bit count of TXFILEWRITE. At 60,000, a run of 80,000 spaces
        // also continues from one call into the next.
        ASSERT_TRUE(WriteAll(h, c.text, 60000));
        ASSERT_EQ(1, TXFILECLOSE(h));
        std::string file = readHostFile("OUT.TXT");
        EXPECT_EQ(c.text, ExpandTabs(file, c.width));
        // Only the packing flag promises this. With trailing spaces dropped alone, long runs stay
        // as plain spaces.
        if (c.flags & TM_SPACES_TO_TABS) {
            EXPECT_EQ(std::string::npos, file.find(std::string(c.width, ' ')))
                << "a run of spaces that a tab should have taken";
        }
    }
}

// The stream: method 1 expands 525 runs of 125 spaces between A and B into the
// text-mode writer, which packs them into tabs.
TEST_F(TextModeTest, ASpacesStreamOfSixtyFiveThousandSpacesIsWrittenWhole) {
    std::string stream = "A" + std::string(525, '\xFD') + "B";
    uint16_t h = Create("OUT.TXT");
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_SPACES_TO_TABS, 8));
    ASSERT_EQ(0, TXFILESETCOMPRESSION(h, COMPRESS_SPACES));
    ASSERT_TRUE(WriteAll(h, stream));
    ASSERT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("A" + std::string(65625, ' ') + "B", ExpandTabs(readHostFile("OUT.TXT"), 8));
}

// The reader's tab stops past column 65535 are where the line's length puts them.
TEST_F(TextModeTest, TabsPastColumn65535ExpandToTheirStop) {
    for (uint16_t width : {3, 5, 8}) {
        SCOPED_TRACE(width);
        // At width 3, column 70,000 is 1 past a stop, so the tab gives 2 spaces; a column wrapped
        // to 4,464 would sit on a stop and give 3. The second tab checks that the column is still
        // right after the first.
        std::string line = std::string(70000, 'x') + "\ty\t|";
        writeHostFile("IN.TXT", line);
        uint16_t h = Open("IN.TXT", 0);
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_TAB_STOPS, width));
        std::string got;
        ASSERT_TRUE(ReadRest(h, &got, 60000));
        EXPECT_EQ(1, TXFILECLOSE(h));
        EXPECT_EQ(ExpandTabs(line, width), got);
    }
}

// The conversions agree with unix2dos and dos2unix on real files.
class ReferenceToolTest : public TextModeTest {
  protected:
    // Both tools must be found, as the shell's && gives status 0 only then. The tests skip when
    // this is false, so a machine without them does not fail.
    static bool HaveTools() {
        return std::system(
                   "command -v unix2dos >/dev/null 2>&1 && command -v dos2unix >/dev/null 2>&1") ==
               0;
    }
    // Text lines of printable bytes, spaces and tabs; `dos` ends some lines with CR LF.
    static std::string Sample(bool crlf, unsigned seed) {
        // The generator's sequence is fixed by the C++ standard and is used without a distribution
        // class, so a seed gives the same sample everywhere.
        std::mt19937 rng(seed);
        std::string s;
        for (int line = 0; line < 3000; ++line) {
            int len = static_cast<int>(rng() % 90);
            for (int i = 0; i < len; ++i) {
                unsigned r = rng() % 20;
                s.push_back(r == 0 ? '\t' : r < 4 ? ' ' : static_cast<char>('!' + rng() % 94));
            }
            if (crlf && rng() % 3) s.push_back('\r');
            s.push_back('\n');
        }
        return s;
    }
    // The tool converts REF.TXT in place, so the same name serves as input and result.
    std::string Tool(const char *tool, const std::string &in) {
        writeHostFile("REF.TXT", in);
        std::string cmd = std::string(tool) + " -q " + host("REF.TXT").string();
        EXPECT_EQ(0, std::system(cmd.c_str()));
        return readHostFile("REF.TXT");
    }
};

TEST_F(ReferenceToolTest, WritingWithCrBeforeLfIsUnix2dos) {
    if (!HaveTools()) GTEST_SKIP() << "unix2dos/dos2unix not installed (scripts/install-deps.sh)";
    // The second pass has lines that already end in CR LF. Their CR must not be doubled, which the
    // writer manages by remembering whether the last byte written was a CR.
    for (bool mixed : {false, true}) {
        const std::string in = Sample(mixed, 7);
        uint16_t h = Create("OUT.TXT");
        ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_CR_BEFORE_LF, 8));
        ASSERT_TRUE(WriteAll(h, in, 4000));
        ASSERT_EQ(1, TXFILECLOSE(h));
        EXPECT_EQ(Tool("unix2dos", in), readHostFile("OUT.TXT"));
    }
}

TEST_F(ReferenceToolTest, ReadingWithDropCrIsDos2unix) {
    if (!HaveTools()) GTEST_SKIP() << "unix2dos/dos2unix not installed (scripts/install-deps.sh)";
    const std::string in = Sample(true, 11);
    writeHostFile("IN.TXT", in);
    uint16_t h = Open("IN.TXT", 0);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_DROP_CR, 8));
    std::string got;
    ASSERT_TRUE(ReadRest(h, &got, 5000));
    ASSERT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(Tool("dos2unix", in), got);
}

TEST_F(ReferenceToolTest, RecordsBetweenCrLfAndLf) {
    if (!HaveTools()) GTEST_SKIP() << "unix2dos/dos2unix not installed (scripts/install-deps.sh)";
    // Read CR LF lines as records and write the records as LF lines: dos2unix again.
    const std::string in = Sample(true, 3);
    writeHostFile("IN.TXT", in);
    uint16_t r = Open("IN.TXT", 0);
    uint16_t w = Create("OUT.TXT");
    // Both flags are needed because the sample mixes its line ends: CR LF and a bare LF each have
    // to arrive as a single EOR.
    ASSERT_EQ(0, TXFILESETTRANSLATION(r, TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE, 8));
    ASSERT_EQ(0, TXFILESETTRANSLATION(w, TM_EOL_AS_LF, 8));
    txf::FileObject *in_ = txf::LookupFile(r);
    txf::FileObject *out = txf::LookupFile(w);
    // Values are passed one by one because a block read would flatten EOR to 255. Any negative
    // value ends the loop, so a read that stops early shows up in the file comparison below.
    for (int16_t v; (v = txf::TextGetByte(in_)) >= 0;) ASSERT_GE(txf::TextPutByte(out, v), 0);
    EXPECT_EQ(1, TXFILECLOSE(r));
    EXPECT_EQ(1, TXFILECLOSE(w));
    EXPECT_EQ(Tool("dos2unix", in), readHostFile("OUT.TXT"));
}

}  // namespace
}  // namespace txftest
