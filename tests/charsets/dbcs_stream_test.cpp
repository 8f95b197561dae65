// The double-byte codes in the translating stream: the reader from Shift-JIS (or another
// PC code) to each host code with its shift sequences, the writer's decoder back, the
// katakana widths, detection of the host code, buffers, and pieces of any size.
#include "charsets/dbcs_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"

namespace {

using Bytes = std::string;

// Passes bytes through a translating file in either direction, with the size of each call left to
// the test, so that one text can be cut at any point. The default of 4096 handles every table row
// in one piece. The sizes are narrowed to 16 bits for the calls, so a piece has to stay between 1
// and 65535.
class DbcsStream : public txftest::TempDrive {
  protected:
    // The bytes of `file` read through a translating file source -> target, `piece` bytes
    // a read.
    Bytes Read(const Bytes &file, uint16_t source, uint16_t target, uint16_t flags,
               size_t piece = 4096, uint16_t textMode = 0) {
        writeHostFile("IN.TXT", file);
        char name[TXFILE_NAME_MAX] = "IN.TXT";
        uint16_t h = TXFILEOPEN(name, 0);
        EXPECT_NE(h, 0);
        // A failed EXPECT does not leave the function, and the ASSERT forms need one that returns
        // void, so the null handle is turned away by hand.
        if (!h) return "";
        // With 0 the handle keeps the text mode it was opened with; only the line end test asks
        // for another.
        if (textMode) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textMode, 8), 0);
        }
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, 0), 0);
        Bytes out;
        std::vector<char> buf(piece);
        // The end of the file is a successful read of no bytes: the status stays 1 and n is 0. A
        // read shorter than piece does not end the loop. Since n is declared inside, each pass
        // starts from 0 and not from the count of the previous read.
        for (;;) {
            uint16_t n = 0;
            EXPECT_EQ(TXFILEREAD(h, buf.data(), static_cast<uint16_t>(piece), &n), 1);
            if (n == 0) break;
            out.append(buf.data(), n);
        }
        TXFILECLOSE(h);
        return out;
    }

    // The file made by writing `stream` through a translating file source -> target, in
    // pieces of `piece` bytes.
    Bytes Write(const Bytes &stream, uint16_t source, uint16_t target, uint16_t flags,
                size_t piece = 4096) {
        char name[TXFILE_NAME_MAX] = "OUT.TXT";
        uint16_t h = TXFILECREATE(name, 1);
        EXPECT_NE(h, 0);
        if (!h) return "";
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, 0), 0);
        // The second condition lets an empty stream in once, so that it makes one write of 0
        // bytes. The last piece may be short: 11 bytes in pieces of 4 go out as 4, 4 and 3.
        for (size_t at = 0; at < stream.size() || at == 0; at += piece) {
            Bytes part = stream.substr(at, piece);
            uint16_t n = 0;
            EXPECT_EQ(TXFILEWRITE(h, part.data(), static_cast<uint16_t>(part.size()), &n), 1);
            // The count is of bytes taken from the caller, not of bytes stored. Writing the 8
            // bytes ESC $ B 0 ! ESC ( J has to report 8 although the file gains only 2, and a
            // piece that ends inside a character counts in full too.
            EXPECT_EQ(n, part.size());
            if (stream.empty()) break;
        }
        // The file is read back only after the close, so the comparison also covers whatever is
        // written out at that moment.
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.TXT");
    }
};

