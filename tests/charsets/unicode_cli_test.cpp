// UTF-8 and UTF-16LE on the command: send, receive and xlat against iconv, unix2dos and
// Python, --strict with its message and exit status, --bom and --verbose.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/shell.h"
#include "xlat_support.h"

namespace {

using CliRun = txftest::ShellResult;

CliRun Shell(const std::string &script, const std::string &input = "") {
    return txftest::RunBash(txftest::WithoutTxfileSettings() + script, input);
}

std::string Cli() { return std::string(TXFILE_CLI); }
std::string Q(const std::string &s) { return txftest::ShellQuote(s); }

// Western text that CP437 holds whole: accents, box drawing, Greek letters of the PC set.
const char kWestern[] =
    "Caf\u00e9 cr\u00e8me, na\u00efve f\u00fchren \u00bfqu\u00e9? \u00a3 \u00a5\r\n"
    "\u2554\u2550\u2557 \u2502 \u03b1\u03c0 \u00b1\u00b2 \u2591\u2592\u2593\r\n"
    "plain ASCII line\r\n";

// Sends `text` from UTF-8 as a DOS host's CP437, under strict (every character is held),
// and checks the stream against iconv and unix2dos; gives iconv's stream.
std::string ExpectSendIsIconvThenUnix2dos(const txftest::TempDir &dir, const std::string &text) {
    const std::string f = (dir.path() / "text.txt").string();
    std::ofstream(f, std::ios::binary) << text;
    CliRun ref = Shell("iconv -f UTF-8 -t CP437 " + Q(f) + " | unix2dos");
    EXPECT_EQ(ref.status, 0);
    CliRun ours =
        Shell(Cli() + " send --no-progress --strict --from=UTF-8 --to=CP437 --host=dos " + Q(f));
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, ref.out);
    return ref.out;
}

TEST(UnicodeCommand, SendFromUtf8IsIconvThenUnix2dos) {
    txftest::TempDir dir;
    const std::string stream = ExpectSendIsIconvThenUnix2dos(dir, kWestern);
    // And back: receive into UTF-8 gives the text again.
    const std::string back = (dir.path() / "back.txt").string();
    CliRun rec = Shell(Cli() + " receive --no-progress --from=CP437 --to=UTF-8 " + Q(back), stream);
    ASSERT_EQ(rec.status, 0) << rec.err;
    EXPECT_EQ(txftest::ReadWholeFile(back), kWestern);
}

// Every character CP437 has (as iconv decodes its bytes), in lines with tabs, goes out as
// iconv and unix2dos give it. One documented exception: U+00A0, which the PC code pages'
// table (FFh is a space there) lacks, takes the default byte as it does from CP1252,
// where iconv gives FFh.
TEST(UnicodeCommand, SendEveryCp437CharacterIsIconvThenUnix2dos) {
    std::string bytes;
    for (int b = 0x20; b < 0x100; ++b) bytes += static_cast<char>(b);
    auto all = xlattest::Iconv("CP437", "UTF-8", bytes);
    ASSERT_TRUE(all);
    const std::string nbsp = "\u00a0";
    std::string text;
    size_t col = 0;
    for (size_t i = 0; i < all->size();) {
        size_t n = 1;
        while (i + n < all->size() && ((*all)[i + n] & 0xC0) == 0x80) ++n;
        const std::string ch = all->substr(i, n);
        i += n;
        if (ch == nbsp) continue;
        text += ch;
        if (++col % 32 == 0) text += "\n";
        if (col % 8 == 0) text += "\t";
    }
    text += "\n";
    txftest::TempDir dir;
    ExpectSendIsIconvThenUnix2dos(dir, text);
    // The exception: the no-break space.
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-8 --to=CP437", nbsp).out, " ");
    EXPECT_EQ(Shell(Cli() + " xlat --from=CP1252 --to=CP437", "\xa0").out, " ");
    EXPECT_EQ(xlattest::Iconv("UTF-8", "CP437", nbsp).value(), "\xff");
    EXPECT_EQ(Shell(Cli() + " xlat --strict --from=UTF-8 --to=CP437", nbsp).status, 1);
}

