// The double-byte translating stream against its documented examples and rules: the
// shift sequences set up for each pair of sets, the reader from the PC code, the writer's
// decoder in each of its states, katakana widths, detection of the host code, and
// buffers translated through the same reader and writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "charsets/dbcs_stream.h"
#include "charsets/xlat_state.h"
#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "xlat_support.h"

namespace {

using Bytes = std::string;
// Switches the translation on. A row of the stream and buffer tables with 0 in its place expects
// its bytes back unchanged, as ESC $ B 0 ! from 53 to 51.
constexpr uint16_t E = XF_ENABLE;

// Turns bytes into text such as "88 9F ", so that a failed comparison shows escape and high bytes
// legibly. A C string given here is first converted to Bytes, which stops at its first zero byte;
// the buffer tests rely on that when they pass dst.
std::string Hex(const Bytes &b) {
    std::string s;
    // Two digits, a space and the terminating zero fill these four bytes exactly.
    char buf[4];
    // The loop variable has to be unsigned: where char is signed, 88h would reach the format as a
    // negative int and print as FFFFFF88, cut to fit buf.
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

// ---- SetupShiftSequences -----------------------------------------------------------------

TEST(DbcsSetup, SequencesAndHostCodesForEachPair) {
    // What a new state must hold for each pair. An empty string means that the pair has no such
    // sequence: EUC (57) has no kanjiOut because each of its shifts covers one character. The high
    // code is not simply the number of the host set: 51 to 54 expects 54 while 54 to 51 expects 0,
    // and 53 expects 0 towards 51 but 53 towards 62.
    struct Case {
        uint16_t source, target;
        uint16_t direction;  // XF_MICRO_TO_HOST, XF_HOST_TO_MICRO or 0
        const char *kanjiIn, *extKanjiIn, *kanaIn, *kanjiOut;
        uint16_t high, low;
    } cases[] = {
        {51, 52, XF_MICRO_TO_HOST, "\x1b&@\x1b$B", "\x1b$(D", "\x1b(I", "\x1b(J", 0, 0},
        {51, 53, XF_MICRO_TO_HOST, "\x1b$B", "\x1b$(D", "\x1b(I", "\x1b(J", 0, 0},
        {51, 54, XF_MICRO_TO_HOST, "\x1b$@", "", "\x1b(I", "\x1b(J", 54, 0},
        {51, 55, XF_MICRO_TO_HOST, "", "", "\x1b}", "\x1b|", 0, 0},
        {51, 56, XF_MICRO_TO_HOST, "", "", "\x1b}", "\x1b|", 0, 0},
        {51, 57, XF_MICRO_TO_HOST, "", "\x8f", "\x8e", "", 0, 0},
        {51, 73, XF_MICRO_TO_HOST, "\x1bK", "", "", "\x1bH", 0, 0},
        {51, 60, XF_MICRO_TO_HOST, "", "", "", "", 0, 0},
        {59, 60, XF_MICRO_TO_HOST, "", "", "", "", 0, 0},
        {61, 53, XF_MICRO_TO_HOST, "", "", "", "", 0, 0},
        {62, 26, XF_MICRO_TO_HOST, "", "", "", "", 0, 0},
        {52, 51, XF_HOST_TO_MICRO, "\x1b&@\x1b$B", "\x1b$(D", "\x1b(I", "\x1b(J", 0, 0},
        {53, 51, XF_HOST_TO_MICRO, "\x1b$B", "\x1b$(D", "\x1b(I", "\x1b(J", 0, 0},
        {54, 51, XF_HOST_TO_MICRO, "\x1b$@", "", "\x1b(I", "\x1b(J", 0, 0},
        {73, 51, XF_HOST_TO_MICRO, "\x1bK", "", "", "\x1bH", 0, 0},
        {55, 51, XF_HOST_TO_MICRO, "", "", "\x1b}", "\x1b|", 55, 0},
        {56, 51, XF_HOST_TO_MICRO, "", "", "\x1b}", "\x1b|", 56, 0},
        {57, 51, XF_HOST_TO_MICRO, "", "\x8f", "\x8e", "", 57, 0},
        {60, 51, XF_HOST_TO_MICRO, "", "", "", "", 60, 0},
        {60, 59, XF_HOST_TO_MICRO, "", "", "", "", 60, 0},
        {77, 61, XF_HOST_TO_MICRO, "", "", "", "", 77, 0},
        {53, 62, XF_HOST_TO_MICRO, "", "", "", "", 53, 0},
        {26, 60, 0, "", "", "", "", 0, 0},
        {53, 57, 0, "", "", "", "", 0, 0},
        {26, 31, 0, "", "", "", "", 0, 0},
    };
    for (const auto &c : cases) {
        uint16_t error = 0;
        txf::XlatState *st = txf::NewXlatState(c.source, c.target, E, 0, &error);
        // Everything below reads through st, so a null result has to end the test here. The later
        // checks let the loop go on, so each state still reaches its release.
        ASSERT_NE(st, nullptr);
        std::string what = std::to_string(c.source) + " to " + std::to_string(c.target);
        // Only the two direction bits are compared, since flags may hold others, such as the E
        // passed in. A direction of 0 demands that neither bit is set, as for 53 to 57, two sets
        // that both stand on the host side in other rows.
        EXPECT_EQ(st->flags & (XF_MICRO_TO_HOST | XF_HOST_TO_MICRO), c.direction) << what;
        EXPECT_EQ(Hex(st->kanjiIn), Hex(c.kanjiIn)) << what;
        EXPECT_EQ(Hex(st->extKanjiIn), Hex(c.extKanjiIn)) << what;
        EXPECT_EQ(Hex(st->kanaIn), Hex(c.kanaIn)) << what;
        EXPECT_EQ(Hex(st->kanjiOut), Hex(c.kanjiOut)) << what;
        EXPECT_EQ(st->hostHighCode, c.high) << what;
        EXPECT_EQ(st->hostLowCode, c.low) << what;
        // No shift is open yet: the sequences are prepared at creation, but none has been given
        // out.
        EXPECT_EQ(st->shiftState, 0) << what;
        // The state belongs to the caller, who has to release it for each pair.
        txf::LocalFreePtr(st);
    }
}

// ---- Files read and written through the translation ----------------------------------------

struct StreamCase {
    // One row of the tables below. For kReads, in is the content of the file and out is what a
    // read returns; for kWrites, in is what the program writes and out is what the file then
    // holds. Both are built from plain literals, which end at the first zero byte, so a row cannot
    // contain 00h as written.
    const char *what;
    uint16_t source, target, flags;
    Bytes in, out;
};

// Runs one table row through a real file on the temporary drive. Read stores the raw bytes first
// and translates on the way in; Write translates on the way out and then fetches the raw bytes, so
// in both cases only one side passes through the code under test. The files are made anew for each
// row.
class DbcsConformance : public txftest::TempDrive {
  protected:
    Bytes Read(const StreamCase &c) {
        writeHostFile("IN.TXT", c.in);
        return xlattest::ReadTranslated("IN.TXT", c.source, c.target, c.flags, 0);
    }
    // A file with CR LF line ends read through the text mode (a line end reads as FFh)
    // and the translation 51 to 53.
    Bytes ReadLines(const Bytes &file, uint16_t flags) {
        // The bytes go to the file raw, CR LF included, so that line ends are recognised by the
        // text mode of the handle and not by this helper.
        writeHostFile("IN.TXT", file);
        char name[] = "IN.TXT";
        uint16_t h = TXFILEOPEN(name, 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, TM_CRLF_ENDS_LINE, 8), 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, 51, 53, flags, 0), 0);
        // A single read has to return the whole result, so a longer text than 64 bytes would come
        // back cut. The longest expected result in the tests below is 28 bytes.
        char buf[64];
        uint16_t n = 0;
        // Reading and closing report success as 1, while the two calls that set up the handle
        // report it as 0.
        EXPECT_EQ(TXFILEREAD(h, buf, sizeof buf, &n), 1);
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return Bytes(buf, n);
    }
    Bytes Write(const StreamCase &c) {
        xlattest::WriteTranslated("OUT.TXT", c.in, c.source, c.target, c.flags, 0);
        return readHostFile("OUT.TXT");
    }
};