// Gives 1Bh 24h as "1B 24 ", which keeps control bytes readable in failure messages. Each byte
// takes three characters and a terminating zero, the full size of buf.
std::string Hex(const Bytes &b) {
    std::string s;
    char buf[4];
    // Unsigned, so that bytes from 80h up are not sign-extended before they are formatted.
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

// Shared by both tables: in is the file for a read case and the program's data for a write case.
// Some literals are split before a letter because a hex escape would take in an A or B that
// follows it.
struct StreamCase {
    const char *what;
    uint16_t source, target, flags;
    Bytes in, out;
};

const uint16_t E = XF_ENABLE;

// Reading a PC file: the host text it becomes.
const StreamCase kReadCases[] = {
    {"kanji then ASCII, closed at the end", 51, 53, E, "\x88\x9f\x41", "\x1b$B0!\x1b(JA"},
    {"kanji closed at the end of the file", 51, 53, E, "\x88\x9f", "\x1b$B0!\x1b(J"},
    {"one shift for a run", 51, 53, E, "\x88\x9f\x88\x9f", "\x1b$B0!0!\x1b(J"},
    {"1990 designation", 51, 52, E, "\x88\x9f", "\x1b&@\x1b$B0!\x1b(J"},
    {"1978 designation and ordering", 51, 54, E, "\x88\xb1", "\x1b$@rM\x1b(J"},
    {"NEC kanji code", 51, 73, E,
     "\x88\x9f"
     "A",
     "\x1bK0!\x1bH"
     "A"},
    {"NEC: katakana become spaces", 51, 73, E, "\xb1", " "},
    {"supplementary character", 51, 53, E, "\xfa\x5c\xfa\x5c", "\x1b$(DTcTc\x1b(J"},
    {"supplementary then kanji", 51, 53, E, "\xfa\x5c\x88\x9f", "\x1b$(DTc\x1b$B0!\x1b(J"},
    {"user-defined character as supplementary", 51, 52, E, "\xf0\x40", "\x1b$(Du!\x1b(J"},
    {"katakana shift, back at the end", 51, 53, E, "\xb1\xb2", "\x1b(I12\x1b(J"},
    {"katakana then kanji then ASCII", 51, 53, E,
     "\xb1\x88\x9f"
     "A",
     "\x1b(I1\x1b$B0!\x1b(JA"},
    {"EUC kanji", 51, 57, E,
     "\x88\x9f"
     "A",
     "\xb0\xa1"
     "A"},
    {"EUC katakana, single shift each", 51, 57, E, "\xb1\xb2", "\x8e\xb1\x8e\xb2"},
    {"EUC supplementary", 51, 57, E, "\xfa\x5c", "\x8f\xd4\xe3"},
    {"EUC user-defined", 51, 57, E, "\xf0\x40", "\x8f\xf5\xa1"},
    {"eight-bit JIS kanji", 51, 55, E, "\x88\x9f", "\xb0\xa1"},
    {"eight-bit JIS katakana: locking shift", 51, 55, E,
     "\xb1\x88\x9f\xb2"
     "A",
     "\x1b}\xb1\x1b|\xb0\xa1\x1b}\xb2\x1b|A"},
    {"box drawing of set 56", 51, 56, E, "\x84\x9f", "\xfe\x26"},
    {"full-width katakana", 51, 52, E | XF_KANA_FULL, "\xb6\xde", "\x1b&@\x1b$B%,\x1b(J"},
    {"full-width katakana, no mark", 51, 52, E | XF_KANA_FULL,
     "\xb6"
     "A",
     "\x1b&@\x1b$B%+\x1b(JA"},
    {"full-width semi-voiced", 51, 53, E | XF_KANA_FULL, "\xca\xdf", "\x1b$B%Q\x1b(J"},
    {"full-width vu", 51, 53, E | XF_KANA_FULL, "\xb3\xde", "\x1b$B%t\x1b(J"},
    {"full-width mark that does not apply", 51, 53, E | XF_KANA_FULL, "\xb1\xde",
     "\x1b$B%\"!+\x1b(J"},
    {"full-width katakana in EUC", 51, 57, E | XF_KANA_FULL, "\xb1", "\xa5\xa2"},
    {"not a lead byte for the set: passes", 51, 53, E, "\x80\xfd\xff", "\x80\xfd\xff"},
    {"lead byte at the end of the file takes FFh", 51, 53, E, "A\x88", "A\x1b$B0\x81\x1b(J"},
    {"refused conversion drops the second byte", 51, 61, E,
     "\x88\x9f"
     "A",
     "\x88"
     "A"},
    {"code page 950 to set 60", 59, 60, E,
     "\xa4\x40\xa4\x41"
     "A",
     "\xa1\xa2\xa1\xcd"
     "A"},
    {"code page 950 to 77", 59, 77, E, "\xa1\x5b", "\xa1\x31"},
    {"switched off: bytes pass", 51, 53, 0, "\x88\x9f", "\x88\x9f"},
};

// User-defined characters take the supplementary route: F0h 40h becomes 7521h, sent as u! after
// ESC $ ( D, or as F5h A1h behind 8Fh in EUC. A voiced mark joins only a katakana that has a
// voiced form: B6h DEh gives the single 252Ch, but B1h DEh gives 2522h and then the mark 212Bh as
// a character of its own.
TEST_F(DbcsStream, Reads) {
    for (const StreamCase &c : kReadCases)
        EXPECT_EQ(Hex(Read(c.in, c.source, c.target, c.flags)), Hex(c.out)) << c.what;
}

// The closing sequence comes before every line end that the text mode gives.
TEST_F(DbcsStream, ReaderClosesBeforeEndOfRecord) {
    // Each record opens and closes its own run. The file stops right after the second line end,
    // when nothing is open, so no third closing sequence follows the last FFh.
    Bytes out = Read("\x88\x9f\n\x88\x9f\n", 51, 53, E, 4096, TM_LF_ENDS_LINE);
    EXPECT_EQ(Hex(out), Hex("\x1b$B0!\x1b(J\xff\x1b$B0!\x1b(J\xff"));
}

// Host text written to a PC file: what the file holds.
const StreamCase kWriteCases[] = {
    {"JIS kanji and ASCII", 53, 51, E, "\x1b$B0!\x1b(JA",
     "\x88\x9f"
     "A"},
    {"ESC ( B returns to ASCII", 53, 51, E, "\x1b$B0!\x1b(BAB",
     "\x88\x9f"
     "AB"},
    {"ESC ( B after 1990 designation", 52, 51, E, "\x1b$B0!0!\x1b(B\r\n", "\x88\x9f\x88\x9f\r\n"},
    {"1978 designation", 53, 51, E, "\x1b$@rM\x1b(J", "\x88\xb1"},
    {"supplementary designation", 53, 51, E, "\x1b$(DTc\x1b(B", "\xfa\x5c"},
    {"katakana designation", 53, 51, E, "\x1b(I12\x1b(BA",
     "\xb1\xb2"
     "A"},
    {"unrecognised sequence is kept", 53, 51, E, "\x1bX", "\x1bX"},
    {"unrecognised after ESC $ is kept", 53, 51, E, "\x1b$Z", "\x1b$Z"},
    {"unrecognised after ESC ( is kept", 53, 51, E, "\x1b(Z", "\x1b(Z"},
    {"ESC $ ( ( is no sequence: kept whole", 53, 51, E, "\x1b$((X", "\x1b$((X"},
    // The announcer of the 1990 form is not one of the writer's sequences: it stays.
    {"ESC & @ is kept, ESC $ B designates", 52, 51, E, "\x1b&@\x1b$B0!\x1b(J", "\x1b&@\x88\x9f"},
    {"control byte inside kanji is a space", 53, 51, E, "\x1b$B\n", " "},
    {"NEC kanji code", 73, 51, E,
     "\x1bK0!\x1bH"
     "A",
     "\x88\x9f"
     "A"},
    {"NEC 1978 ordering", 73, 51, E, "\x1bKrM\x1bH", "\x88\xb1"},
    {"EUC kanji", 57, 51, E,
     "\xb0\xa1"
     "A",
     "\x88\x9f"
     "A"},
    {"EUC katakana", 57, 51, E, "\x8e\xb1", "\xb1"},
    {"EUC supplementary", 57, 51, E, "\x8f\xd4\xe3", "\xfa\x5c"},
    {"EUC: ESC is a plain byte", 57, 51, E, "\x1b$B", "\x1b$B"},
    {"EUC: a byte below A1h is a space", 57, 51, E, "\xa0", " "},
    {"eight-bit JIS with locking shifts", 55, 51, E, "\xb0\xa1\x1b}\xb1\x1b|\xb0\xa1",
     "\x88\x9f\xb1\x88\x9f"},
    {"set 56 box drawing", 56, 51, E, "\xfe\x2b", "\x84\xa0"},
    {"half-width katakana", 53, 51, E | XF_KANA_HALF, "\x1b$B%,%+%t%Q!#!+\x1b(B",
     "\xb6\xde\xb6\xb3\xde\xca\xdf\xa1\xde"},
    {"half-width: kanji stay", 53, 51, E | XF_KANA_HALF, "\x1b$B0!\x1b(B", "\x88\x9f"},
    {"half-width in EUC", 57, 51, E | XF_KANA_HALF, "\xa5\xac", "\xb6\xde"},
    {"set 60 to code page 950", 60, 59, E, "\xa1\xa2\xa1\xcd", "\xa4\x40\xa4\x41"},
    {"switched off: bytes pass", 53, 51, 0, "\x1b$B0!", "\x1b$B0!"},
};

// An escape sequence that turns out to be unknown must come through whole and in order, as all
// five bytes of ESC $ ( ( X do. With XF_KANA_HALF one double-byte character can give one byte or
// two: 2123h becomes A1h, while 2551h becomes CAh and the mark DFh.
TEST_F(DbcsStream, Writes) {
    for (const StreamCase &c : kWriteCases)
        EXPECT_EQ(Hex(Write(c.in, c.source, c.target, c.flags)), Hex(c.out)) << c.what;
}

// A character or an escape sequence split between two writes is decoded whole.
TEST_F(DbcsStream, WriterPiecesOfEverySize) {
    // The same text in both host codes, 22 bytes here and 11 in EUC, so both must give the one
    // Shift-JIS result. Pieces of 1 put a cut between all neighbouring bytes; pieces of 2 part ESC
    // from $, and pieces of 5 part the 30h from its 21h. What is designated has to survive from
    // one write to the next as well.
    const Bytes jis = "A\x1b$B0!%,\x1b$(DTc\x1b(I1\x1b(BZ";
    const Bytes sjis = "A\x88\x9f\x83\x4b\xfa\x5c\xb1Z";
    const Bytes euc = "A\xb0\xa1\xa5\xac\x8f\xd4\xe3\x8e\xb1Z";
    for (size_t piece = 1; piece <= jis.size(); ++piece) {
        EXPECT_EQ(Hex(Write(jis, 53, 51, E, piece)), Hex(sjis)) << "piece " << piece;
        EXPECT_EQ(Hex(Write(euc, 57, 51, E, piece)), Hex(sjis)) << "piece " << piece;
    }
}

TEST_F(DbcsStream, ReaderPiecesOfEverySize) {
    // The literal is split because a B right after the 5Ch escape would be read as part of it.
    const Bytes sjis =
        "A\x88\x9f\xb1\xfa\x5c"
        "B";
    // Katakana and supplementary characters follow each other without a return to ASCII; ESC ( J
    // comes only before the B.
    const Bytes jis = "A\x1b$B0!\x1b(I1\x1b$(DTc\x1b(JB";
    // Here piece limits the translated bytes a read returns, so the bound is the length of the JIS
    // text, 20 bytes. With pieces of 1 a four-byte sequence such as ESC $ ( D has to be handed out
    // over four reads.
    for (size_t piece = 1; piece <= jis.size(); ++piece)
        EXPECT_EQ(Hex(Read(sjis, 51, 53, E, piece)), Hex(jis)) << "piece " << piece;
}

// XF_DETECT: the first block written names the host code.
TEST_F(DbcsStream, DetectsTheCodeFromTheFirstBlock) {
    struct Case {
        const char *what;
        Bytes in, out;
    } cases[] = {
        {"JIS", "\x1b$B0!\x1b(B", "\x88\x9f"},
        {"EUC", "\xc6\xfc\xcb\xdc", "\x93\xfa\x96\x7b"},
        {"Shift-JIS stays", "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b"},
        {"NEC", "\x1bK0!\x1bH", "\x88\x9f"},
    };
    // All rows declare set 53, and the code found replaces it. The NEC row proves this, since ESC
    // K is a designation for 73 but not for 53. Text found to be Shift-JIS is already in the
    // target code and stays as it is.
    for (const auto &c : cases)
        EXPECT_EQ(Hex(Write(c.in, 53, 51, E | XF_DETECT)), Hex(c.out)) << c.what;
    // Only the first block is examined, even an empty one.
    char name[TXFILE_NAME_MAX] = "DET.TXT";
    uint16_t h = TXFILECREATE(name, 1);
    ASSERT_NE(h, 0);
    // EUC is declared on purpose: ESC is a plain byte there, so the outcome shows whether
    // detection ran.
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, 57, 51, E | XF_DETECT, 0), 0);
    uint16_t n = 0;
    // This empty write uses up the one detection and leaves 57 in force. Were the next block
    // examined, its ESC $ B would be recognised and the file would hold 88h 9Fh.
    ASSERT_EQ(TXFILEWRITE(h, "", 0, &n), 1);
    ASSERT_EQ(TXFILEWRITE(h, "\x1b$B0!", 5, &n), 1);  // not detected now: stays EUC
    ASSERT_EQ(TXFILECLOSE(h), 1);
    EXPECT_EQ(Hex(readHostFile("DET.TXT")), Hex("\x1b$B0!"));
}