TEST(UnicodeCommand, ReceiveShiftJisIntoUtf8IsPythonsDecoding) {
    CliRun py = Shell("python3 " +
                      Q(std::string(TXFILE_SOURCE_DIR) + "/tests/charsets/unicode_reference.py") +
                      " pairs cp932");
    ASSERT_EQ(py.status, 0);
    const std::string raw = py.out.substr(0, py.out.find('\n'));
    txftest::TempDir dir;
    const std::string sjis = (dir.path() / "sjis.bin").string(),
                      out = (dir.path() / "out.txt").string();
    CliRun r =
        Shell("xxd -r -p > " + Q(sjis) + " && " + Cli() +
                  " receive --no-progress --from=SHIFT_JIS --to=UTF-8 " + Q(out) + " < " + Q(sjis) +
                  " && python3 -c " +
                  Q("import sys; d=open(sys.argv[1],'rb').read().decode('cp932'); "
                    "sys.exit(0 if open(sys.argv[2],'rb').read()==d.encode('utf-8') else 3)") +
                  " " + Q(sjis) + " " + Q(out),
              raw);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(UnicodeCommand, XlatAgainstIconvBothWays) {
    for (const char *set : {"CP1252", "ISO-8859-1", "CP850", "UTF-16LE"}) {
        SCOPED_TRACE(set);
        const std::string text = "na\u00efve caf\u00e9 \u00c5ngstr\u00f6m\n";
        auto want = xlattest::Iconv("UTF-8", set, text);
        ASSERT_TRUE(want);
        CliRun to = Shell(Cli() + " xlat --from=UTF-8 --to=" + set, text);
        ASSERT_EQ(to.status, 0) << to.err;
        EXPECT_EQ(to.out, *want);
        EXPECT_EQ(Shell(Cli() + " xlat --from=" + set + " --to=UTF-8", *want).out, text);
    }
    // UTF-16LE beyond the Western letters: kanji and a character outside the BMP, whose
    // surrogate pair iconv writes too.
    const std::string wide = "\u65e5\u672c \U0001f600 \u00e9\n";
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-8 --to=UTF-16LE", wide).out,
              xlattest::Iconv("UTF-8", "UTF-16LE", wide).value());
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-16LE --to=UTF-8",
                    xlattest::Iconv("UTF-8", "UTF-16LE", wide).value())
                  .out,
              wide);
    // Shift-JIS and EUC-JP, the host code reached through Shift-JIS.
    const std::string jp = "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 ABC\n";
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-8 --to=SHIFT_JIS", jp).out,
              xlattest::Iconv("UTF-8", "SHIFT_JIS", jp).value());
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-8 --to=EUC-JP", jp).out,
              xlattest::Iconv("UTF-8", "EUC-JP", jp).value());
    EXPECT_EQ(
        Shell(Cli() + " xlat --from=EUC-JP --to=UTF-8", *xlattest::Iconv("UTF-8", "EUC-JP", jp))
            .out,
        jp);
}

TEST(UnicodeCommand, StrictFailsWithThePositionAndLeavesTheTarget) {
    CliRun x = Shell(Cli() + " xlat --strict --from=UTF-8 --to=ISO-8859-1", "abc\u20ac");
    EXPECT_EQ(x.status, 1);
    EXPECT_NE(x.err.find("cannot convert U+20AC at position 3"), std::string::npos) << x.err;
    CliRun bad = Shell(Cli() + " xlat --strict --from=UTF-8 --to=UTF-16LE", "ab\xc0\xaf");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("illegal input sequence at position 2 (bytes C0"), std::string::npos)
        << bad.err;
    CliRun cut = Shell(Cli() + " xlat --strict --from=UTF-8 --to=CP437", "ab\xe2\x82");
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("incomplete character"), std::string::npos) << cut.err;
    // Without --strict the same input goes through, with the count under --verbose.
    CliRun loose = Shell(Cli() + " xlat --verbose --from=UTF-8 --to=ISO-8859-1", "abc\u20ac\u00e9");
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(loose.out, "abc \xe9");
    EXPECT_NE(loose.err.find("1 character took a fallback"), std::string::npos) << loose.err;

    // receive: the file that was there stays as it was.
    txftest::TempDir dir;
    const std::string file = (dir.path() / "keep.txt").string();
    std::ofstream(file, std::ios::binary) << "old contents\n";
    CliRun rec = Shell(Cli() + " receive --no-progress --strict --from=UTF-8 --to=CP437 " + Q(file),
                       "fine text\nthen a euro \u20ac\n");
    EXPECT_EQ(rec.status, 1);
    EXPECT_NE(rec.err.find("U+20AC at position 22"), std::string::npos) << rec.err;
    EXPECT_EQ(txftest::ReadWholeFile(file), "old contents\n");
    // send: nothing past the failure goes out as if it were the file.
    const std::string src = (dir.path() / "src.txt").string();
    std::ofstream(src, std::ios::binary) << "x\u0153y";
    CliRun snd = Shell(Cli() + " send --no-progress --strict --from=UTF-8 --to=CP437 " + Q(src));
    EXPECT_EQ(snd.status, 1);
    EXPECT_NE(snd.err.find("U+0153 at position 1"), std::string::npos) << snd.err;
}