// PC text read from a file becomes host text.
const StreamCase kReads[] = {
    // Documented examples.
    {"kanji, ASCII, end of file", 51, 53, E, "\x88\x9f\x41", "\x1b$B0!\x1b(J\x41"},
    {"EUC katakana: a single shift before each", 51, 57, E, "\xb1\xb2\xb3",
     "\x8e\xb1\x8e\xb2\x8e\xb3"},
    {"full-width ga", 51, 52, E | XF_KANA_FULL, "\xb6\xde", "\x1b&@\x1b$B%,\x1b(J"},
    {"full-width ka, then ASCII", 51, 52, E | XF_KANA_FULL, "\xb6\x41", "\x1b&@\x1b$B%+\x1b(J\x41"},
    {"kanjiOut at the end of the file", 51, 73, E, "\x88\x9f", "\x1bK0!\x1bH"},

    // Katakana: the high bit goes for the seven-bit JIS forms; NEC has none (a space).
    {"JIS 1978 katakana", 51, 54, E, "\xb1\x88\x9f", "\x1b(I1\x1b$@0!\x1b(J"},
    {"one katakana shift for a run", 51, 52, E, "\xb1\xb2", "\x1b(I12\x1b(J"},
    {"eight-bit katakana keep the high bit", 51, 56, E, "\xb1\x41", "\x1b}\xb1\x1b|\x41"},
    {"NEC katakana", 51, 73, E, "\xb1\xb2", "  "},
    {"no katakana shift for code page pairs", 51, 60, E, "\xb1", "\xb1"},

    // Supplementary characters.
    {"supplementary shift once for a run", 51, 52, E, "\xfa\x55\xfa\x5c",
     "\x1b$(D\x22\x43\x54\x63\x1b(J"},
    {"supplementary, then kanji, then katakana", 51, 53, E, "\xfa\x5c\x88\x9f\xb1",
     "\x1b$(DTc\x1b$B0!\x1b(I1\x1b(J"},
    {"EUC supplementary: single shift each time", 51, 57, E, "\xfa\x5c\xfa\x5c",
     "\x8f\xd4\xe3\x8f\xd4\xe3"},

    // Full-width katakana: voiced and semi-voiced marks.
    {"full-width vu", 51, 53, E | XF_KANA_FULL, "\xb3\xde", "\x1b$B%t\x1b(J"},
    {"full-width pa", 51, 53, E | XF_KANA_FULL, "\xca\xdf", "\x1b$B%Q\x1b(J"},
    {"full-width ba", 51, 53, E | XF_KANA_FULL, "\xca\xde", "\x1b$B%P\x1b(J"},
    {"full-width do", 51, 53, E | XF_KANA_FULL, "\xc4\xde", "\x1b$B%I\x1b(J"},
    {"semi-voiced mark on ka stays a mark", 51, 53, E | XF_KANA_FULL, "\xb6\xdf",
     "\x1b$B%+!,\x1b(J"},
    {"full-width punctuation", 51, 53, E | XF_KANA_FULL, "\xa1\xa6", "\x1b$B!#%r\x1b(J"},
    {"full-width kana in EUC", 51, 57, E | XF_KANA_FULL, "\xb6\xde", "\xa5\xac"},
    {"full-width kana: mark at the end of the file", 51, 53, E | XF_KANA_FULL, "\xb6",
     "\x1b$B%+\x1b(J"},

    // Refusals: the second byte is lost; a lead byte at the end of the file takes FFh.
    {"not a lead byte for the PC code", 51, 53, E, "\x80\xa0\xfd", "\x80\xa0\xfd"},
    {"refused pair keeps the lead byte", 59, 61, E, "\x81\x42\x41", "\x81\x41"},
    {"lead byte at the end of the file", 51, 55, E, "\x88", "\xb0\x81"},
    {"code page 950 to 77", 59, 77, E, "\xa1\x40\xa1\x7f", "\xa1\x30\x20\x20"},
    {"code page 949 passes to 62", 62, 62, E, "\xb0\xa1", "\xb0\xa1"},
    {"switched off: single-byte path", 51, 53, 0, "\x88\x9f\xb1", "\x88\x9f\xb1"},
};