TEST(DetectJapaneseCode, FromABlock) {
    struct Case {
        Bytes block;
        uint16_t code;
    } cases[] = {
        {"", 0},
        {"plain ASCII text\r\n", 0},
        {"\x1b$B", 52},
        {"\x1b$(D", 52},
        {"\x1b$@", 54},
        {"\x1b}", 55},
        {"\x1b|", 55},
        {"\x1bK", 73},
        {"\x1b$Z and more", 0},
        {"\x1b", 0},
        {"\x8e\xb1", 57},
        {"ab\x8f", 57},
        {"\x82\xa0", 51},
        {"\x93\xfa\x96\x7b", 51},
        {"\xc6\xfc\xcb\xdc\xb8\xec", 57},  // EUC text
        {"\xb0\xa1\xb0\xa2", 0},           // A1h..DFh pairs alone tell nothing
        {"\xf0\x41", 55},
        {"\xe0\x30", 55},
        {"\xe0\x85", 51},
        {"\xb1\x41", 0},   // katakana then ASCII: hint only
        {"\xb1\x10", 51},  // katakana then a control byte: Shift-JIS
        {"\xb1\xe0\x41\x85", 51},
    };
    // These rows have no names, so a failure shows the block itself. Pairs such as B0h A1h have to
    // give 0 because EUC and eight-bit JIS write kanji with the same bytes.
    for (const Case &c : cases)
        EXPECT_EQ(txf::DetectJapaneseCode(reinterpret_cast<const uint8_t *>(c.block.data()),
                                          static_cast<uint16_t>(c.block.size())),
                  c.code)
            << Hex(c.block);
}