// The position named is iconv's (where the bad part starts), and the bytes named start
// at that position, for every class of malformed input.
TEST(UnicodeCommand, StrictPositionsAreIconvs) {
    const char *inputs[] = {
        "[\xc0\xaf]",     "[\xe0\x80\xaf]",     "[\xf0\x80\x80\xaf]",
        "[\xed\xa0\x80]", "[\xf4\x90\x80\x80]", "[\xf5\x80]",
        "[\x80]",         "ab[\xe2\x82]",       "\xc3\xa9[\xf0\x9f\x98]",
    };
    for (const char *in : inputs) {
        SCOPED_TRACE(in);
        CliRun ref = Shell("iconv -f UTF-8 -t CP437 >/dev/null", in);
        CliRun ours = Shell(Cli() + " xlat --strict --from=UTF-8 --to=CP437 >/dev/null", in);
        EXPECT_EQ(ours.status, 1);
        const std::string tag = "position ";
        size_t r = ref.err.find(tag), o = ours.err.find(tag);
        ASSERT_NE(r, std::string::npos) << ref.err;
        ASSERT_NE(o, std::string::npos) << ours.err;
        const unsigned at = static_cast<unsigned>(std::stoul(ref.err.substr(r + tag.size())));
        EXPECT_EQ(std::stoul(ours.err.substr(o + tag.size())), at);
        char first[16];
        std::snprintf(first, sizeof first, "bytes %02X", static_cast<unsigned char>(in[at]));
        EXPECT_NE(ours.err.find(first), std::string::npos) << ours.err;
    }
}

