// The table and xlat commands, and the character-set options of send and receive,
// against iconv.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/shell.h"
#include "xlat_support.h"

namespace {

using CliRun = txftest::ShellResult;

// Runs txfile with `args` through the shell with `input` on standard input.
CliRun Shell(const std::string &args, const std::string &input) {
    return txftest::RunBash(std::string(TXFILE_CLI) + " " + args, input);
}

std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Each byte of CP1252 that iconv takes to CP437, or -1 where it refuses.
std::vector<int> IconvBytes1252To437() {
    std::vector<int> want(256, -1);
    for (int b = 0; b < 256; ++b) {
        auto got = xlattest::Iconv("CP1252", "CP437", std::string(1, static_cast<char>(b)));
        if (got && got->size() == 1) want[b] = static_cast<uint8_t>((*got)[0]);
    }
    return want;
}

// Where the library's tables differ from iconv's on purpose: the PC code pages hold a
// space at FFh (not the no-break space), so the no-break space falls back to 20h.
int IntendedDifference(int b) { return b == 0xA0 ? 0x20 : -1; }

void ExpectLikeIconv(const std::string &out, const std::vector<int> &want) {
    ASSERT_EQ(out.size(), 256u);
    int compared = 0;
    for (int b = 0; b < 256; ++b) {
        if (want[b] < 0) continue;  // a character CP437 lacks
        int expect = IntendedDifference(b) >= 0 ? IntendedDifference(b) : want[b];
        EXPECT_EQ(static_cast<uint8_t>(out[b]), expect) << "byte " << std::hex << b;
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

TEST(XlatCommand, XlatGivesWhatIconvGives) {
    CliRun r = Shell("xlat --from=CP1252 --to=CP437", AllBytes());
    ASSERT_EQ(r.status, 0);
    ExpectLikeIconv(r.out, IconvBytes1252To437());
    // Numbers and other spellings name the same sets.
    CliRun same = Shell("xlat --from=26 --to=ibm437", AllBytes());
    EXPECT_EQ(same.out, r.out);
}

TEST(XlatCommand, SendGivesWhatIconvGives) {
    txftest::TempDir dir;
    std::string file = (dir.path() / "all.bin").string();
    std::ofstream(file, std::ios::binary) << AllBytes();
    CliRun r =
        Shell("send --no-progress --from=CP1252 --to=CP437 --xlat-flags=0x10 '" + file + "'", "");
    ASSERT_EQ(r.status, 0);
    ExpectLikeIconv(r.out, IconvBytes1252To437());
}

TEST(XlatCommand, ReceiveTranslatesIntoTheFile) {
    txftest::TempDir dir;
    std::string file = (dir.path() / "got.txt").string();
    CliRun r =
        Shell("receive --no-progress --from=CP437 --to=CP1252 '" + file + "'", "caf\x82 \x8E");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(txftest::ReadWholeFile(file), "caf\xE9 \xC4");
}

TEST(XlatCommand, NationalAndDeadKeys) {
    EXPECT_EQ(Shell("xlat --from=CP1252 --to=ISO-8859-1 --national=german", "\xC4rger \xDF").out,
              "[rger ~");
    // HP Roman-8 French: dead keys both ways, a 0 byte kept between them.
    std::string text("\xEA\xEAt\0\xEB", 5);
    CliRun hp = Shell("xlat --from=CP1252 --to=HP-ROMAN8 --national=french", text);
    EXPECT_EQ(hp.out, std::string("^e^et\0~e", 8));
    EXPECT_EQ(Shell("xlat --from=HP-ROMAN8 --to=CP1252 --national=5", hp.out).out, text);
}

TEST(XlatCommand, DoubleByteLinesAgainstIconv) {
    const std::string utf8 =
        "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 ABC\n\u30ab\u30bf\u30ab\u30ca "
        "\u6f22\u5b57\n";
    auto sjis = xlattest::Iconv("UTF-8", "SHIFT_JIS", utf8);
    ASSERT_TRUE(sjis);
    CliRun jis = Shell("xlat --from=SHIFT_JIS --to=ISO-2022-JP", *sjis);
    ASSERT_EQ(jis.status, 0);
    EXPECT_EQ(xlattest::Iconv("ISO-2022-JP", "UTF-8", jis.out), utf8);
    EXPECT_EQ(Shell("xlat --from=ISO-2022-JP --to=SHIFT_JIS", jis.out).out, *sjis);
    CliRun euc = Shell("xlat --from=SHIFT_JIS --to=EUC-JP", *sjis);
    EXPECT_EQ(euc.out, xlattest::Iconv("SHIFT_JIS", "EUC-JP", *sjis));
}

TEST(XlatCommand, LongInputGoesInPieces) {
    std::string line;
    for (int i = 0; i < 2000; ++i) line += "caf\xE9 ";
    std::string text = line + "\n" + line;
    CliRun r = Shell("xlat --from=CP1252 --to=HP-ROMAN8 --national=french", text);
    ASSERT_EQ(r.status, 0);
    std::string want;
    for (char c : text) want += c == '\xE9' ? '{' : c;
    EXPECT_TRUE(r.out == want);  // French shows e acute at "{"
}

// One state for the whole input: a line far longer than any buffer, double-byte
// characters and shift states come out as iconv gives them, and the same as send.
TEST(XlatCommand, LongDoubleByteLinesKeepTheirState) {
    std::string sjis = "a";
    for (int i = 0; i < 3500; ++i) sjis += "\x88\x9F";
    sjis += "\r\n" + sjis;
    for (const char *to : {"EUC-JP", "ISO-2022-JP"}) {
        SCOPED_TRACE(to);
        CliRun r = Shell(std::string("xlat --from=SHIFT_JIS --to=") + to, sjis);
        ASSERT_EQ(r.status, 0) << r.err;
        // The text iconv reads back is the same (the library returns to JIS Roman,
        // ESC ( J, where iconv returns to ASCII).
        EXPECT_TRUE(xlattest::Iconv(to, "UTF-8", r.out) ==
                    xlattest::Iconv("SHIFT_JIS", "UTF-8", sjis));
        CliRun back = Shell(std::string("xlat --from=") + to + " --to=SHIFT_JIS", r.out);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(back.out == sjis);
    }
}

// One side given: the other is the machine's ANSI set.
TEST(XlatCommand, OneSideTakesTheAnsiSet) {
    const std::string text = "caf\xE9 \x80\n";
    EXPECT_EQ(Shell("xlat --to=CP437", text).out, Shell("xlat --from=CP1252 --to=CP437", text).out);
    EXPECT_EQ(Shell("xlat --from=CP437", "caf\x82\n").out, "caf\xE9\n");
    CliRun czech = txftest::RunBash(
        "TXFILE_ANSI_CP=1250 " + std::string(TXFILE_CLI) + " xlat --to=ISO-8859-2", "\x8A");
    EXPECT_EQ(czech.out, "\xA9");  // S caron
}

TEST(XlatCommand, TablePrintsTheGrid) {
    CliRun r = Shell("table CP1252 CP437", "");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("E_: 85 A0 83 61 84 86 91 87 8A 82"), std::string::npos) << r.out;
    CliRun bin = Shell("table --binary --default=3F --build-flags=0 ISO-8859-1 CP437", "");
    ASSERT_EQ(bin.out.size(), 256u);
    EXPECT_EQ(static_cast<uint8_t>(bin.out[0xE9]), 0x82);
    EXPECT_EQ(static_cast<uint8_t>(bin.out[0xA4]), 0x3F);
}

TEST(XlatCommand, UsageErrors) {
    EXPECT_EQ(Shell("xlat --from=NOSUCHSET --to=CP437", "x").status, 2);
    EXPECT_EQ(Shell("xlat", "x").status, 2);
    EXPECT_EQ(Shell("xlat --national=german", "x").status, 2);
    EXPECT_EQ(Shell("xlat --from=CP1252 --to=CP437 --xlat-flags=zz", "x").status, 2);
    EXPECT_EQ(Shell("xlat --from=CP1252 --to=CP437 --national=klingon", "x").status, 2);
    EXPECT_EQ(Shell("xlat --from=CP1252 --to=CP437 --national=german", "x").status, 2);
    EXPECT_EQ(Shell("table CP1252", "").status, 2);
    // No byte table comes out of a Unicode set (into one, the table shows characters).
    EXPECT_EQ(Shell("table UNICODE CP1252", "").status, 1);
}

}  // namespace