// Buffers go through the same reader and writer.
TEST(DbcsBuffer, TranslatesThroughTheStream) {
    // The destination size includes the terminating zero: with 4, only the three bytes ESC $ B of
    // the eight-byte result fit. Being cut is not an error, as the call still returns 0. A lead
    // byte left over at the end becomes a space when the source is the PC code, but vanishes when
    // it is JIS.
    struct Case {
        const char *what;
        uint16_t source, target, flags;
        Bytes in, out;
        int16_t dstSize;
    } cases[] = {
        {"PC to JIS adds the closing sequence", 51, 53, E, "\x88\x9f", "\x1b$B0!\x1b(J", 64},
        {"JIS to PC", 53, 51, E, "\x1b$B0!", "\x88\x9f", 64},
        {"flags 0 copies", 53, 51, 0, "\x1b$B0!", "\x1b$B0!", 64},
        {"lead byte at the end of the buffer is a space", 51, 53, E, "A\x88", "A ", 64},
        {"destination cut", 51, 53, E, "\x88\x9f", "\x1b$B", 4},
        {"EUC to PC", 57, 51, E, "\xb0\xa1\x8e\xb1", "\x88\x9f\xb1", 64},
        {"held lead byte at the end is dropped", 53, 51, E, "\x1b$B0", "", 64},
    };
    for (const auto &c : cases) {
        Bytes src = c.in;
        char dst[64];
        // All 64 bytes are filled, whatever size the row tells the call, so a result that ran past
        // a smaller size would show up in the comparison.
        std::memset(dst, 'x', sizeof dst);
        ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src.data(), static_cast<int16_t>(src.size()), dst,
                                           c.dstSize, c.source, c.target, c.flags, 0),
                  0);
        EXPECT_EQ(Hex(dst), Hex(c.out)) << c.what;
    }
}

