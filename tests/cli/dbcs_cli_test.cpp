// txfile dbcs to-host / to-pc: results, failures and usage errors.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/shell.h"

namespace {

using CliRun = txftest::ShellResult;

// Runs the built txfile with a shell-quoted argument string.
CliRun Txfile(const std::string &args) {
    // The path is quoted so that blanks in it survive, while `args` is left bare for the shell to
    // split into words.
    return txftest::RunBash(std::string("'") + TXFILE_CLI + "' " + args);
}

TEST(DbcsCli, Converts) {
    // A character set may be given by name or number, and a code as 8140, 0x8140 or 8140h. A code
    // with no counterpart gives status 1 but does not stop the others: 4142 fails and 889F after
    // it still prints 3021. A malformed code, such as 88G1 or the five digits of 12345, is a usage
    // error and prints nothing.
    struct Case {
        const char *args;
        int status;
        const char *out;
    } cases[] = {
        {"dbcs to-host ISO-2022-JP 889F", 0, "3021\n"},
        {"dbcs to-host EUC-JP 889F 0x8140 8140h", 0, "B0A1\nA1A1\nA1A1\n"},
        {"dbcs to-pc 53 3021", 0, "889F\n"},
        {"dbcs to-host 60 A440", 0, "A1A2\n"},
        {"dbcs to-pc 60 A1CD", 0, "A441\n"},
        {"dbcs to-host 52 4142 889F", 1, "3021\n"},  // the first has no host character
        {"dbcs to-pc SHIFT_JIS B1A1", 1, ""},
        {"dbcs to-host NO-SUCH-SET 889F", 2, ""},
        {"dbcs to-host 53 88G1", 2, ""},
        {"dbcs to-host 53 12345", 2, ""},
        {"dbcs to-host 53", 2, ""},
        {"dbcs frobnicate 53 889F", 2, ""},
    };
    for (const Case &c : cases) {
        CliRun r = Txfile(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// Japanese text with half-width katakana, as Shift-JIS, in a fresh directory.
class DbcsTransfer : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a command reads them.
        std::ofstream(dir_.path() / "sj.txt", std::ios::binary)
            << "Hello \x93\xfa\x96\x7b\x8c\xea\n\x83\x65\x83\x4c\x83\x58\x83\x67 end\n";
        std::ofstream(dir_.path() / "kana.txt", std::ios::binary) << "\xb6\xde\xb1\n";
    }
    // A shell pipeline run in the directory; standard output and the exit status.
    CliRun Shell(const std::string &pipeline) {
        // If cd fails, the && keeps the pipeline from running in some other directory.
        return txftest::RunBash("cd '" + dir_.path().string() + "' && " + pipeline);
    }
    std::string tx_ = std::string("'") + TXFILE_CLI + "'";
    txftest::TempDir dir_;
};

// The same text as sj.txt in UTF-8: each two-byte character there takes three bytes here.
const char kText[] =
    "Hello \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"
    "\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88 end\n";

TEST_F(DbcsTransfer, SendToIso2022JpDecodesWithIconv) {
    // iconv does the decoding, so a mistake made alike in both directions of txfile can't cancel
    // itself out.
    CliRun r = Shell(
        tx_ + " send --from=SHIFT_JIS --to=ISO-2022-JP sj.txt | iconv -f ISO-2022-JP -t UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kText);
    r = Shell(tx_ + " send --from=51 --to=57 sj.txt | iconv -f EUC-JP -t UTF-8");
    EXPECT_EQ(r.out, kText);
}

TEST_F(DbcsTransfer, ReceiveAndXlatDetectTheHostCode) {
    // The xlat command names JIS78 in both rounds although the host file changes its code, and the
    // same Shift-JIS must come out each time.
    for (const char *code : {"EUC-JP", "ISO-2022-JP"}) {
        std::string make = std::string("iconv -f SHIFT_JIS -t ") + code + " sj.txt > host.txt && ";
        CliRun r =
            Shell(make + tx_ +
                  " receive --detect --to=SHIFT_JIS -i host.txt got.txt && cmp got.txt sj.txt");
        EXPECT_EQ(r.status, 0) << code;
        r = Shell(make + tx_ +
                  " xlat --detect --from=JIS78 --to=SHIFT_JIS < host.txt | cmp - sj.txt");
        EXPECT_EQ(r.status, 0) << code;
    }
}

TEST_F(DbcsTransfer, KatakanaWidths) {
    // B6h DEh is half-width ka with its voiced mark: full-width ga (2 52Ch) going out.
    CliRun r =
        Shell(tx_ + " send --from=SHIFT_JIS --to=ISO-2022-JP --kana=full kana.txt | od -An -tx1");
    // ESC $ B switches to two-byte codes, 25 2c is ga, 25 22 is a, and ESC ( J switches back
    // before the line feed. Three half-width bytes have become two characters.
    EXPECT_EQ(r.out, " 1b 24 42 25 2c 25 22 1b 28 4a 0a\n");
    // The way back splits ga into b6 de again. Each percent sign is doubled because printf would
    // read a single one as a format.
    r = Shell("printf '\\033$B%%,%%\"\\033(B\\n' | " + tx_ +
              " xlat --from=ISO-2022-JP --to=SHIFT_JIS --kana=half | od -An -tx1");
    EXPECT_EQ(r.out, " b6 de b1 0a\n");
    // Input from /dev/null keeps these commands from waiting on the terminal if they get as far as
    // reading.
    EXPECT_EQ(Shell(tx_ + " xlat --from=51 --to=53 --kana=wide </dev/null").status, 2);
    EXPECT_EQ(Shell(tx_ + " xlat --detect </dev/null").status, 2);
}

}  // namespace