// Strict covers the host double-byte codes and the plain tables reshaped by the OEM and
// national flags; without it the bytes are as before, with the count under --verbose.
TEST(UnicodeCommand, StrictNamesHostCodesAndReshapedTables) {
    struct Case {
        const char *args, *in, *message;
    };
    const Case cases[] = {
        {"--from=EUC-JP --to=SHIFT_JIS", "\xb0\xa1\x8f\xb0\xa1",
         "cannot convert bytes 8F B0 A1 at position 2 from EUC-JP to SHIFT_JIS"},
        {"--from=ISO-2022-JP --to=SHIFT_JIS", "\x1b$B0!\n",
         "illegal input sequence at position 5 (bytes 0A, not ISO-2022-JP)"},
        {"--from=SHIFT_JIS --to=ISO-2022-JP", "AB\xfa\x40",
         "cannot convert U+2170 at position 2 to ISO-2022-JP"},
        {"--from=CP1252 --to=CP1252 --xlat-flags=110", "ab\xa4",
         "cannot convert U+00A4 at position 2 to CP1252"},
        {"--from=ISO-8859-1 --to=ISO-8859-1 --national=german", "x[",
         "cannot convert U+005B at position 1 to ISO-8859-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        CliRun strict = Shell(Cli() + " xlat --strict " + c.args, c.in);
        EXPECT_EQ(strict.status, 1);
        EXPECT_NE(strict.err.find(c.message), std::string::npos) << strict.err;
        CliRun plain = Shell(Cli() + " xlat " + c.args, c.in);
        CliRun counted = Shell(Cli() + " xlat --verbose " + c.args, c.in);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(counted.out, plain.out);
        EXPECT_NE(counted.err.find("1 character took a fallback"), std::string::npos)
            << counted.err;
    }
    // receive: the file that was there stays as it was.
    txftest::TempDir dir;
    const std::string file = (dir.path() / "keep.txt").string();
    std::ofstream(file, std::ios::binary) << "old\n";
    CliRun rec =
        Shell(Cli() + " receive --no-progress --strict --from=EUC-JP --to=SHIFT_JIS " + Q(file),
              "\xb0\xa1\x80");
    EXPECT_EQ(rec.status, 1);
    EXPECT_NE(rec.err.find("position 2 (bytes 80"), std::string::npos) << rec.err;
    EXPECT_EQ(txftest::ReadWholeFile(file), "old\n");
}

TEST(UnicodeCommand, BomAndOneWayPairs) {
    EXPECT_EQ(Shell(Cli() + " xlat --bom --from=CP1252 --to=UTF-8", "A").out,
              "\xef\xbb\xbf"
              "A");
    EXPECT_EQ(Shell(Cli() + " xlat --bom --from=UTF-8 --to=UTF-16LE", "A").out,
              std::string("\xff\xfe"
                          "A\0",
                          4));
    EXPECT_EQ(Shell(Cli() + " xlat --from=UTF-16LE --to=UTF-8", std::string("\xff\xfe"
                                                                            "A\0",
                                                                            4))
                  .out,
              "A");
    txftest::TempDir dir;
    const std::string f = (dir.path() / "f.txt").string();
    std::ofstream(f, std::ios::binary) << "x";
    CliRun send = Shell(Cli() + " send --no-progress --from=EUC-JP --to=UTF-8 " + Q(f));
    EXPECT_EQ(send.status, 2);
    CliRun rec = Shell(Cli() + " receive --no-progress --from=UTF-8 --to=EUC-JP " + Q(f), "x");
    EXPECT_EQ(rec.status, 2);
}

// Text mode, compression and record framing stack on UTF-8 as on any set: the stream is
// what the same layers give for the file iconv makes.
TEST(UnicodeCommand, LayersStackOnUtf8) {
    txftest::TempDir dir;
    const std::string utf8 = (dir.path() / "u.txt").string(), cp = (dir.path() / "c.txt").string();
    std::string text;
    for (int i = 0; i < 300; ++i) text += "Caf\u00e9    cr\u00e8me   \u2554\u2550\u2557\n";
    std::ofstream(utf8, std::ios::binary) << text;
    std::ofstream(cp, std::ios::binary) << xlattest::Iconv("UTF-8", "CP437", text).value();
    for (const char *layers : {"--host=records", "--compress=spaces", "--compress=repeats",
                               "--host=unix --compress=2", "--text=unix"}) {
        SCOPED_TRACE(layers);
        CliRun ours =
            Shell(Cli() + " send --no-progress --from=UTF-8 --to=CP437 " + layers + " " + Q(utf8));
        CliRun ref = Shell(Cli() + " send --no-progress " + layers + " " + Q(cp));
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, ref.out);
        // And back: receive through the same layers into UTF-8.
        const std::string back = (dir.path() / "back.txt").string();
        const std::string refBack = (dir.path() / "refback.txt").string();
        CliRun rec = Shell(
            Cli() + " receive --no-progress --from=CP437 --to=UTF-8 " + layers + " " + Q(back),
            ref.out);
        CliRun plain =
            Shell(Cli() + " receive --no-progress " + layers + " " + Q(refBack), ref.out);
        ASSERT_EQ(rec.status, 0) << rec.err;
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(txftest::ReadWholeFile(back),
                  xlattest::Iconv("CP437", "UTF-8", txftest::ReadWholeFile(refBack)).value());
    }
}

TEST(UnicodeCommand, TableShowsTheCharacterOfEachByte) {
    CliRun t = Shell(Cli() + " table CP437 UTF-8");
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("0_: U+0000 U+0001"), std::string::npos);  // controls, not symbols
    EXPECT_NE(t.out.find("8_: U+00C7 U+00FC"), std::string::npos);
    EXPECT_NE(Shell(Cli() + " table CP1252 UTF-16LE").out.find("U+FFFD"), std::string::npos);
    EXPECT_EQ(Shell(Cli() + " table --binary CP437 UTF-8").status, 2);
}

}  // namespace