// The first row shows the path: 88h 9Fh is 3021h in JIS, so ESC $ B opens kanji, 30h 21h follow,
// and ESC ( J closes before the 41h. A lead byte 88h with nothing after it is paired with FFh: the
// row is 30h, the cell FFh - 7Eh = 81h, and set 55 puts the high bit on both, which gives B0h 81h.
TEST_F(DbcsConformance, Reads) {
    for (const StreamCase &c : kReads) EXPECT_EQ(Hex(Read(c)), Hex(c.out)) << c.what;
}

// Host text written to a file becomes PC text.
const StreamCase kWrites[] = {
    // Documented examples.
    {"JIS to Shift-JIS", 53, 51, E, "\x1b$B0!\x1b(J\x41", "\x88\x9f\x41"},
    {"EUC katakana", 57, 51, E, "\x8e\xb1", "\xb1"},
    {"EUC supplementary", 57, 51, E, "\x8f\xd4\xe3", "\xfa\x5c"},
    {"unrecognised sequence", 53, 51, E, "\x1bX", "\x1bX"},

    // ESC ( B designates single-byte characters as ESC ( J does.
    {"ESC ( B after kanji", 52, 51, E, "\x1b$B0!\x1b(BAB", "\x88\x9f\x41\x42"},
    {"ESC ( B after katakana", 53, 51, E, "\x1b(I12\x1b(B12", "\xb1\xb2\x31\x32"},

    // Designations.
    {"ESC $ @ designates 1978 kanji", 52, 51, E, "\x1b$@rM\x1b(J", "\x88\xb1"},
    {"ESC $ ( D designates supplementary", 53, 51, E, "\x1b$(DTc\x1b(J", "\xfa\x5c"},
    {"ESC $ D also designates supplementary", 53, 51, E, "\x1b$DTc", "\xfa\x5c"},
    {"ESC ( I designates katakana", 53, 51, E, "\x1b(I1_", "\xb1\xdf"},
    {"ESC $ ( ( holds only the first", 53, 51, E, "\x1b$((D", "\x1b$((D"},
    {"ESC ( then other", 53, 51, E, "\x1b(A1", "\x1b(A1"},
    {"ESC $ then other", 53, 51, E, "\x1b$A1", "\x1b$A1"},
    {"ESC ESC", 53, 51, E, "\x1b\x1b$B0!", "\x1b\x1b$B0!"},
    {"NEC ESC K and ESC H", 73, 51, E, "\x1bK0!\x1bH\x41", "\x88\x9f\x41"},
    {"ESC K only for NEC", 53, 51, E, "\x1bK0!", "\x1bK0!"},
    {"eight-bit locking shifts", 55, 51, E, "\xb0\xa1\x1b}\xb1\xb2\x1b|\xb0\xa1",
     "\x88\x9f\xb1\xb2\x88\x9f"},
    {"ESC } only for 55 and 56", 53, 51, E, "\x1b}", "\x1b}"},
    {"set 56 box drawing and kanji", 56, 51, E, "\xfe\x26\xb0\xa1", "\x84\x9f\x88\x9f"},

    // Bytes inside a double-byte designation that start no character become spaces.
    {"control byte inside kanji", 53, 51, E, "\x1b$B\x0a\x30\x21", "\x20\x88\x9f"},
    {"high bytes in a seven-bit code pass", 53, 51, E, "\xb0\xa1", "\xb0\xa1"},
    {"EUC byte A0h is a space", 57, 51, E, "\xa0\x41", "\x20\x41"},
    {"EUC: ESC is no sequence", 57, 51, E, "\x1b$B", "\x1b$B"},
    {"EUC: 8Fh pair that fails writes one byte", 57, 51, E, "\x8f\xa0\xa1", "\x20"},
    {"set 60 to code page 950", 60, 59, E, "\xa1\xa2\x41\x80", "\xa4\x40\x41\x20"},
    {"set 77 to code page 950", 77, 59, E, "\xa1\x30\xa1\x9f", "\xa1\x40\xa1\x5f"},

    // Full-width katakana stored half-width: the byte, then the mark.
    {"half-width forms", 53, 51, E | XF_KANA_HALF, "\x1b$B%,%+%t%Q%T!#!<\x1b(J",
     "\xb6\xde\xb6\xb3\xde\xca\xdf\xcb\xdf\xa1\xb0"},
    {"no half-width form stays double-byte", 53, 51, E | XF_KANA_HALF, "\x1b$B%u%v0!",
     "\x83\x95\x83\x96\x88\x9f"},
    {"half-width from EUC", 57, 51, E | XF_KANA_HALF, "\xa5\xd1\xa1\xa3", "\xca\xdf\xa1"},
    {"switched off: bytes pass", 53, 51, 0, "\x1b$B0!", "\x1b$B0!"},
};