// Katakana widths as tables: full-width forms and the half-width mapping agree.
TEST(KanaWidth, TablesAgree) {
    // The table starts at index 0 for the half-width byte A1h, hence i - 1 and A0h + i: i = 1
    // stands for A1h and i = 63 for DFh. Going to full width and back must give the same byte with
    // no mark, even for the two marks DEh and DFh themselves.
    for (int i = 1; i < 64; ++i) {
        uint8_t half = 0, mark = 0;
        uint16_t full = txf::FullWidthKana[i - 1];
        ASSERT_TRUE(txf::HalfWidthKana(full, &half, &mark)) << i;
        EXPECT_EQ(half, 0xA0 + i);
        EXPECT_EQ(mark, 0);
    }
    uint8_t half = 0, mark = 0;
    EXPECT_FALSE(txf::HalfWidthKana(0x889F, &half, &mark));  // a kanji has none
    EXPECT_FALSE(txf::HalfWidthKana(0x8395, &half, &mark));  // small ka (2575h) has none
    // This voiced character has no half-width byte of its own, so it comes back as two: the base
    // in half and DEh in mark. A mark of 0 means that one byte is enough.
    ASSERT_TRUE(txf::HalfWidthKana(0x8394, &half, &mark));   // vu: u and the voiced mark
    EXPECT_EQ(half, 0xB3);
    EXPECT_EQ(mark, 0xDE);
}

}  // namespace
