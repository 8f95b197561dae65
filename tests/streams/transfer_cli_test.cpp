// End to end: txfile send and receive on real files, as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "support/shell.h"

namespace txftest {
namespace {

namespace fs = std::filesystem;

// Each test builds its input files in a private folder, runs the real program there through Sh,
// and then compares exit status, error text and the resulting bytes. Err() shows only the latest
// command, because every Sh call overwrites err.txt, so check it before running the next one.
class TransferCliTest : public ::testing::Test {
  protected:
    // Runs a shell command line in the test's folder; gives the exit status.
    int Sh(const std::string &line) {
        // The error file is given by its full path because a line may itself change folder, as "cd
        // in && ..." does. The redirection is appended at the end, so in a pipeline it catches the
        // last command's errors only, and the exit status is the last command's too.
        std::string cmd = "cd '" + dir_.path().string() + "' && " + line + " 2>" +
                          (dir_.path() / "err.txt").string();
        int rc = std::system(cmd.c_str());
        // A shell ended by a signal has no exit status. It gives -1, which matches none of the
        // statuses the tests expect.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Cli() const { return std::string("'") + TXFILE_CLI + "'"; }
    std::string Read(const std::string &rel) const { return ReadWholeFile(dir_.path() / rel); }
    void Write(const std::string &rel, const std::string &bytes) const {
        fs::create_directories((dir_.path() / rel).parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command reads it. Binary mode keeps CR, LF and Ctrl-Z as given.
        std::ofstream(dir_.path() / rel, std::ios::binary) << bytes;
    }
    std::string Err() const { return Read("err.txt"); }
    // Only what the test made: no private folder of a transfer is left behind.
    std::vector<std::string> Entries(const std::string &rel = ".") const {
        std::vector<std::string> names;
        // err.txt comes from Sh, not from the transfer, so it is left out. Anything else
        // unexpected makes the comparison fail.
        for (const auto &e : fs::directory_iterator(dir_.path() / rel))
            if (e.path().filename() != "err.txt") names.push_back(e.path().filename().string());
        // Directory order is unspecified. Sorting goes by byte value, so expected lists put
        // capitals before small letters.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives the same text for the same seed: 2500 lines of 0 to 69 characters, so empty lines
    // occur as well. The characters are tabs or printable ASCII from 0x20 to 0x7E, so CR and
    // Ctrl-Z never appear and LF only ends a line.
    static std::string Lines(unsigned seed) {
        std::mt19937 rng(seed);
        std::string s;
        for (int line = 0; line < 2500; ++line) {
            int len = static_cast<int>(rng() % 70);
            for (int i = 0; i < len; ++i)
                s.push_back(static_cast<char>(rng() % 8 ? ' ' + rng() % 95 : '\t'));
            s.push_back('\n');
        }
        return s;
    }
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder, and the destructor removes it.
    TempDir dir_;
};

// LF lines in, CR LF lines on disk, and back to LF byte for byte.
TEST_F(TransferCliTest, TextFlagsRoundTripLfAndCrLf) {
    const std::string lf = Lines(1);
    Write("lf.txt", lf);
    ASSERT_EQ(0, Sh(Cli() + " receive --text-flags=0x4000 -i lf.txt crlf.txt")) << Err();
    const std::string crlf = Read("crlf.txt");
    std::string want;
    for (char c : lf) {
        // Builds the expected text independently of the program: "a\n" becomes "a\r\n".
        if (c == '\n') want.push_back('\r');
        want.push_back(c);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(want == crlf);
    // A second opinion from unix2dos, used only where it is installed. The comparison above holds
    // without it.
    if (std::system("command -v unix2dos >/dev/null 2>&1") == 0) {
        Write("ref.txt", lf);
        ASSERT_EQ(0, Sh("unix2dos -q ref.txt"));
        EXPECT_TRUE(Read("ref.txt") == crlf);
    }
    ASSERT_EQ(0, Sh(Cli() + " send --text-flags=0x8000 crlf.txt > back.txt")) << Err();
    EXPECT_TRUE(lf == Read("back.txt"));
    // The digits are read as hexadecimal even without 0x, so this must match the run above.
    // Decimal 8000 would be 0x1F40, a different set of bits. This run also writes through -o
    // instead of standard output.
    ASSERT_EQ(0, Sh(Cli() + " send --text-flags=8000 crlf.txt -o back2.txt")) << Err();
    EXPECT_TRUE(lf == Read("back2.txt"));

    // The presets say the same for DOS text.
    ASSERT_EQ(0, Sh("cat lf.txt | " + Cli() + " receive --text=dos dos.txt")) << Err();
    EXPECT_TRUE(crlf == Read("dos.txt"));
    ASSERT_EQ(0, Sh(Cli() + " send --text=dos dos.txt -o unix.txt")) << Err();
    EXPECT_TRUE(lf == Read("unix.txt"));
    // Receiving CR LF input with the unix preset must drop each CR, not just leave LF input alone.
    ASSERT_EQ(0, Sh(Cli() + " receive --text=unix -i dos.txt unix2.txt")) << Err();
    EXPECT_TRUE(lf == Read("unix2.txt"));
}

// Random bytes cover NUL, CR, LF and Ctrl-Z, which a text conversion could alter. The data passes
// through a pipe, so neither side can rely on a named file there.
TEST_F(TransferCliTest, PlainTransferKeepsEveryByte) {
    std::string data(300000, '\0');
    std::mt19937 rng(5);
    for (char &c : data) c = static_cast<char>(rng());
    Write("data.bin", data);
    ASSERT_EQ(0, Sh(Cli() + " send data.bin | " + Cli() + " receive copy.bin")) << Err();
    EXPECT_TRUE(data == Read("copy.bin"));
    EXPECT_EQ((std::vector<std::string>{"copy.bin", "data.bin"}), Entries());
}

// Host paths behave as on Linux: relative or absolute, any name, and the file lands
// under exactly the name typed.
TEST_F(TransferCliTest, HostPathsLandWhereTheyAreNamed) {
    Write("in/notes.txt", "plain\n");
    Write("in/A Rather Long Name.text", "long\n");
    // The output folder has to exist beforehand: a transfer into a missing one fails, as a later
    // test checks.
    fs::create_directory(dir_.path() / "out");
    const std::string abs = (dir_.path() / "in" / "notes.txt").string();
    EXPECT_EQ(0, Sh(Cli() + " send '" + abs + "' -o out/one.txt")) << Err();
    EXPECT_EQ(0,
              Sh("cd in && " + Cli() + " send 'A Rather Long Name.text' -o ../out/Two.Parts.txt"))
        << Err();
    EXPECT_EQ(0, Sh(Cli() + " receive -i in/notes.txt out/lower-case-name.txt")) << Err();
    EXPECT_EQ("plain\n", Read("out/one.txt"));
    EXPECT_EQ("long\n", Read("out/Two.Parts.txt"));
    EXPECT_EQ("plain\n", Read("out/lower-case-name.txt"));
    EXPECT_EQ((std::vector<std::string>{"A Rather Long Name.text", "notes.txt"}), Entries("in"));
    // 'T' (0x54) sorts before 'l' (0x6C) and 'o' (0x6F).
    EXPECT_EQ((std::vector<std::string>{"Two.Parts.txt", "lower-case-name.txt", "one.txt"}),
              Entries("out"));
}

// The steps build on one another: the refused transfer must leave "old\n" in place for the append
// to extend.
TEST_F(TransferCliTest, NoClobberAndAppend) {
    Write("keep.txt", "old\n");
    Write("more.txt", "new\n");
    EXPECT_EQ(1, Sh(Cli() + " receive --no-clobber -i more.txt keep.txt"));
    EXPECT_NE(std::string::npos, Err().find("already exists"));
    EXPECT_EQ("old\n", Read("keep.txt"));
    EXPECT_EQ(0, Sh(Cli() + " receive --append -i more.txt keep.txt")) << Err();
    EXPECT_EQ("old\nnew\n", Read("keep.txt"));
    // With a Ctrl-Z at close, appending takes the last one back: one mark at the end.
    EXPECT_EQ(0, Sh(Cli() + " receive --text-flags=0x0200 -i more.txt dos.txt")) << Err();
    // The file holds "new\n\x1a" at this point. Appending without removing that mark would leave
    // it in the middle of the text.
    EXPECT_EQ(0, Sh(Cli() + " receive --append --text-flags=0x0200 -i more.txt dos.txt")) << Err();
    EXPECT_EQ("new\nnew\n\x1a", Read("dos.txt"));
    // Appending to a file that does not exist creates it.
    EXPECT_EQ(0, Sh(Cli() + " receive --append -i more.txt fresh.txt")) << Err();
    EXPECT_EQ("new\n", Read("fresh.txt"));
}

// The drive option is accepted both before and after the subcommand. The doubled backslash is C++
// escaping; the single quotes then keep the shell from consuming the one that remains.
TEST_F(TransferCliTest, DosNamesOnAMountedDrive) {
    Write("host/REPORT.TXT", "a\r\nb\r\n");
    EXPECT_EQ(0, Sh(Cli() + " send --drive Q=host --text=dos 'Q:\\REPORT.TXT' -o out.txt"))
        << Err();
    EXPECT_EQ("a\nb\n", Read("out.txt"));
    EXPECT_EQ(0, Sh(Cli() + " --drive Q=host receive -i out.txt 'Q:\\COPY.TXT'")) << Err();
    EXPECT_EQ("a\nb\n", Read("host/COPY.TXT"));
    EXPECT_EQ(1, Sh(Cli() + " --drive Q=host receive --no-clobber -i out.txt 'Q:\\COPY.TXT'"));
    EXPECT_NE(std::string::npos, Err().find("already exists (--no-clobber)"));
}

// Status 1 means the transfer failed, and 2 means an option value was rejected.
TEST_F(TransferCliTest, FailuresAreReportedAndLeaveNoPartialFile) {
    EXPECT_EQ(1, Sh(Cli() + " send missing.txt"));
    EXPECT_NE(std::string::npos, Err().find("missing.txt"));
    Write("in.txt", std::string(10000, 'x'));
    EXPECT_EQ(1, Sh(Cli() + " receive -i in.txt nodir/out.txt"));
    // Source and target are the same file. It must be refused before the output is opened for
    // writing, or the input would be emptied; the next check proves the bytes survived.
    EXPECT_EQ(1, Sh(Cli() + " send in.txt -o in.txt"));
    EXPECT_EQ(std::string(10000, 'x'), Read("in.txt"));
    // A full disk: the library's message, and no file passed off as complete.
    fs::create_directory(dir_.path() / "small");
    // The setting before the command applies to that command alone. The 10000 bytes exceed the
    // quota of 5000, so the transfer fails partway and the folder must end up empty.
    EXPECT_EQ(
        1, Sh("TXFILE_QUOTA_Q=5000 " + Cli() + " --drive Q=small receive -i in.txt 'Q:OUT.TXT'"));
    EXPECT_NE(std::string::npos, Err().find("Out of disk space"));
    EXPECT_NE(std::string::npos, Err().find("'Q:OUT.TXT' was not created"));
    EXPECT_TRUE(fs::is_empty(dir_.path() / "small"));
    EXPECT_EQ(1, Sh(Cli() + " receive -i in.txt nodir/out.txt"));
    EXPECT_NE(std::string::npos, Err().find("'nodir/out.txt': no such folder"));
    EXPECT_EQ(2, Sh(Cli() + " receive --text=mac -i in.txt x.txt"));
    EXPECT_EQ(2, Sh(Cli() + " send --text-flags=zz in.txt"));
    // Covers all the failures above at once: no target such as x.txt may remain.
    EXPECT_EQ((std::vector<std::string>{"in.txt", "small"}), Entries());
}

// Standard error goes to a file here, so the bar appears only when --progress asks for it.
TEST_F(TransferCliTest, ProgressBarOnRequest) {
    Write("in.bin", std::string(200000, 'p'));
    EXPECT_EQ(0, Sh(Cli() + " send --progress in.bin -o out.bin")) << Err();
    EXPECT_NE(std::string::npos, Err().find("100%"));
    EXPECT_EQ(0, Sh(Cli() + " receive --progress -i in.bin out2.bin")) << Err();
    EXPECT_NE(std::string::npos, Err().find("100%"));
    EXPECT_EQ(0, Sh(Cli() + " send in.bin -o out3.bin"));
    EXPECT_EQ("", Err());  // not a terminal: no bar
}

}  // namespace
}  // namespace txftest