// Going back, the last designation decides what a byte means. After ESC ( I, 31h and 5Fh get the
// high bit and become B1h and DFh; after ESC ( B the same 31h stays a digit. Inside kanji, 0Ah
// turns into a space and uses up only itself, so the 30h 21h behind it still make 88h 9Fh. A text
// that stops without a closing sequence is complete, and nothing is added for it.
TEST_F(DbcsConformance, Writes) {
    for (const StreamCase &c : kWrites) EXPECT_EQ(Hex(Write(c)), Hex(c.out)) << c.what;
}

// The reader ends every run with kanjiOut before a line end, and before the end of input.
TEST_F(DbcsConformance, KanjiOutBeforeLineEndsAndAtTheEnd) {
    // Four records, three of them ended by FFh. The first and second close their kanji and
    // katakana before the FFh; the ASCII record gets no sequence because nothing is open. The last
    // has no line end, so the end of input closes it. In the expected text the letter is written
    // as 41h because an A directly after an FFh escape would be read as another hex digit.
    EXPECT_EQ(Hex(ReadLines("\x88\x9f\r\n\xb1\r\nA\r\n\x88\x9f", E)),
              Hex("\x1b$B0!\x1b(J\xff\x1b(I1\x1b(J\xff\x41\xff\x1b$B0!\x1b(J"));
}

// The mark looked for after a half-width katakana comes through the text mode, so a line
// end right after the katakana is still a line end.
TEST_F(DbcsConformance, FullWidthKanaBeforeALineEnd) {
    // B1h is followed by a line end, so it becomes 2522h alone and the FFh still comes after the
    // closing sequence. B6h and DEh join into the one character 252Ch. The final B6h finds no mark
    // before the end of input and becomes 2523h + 8 = 252Bh.
    EXPECT_EQ(Hex(ReadLines("\xb1\r\nA\r\n\xb6\xde\r\n\xb6", E | XF_KANA_FULL)),
              Hex("\x1b$B%\"\x1b(J\xff\x41\xff\x1b$B%,\x1b(J\xff\x1b$B%+\x1b(J"));
}

// ---- Detection -----------------------------------------------------------------------------

TEST(DbcsDetect, EachRule) {
    // A code of 0 means that the block names no set. The hints in the row names are what the scan
    // remembers without deciding yet, and they change how later bytes count: B1h F0h gives 57 at
    // the start or after hint 7 (B1h B1h), but 55 after hint 5 (B1h 41h). At the end of the block
    // hint 6 still yields 57, while hint 7 yields 0.
    struct Case {
        const char *what;
        Bytes block;
        uint16_t code;
    } cases[] = {
        {"documented: ESC $ B", "\x1b$B", 52},
        {"documented: 82h A0h", "\x82\xa0", 51},
        {"documented: 8Eh", "\x8e", 57},
        {"documented: ASCII", "Hello, world\r\n", 0},
        {"empty", "", 0},
        {"ESC }", "\x1b}", 55},
        {"ESC 7Ch", "\x1b|", 55},
        {"ESC K", "\x1bK", 73},
        {"ESC $ (", "\x1b$(D", 52},
        {"ESC $ @", "\x1b$@", 54},
        {"ESC then other: the scan goes on", "\x1bx\x8f", 57},
        {"ESC $ then other: the scan goes on", "\x1b$x\x82\xa0", 51},
        {"ESC at the end", "ab\x1b", 0},
        {"8Fh", "\x8f\xb0\xa1", 57},
        {"F0h then 21h..7Eh", "\xf0\x41", 55},
        {"F0h then A1h: hint 6 at the end", "\xf0\xa1", 57},
        {"hint 6 then ESC", "\xf0\xa1\x1b", 55},
        {"hint 6 then A1h..EFh", "\xf0\xa1\xb0\xa1", 57},
        {"hint 5 then F0h", "\xb1\x41\xf0", 55},
        {"81h..9Fh", "ab\x9f", 51},
        {"katakana then F0h", "\xb1\xf0", 57},
        {"katakana pairs only: hint 7", "\xb1\xb1", 0},
        {"hint 7 then katakana, F0h", "\xb1\xb1\xb1\xf0", 57},
        {"hint 5 then katakana, F0h", "\xb1\x41\xb1\xf0", 55},
        {"katakana, E0h..EFh, then a lead", "\xb1\xe0\x41\x85", 51},
        {"katakana, E0h..EFh, then FDh", "\xb1\xe0\xfd", 57},
        {"katakana, E0h..EFh, then a low byte", "\xb1\xe0\x30", 0},
        {"katakana then a control byte", "\xb1\x10", 51},
        {"katakana then 7Fh..9Fh", "\xb1\x80", 51},
        {"katakana then A0h", "\xb1\xa0", 0},
        {"E0h..EFh then 21h..3Fh", "\xe0\x30", 55},
        {"E0h..EFh then 40h..7Eh: hint 5", "\xe0\x41\xf0", 55},
        {"hint 7, E0h..EFh then 40h..7Eh: hint 5", "\xb1\xb1\xe0\x41\xf0", 55},
        {"E0h..EFh then 80h..A0h", "\xe0\x85", 51},
        {"E0h..EFh then FDh", "\xe0\xfd", 57},
        {"E0h..EFh then A1h", "\xe0\xa1", 0},
        {"EUC text", "\xc6\xfc\xcb\xdc\xb8\xec", 57},
    };
    // The length goes with the pointer, so the empty row is a block of 0 bytes. A mismatch does
    // not stop the loop, and the row name tells which rule failed.
    for (const auto &c : cases)
        EXPECT_EQ(txf::DetectJapaneseCode(reinterpret_cast<const uint8_t *>(c.block.data()),
                                          static_cast<uint16_t>(c.block.size())),
                  c.code)
            << c.what;
}

// ---- Buffers -------------------------------------------------------------------------------

TEST(DbcsBufferConformance, ThroughTheReaderAndWriter) {
    // A buffer ends differently from a file: the lead byte 88h at the end of a buffer becomes one
    // space, where a file pairs it with FFh. Closing sequences are still added, as the first row
    // shows.
    struct Case {
        const char *what;
        uint16_t source, target, flags;
        Bytes in, out;
    } cases[] = {
        {"documented: PC to JIS closes", 51, 53, E, "\x88\x9f", "\x1b$B0!\x1b(J"},
        {"documented: JIS to PC", 53, 51, E, "\x1b$B0!", "\x88\x9f"},
        {"documented: flags 0 copies", 53, 51, 0, "\x1b$B0!", "\x1b$B0!"},
        {"lead byte at the end of the buffer", 51, 57, E, "\x41\x88", "\x41\x20"},
        {"code page 950 to set 60", 59, 60, E, "\xa4\x40", "\xa1\xa2"},
        {"set 60 to code page 950", 60, 59, E, "\xa1\xcd", "\xa4\x41"},
        {"katakana to EUC", 51, 57, E, "\xb1\xb2", "\x8e\xb1\x8e\xb2"},
        {"EUC supplementary to PC", 57, 51, E, "\x8f\xd4\xe3", "\xfa\x5c"},
    };
    for (const auto &c : cases) {
        // The row is const, so the source is copied to get a pointer to writable chars.
        Bytes src = c.in;
        char dst[64];
        // The fill makes the terminator visible: the comparison reads dst up to the first zero
        // byte, so leftover 78h bytes would show in the output if the zero came too late.
        std::memset(dst, 'x', sizeof dst);
        // Success is 0 here. A failure ends the whole test, not just the row, since dst would then
        // hold nothing worth comparing.
        ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src.data(), static_cast<int16_t>(src.size()), dst,
                                           sizeof dst, c.source, c.target, c.flags, 0),
                  0)
            << c.what;
        EXPECT_EQ(Hex(dst), Hex(c.out)) << c.what;
    }
}

}  // namespace
