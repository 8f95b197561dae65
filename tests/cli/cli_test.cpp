// End-to-end tests of the txfile command: exit statuses, outputs and messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

using Result = txftest::ShellResult;
using txftest::ReadWholeFile;

// Runs the built txfile with `args` in the directory `cwd`.
Result RunCli(const std::vector<std::string> &args, const fs::path &cwd) {
    // The outputs go to files in a directory of their own. Unlike pipes they can't fill up and
    // block the child while the parent waits, and the listing of `cwd` stays as the test made it.
    txftest::TempDir outputs;
    fs::path outFile = outputs.path() / "out", errFile = outputs.path() / "err";
    pid_t pid = fork();
    if (pid == 0) {
        // execv wants an array of mutable pointers ended by a null pointer. The pointers refer to
        // the strings in `args`, which stay alive until the new program replaces this process
        // image.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(TXFILE_CLI));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // Both files are opened before chdir, so their paths still resolve from the directory of
        // the test process.
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stream buffers inherited from the test process, which
        // would otherwise run or be written twice. Status 127 can't be mistaken for the 0, 1 and 2
        // that the tests expect.
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        // Drives and code pages set in the caller's environment would change the expected results,
        // for example the "C:\" that pwd prints for `cwd`.
        for (const char *v : {"TXFILE_DRIVE", "TXFILE_DRIVE_C", "TXFILE_DRIVE_D", "TXFILE_ANSI_CP",
                              "TXFILE_OEM_CP"})
            unsetenv(v);
        execv(TXFILE_CLI, argv.data());
        // Reached only when execv fails, since on success it does not return.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The files are read after waitpid, when the child has finished writing. Death by a signal is
    // shown the way a shell shows it: signal 6 gives 134, which no case expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            ReadWholeFile(outFile), ReadWholeFile(errFile)};
}

// A working directory (drive C: by default) with a folder SUB, and a second folder for D:.
class Cli : public ::testing::Test {
  protected:
    // SUB serves the --cd cases on C: and, given as a relative path, is also mounted as a drive.
    // OUT lets a test step below the root of D:.
    void SetUp() override {
        fs::create_directory(work_.path() / "SUB");
        fs::create_directory(other_.path() / "OUT");
    }
    Result run(const std::vector<std::string> &args) { return RunCli(args, work_.path()); }
    std::string otherDir() const { return other_.path().string(); }

    txftest::TempDir work_, other_;
};

// The command names listed under a "Commands:" or "Subcommands:" heading.
std::vector<std::string> ListedCommands(const std::string &help) {
    // The search text leaves out the first letters so that it fits both headings, and 9 is its
    // length with the line feed. `help` must contain one of the headings.
    std::vector<std::string> names;
    std::istringstream in(help.substr(help.find("ommands:\n") + 9));
    // A name starts after two blanks and runs to the next blank. In "  pwd  text" that blank is at
    // 5, so 3 characters are taken from position 2. Lines with no such indent are passed over.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  ", 0) == 0) names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

// The cases use three exit statuses: 0 for success, 1 when a name, drive or directory is refused,
// and 2 for wrong usage. The failing cases also require standard output to be empty, so a script
// never takes a message for a result.
TEST_F(Cli, StatusesAndOutputs) {
    // Names are measured in ANSI bytes, not in the UTF-8 bytes of the command line: CAF with five
    // accented letters takes 13 bytes in UTF-8 but 8 in ANSI, and so passes the limit of 8. A name
    // is checked only for its form by "name check", while "name full" also resolves it against the
    // current directory: from C:\SUB, "..\X\.\A.TXT" climbs to the root, enters X, drops the "."
    // and gives C:\X\A.TXT.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // exact standard output ("*" : not looked at)
        std::string err;  // exact standard error ("*" : not looked at; "~x": contains x)
    } cases[] = {
        // Name checks.
        {{"name", "check", "ABCDEFGH.TXT"}, 0, "ABCDEFGH.TXT: valid\n", ""},
        {{"name", "check", "C:\\LONGDIRECTORY\\A.B.C"}, 0, "C:\\LONGDIRECTORY\\A.B.C: valid\n", ""},
        {{"name", "check", "ABCDEFGHI.TXT"},
         1,
         "",
         "txfile: File name longer than 8 characters (error 18)\n"},
        {{"name", "check", "A.TEXT"},
         1,
         "",
         "txfile: File extension longer than 3 characters (error 19)\n"},
        {{"name", "check", "C:\\DIR\\"}, 1, "", "txfile: Invalid file name (error 5)\n"},
        {{"name", "check", ""}, 1, "", "txfile: Invalid file name (error 5)\n"},
        {{"name", "check", "CAF\u00c9\u00c9\u00c9\u00c9\u00c9.TXT"}, 0, "*", ""},  // 8 ANSI bytes
        {{"name", "check"}, 2, "", "~name check"},
        {{"name", "check", "A", "B"}, 2, "", "~too many"},
        {{"name", "check", "--bogus", "A"}, 2, "", "~unknown option '--bogus'"},
        // Full names.
        {{"name", "full", "A.TXT"}, 0, "C:\\A.TXT\n", ""},
        {{"name", "full", "sub\\..\\.\\b.txt"}, 0, "C:\\b.txt\n", ""},
        {{"--cd", "C:\\SUB", "name", "full", "..\\X\\.\\A.TXT"}, 0, "C:\\X\\A.TXT\n", ""},
        {{"--cd", "C:\\SUB", "name", "full", "D.TXT"}, 0, "C:\\SUB\\D.TXT\n", ""},
        {{"name", "full", "--", "-A.TXT"}, 0, "C:\\-A.TXT\n", ""},
        {{"name", "full", "caf\u00e9.txt"}, 0, "C:\\caf\u00e9.txt\n", ""},
        {{"name", "full", "Q:A.TXT"}, 1, "", "txfile: Invalid drive name (error 3)\n"},
        {{"name", "full", "LONGFILENAME.TXT"},
         1,
         "",
         "txfile: File name longer than 8 characters (error 18)\n"},
        {{"name", "full", std::string(130, 'D') + "\\A"},
         1,
         "",
         "txfile: Misc file error (error 9)\n"},
        // The current directory.
        {{"pwd"}, 0, "C:\\\n", ""},
        {{"--cd", "C:\\SUB\\", "pwd"}, 0, "C:\\SUB\\\n", ""},
        {{"--cd", "sub", "pwd"}, 0, "C:\\SUB\\\n", ""},
        {{"--cd", "Q:\\X", "pwd"}, 1, "", "txfile: --cd: 'Q:\\X': Invalid drive name (error 3)\n"},
        {{"--cd", "C:\\NOSUCH", "pwd"}, 1, "", "txfile: --cd: 'C:\\NOSUCH': not found\n"},
        {{"--cd=" + std::string(128, 'X'), "pwd"},
         1,
         "",
         "txfile: --cd: '" + std::string(128, 'X') + "': Invalid file name (error 5)\n"},
        {{"pwd", "extra"}, 2, "", "~too many"},
        // Errors.
        {{"errors", "12"}, 0, "12  Out of disk space\n", ""},
        {{"errors", "0x0B", "4"}, 0, "11  Invalid file handle\n 4  Invalid file handle\n", ""},
        {{"errors", "21"}, 2, "", "~CODE must be 0 to 20"},
        {{"errors", "twelve"}, 2, "", "~CODE must be"},
        // The tool itself.
        {{}, 2, "", "~usage: txfile"},
        {{"bogus"}, 2, "", "txfile: unknown command 'bogus' (see 'txfile --help')\n"},
        {{"--bogus", "pwd"}, 2, "", "~unknown option '--bogus'"},
        {{"--drive"}, 2, "", "~--drive needs a value"},
        {{"--drive", "C=/no/such/directory", "pwd"}, 2, "", "~no such directory"},
        {{"--drive", "1=.", "pwd"}, 2, "", "~--drive wants L=DIR"},
        {{"--drive", "C", "pwd"}, 2, "", "~--drive wants L=DIR"},
        // send and receive take --drive as well, checked the same way.
        {{"send", "--drive", "D=/no/such", "D:A"}, 2, "", "~--drive D: no such directory"},
        {{"receive", "--drive", "1=.", "A.TXT"}, 2, "", "~--drive wants L=DIR"},
        {{"name"}, 2, "", "~Subcommands:"},
        {{"name", "bogus"}, 2, "", "~unknown subcommand 'bogus'"},
    };
    for (const Case &c : cases) {
        // The command line is put together for the trace, so that a failure in this long table
        // names the case it belongs to.
        std::string shown;
        for (const std::string &a : c.args) shown += " " + a;
        SCOPED_TRACE("txfile" + shown);
        Result r = run(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        if (c.out != "*") {
            EXPECT_EQ(c.out, r.out);
        }
        // The mark counts only at position 0 and is cut off before the search: "~too many" looks
        // for "too many" anywhere in the message. An empty `err` is no wildcard; it falls to the
        // exact comparison and demands silence.
        if (c.err.rfind("~", 0) == 0) {
            EXPECT_NE(std::string::npos, r.err.find(c.err.substr(1))) << r.err;
        } else if (c.err != "*") {
            EXPECT_EQ(c.err, r.err);
        }
    }
}

// The option is accepted with its value as the next argument or joined by "=", where a second "="
// belongs to the value: "--drive=d=DIR" mounts DIR as D:, the letter in either case. With --host,
// pwd adds a second line holding the host path. In the last case the current drive is E:, yet D:A
// resolves on D:, from that drive's root.
TEST_F(Cli, DrivesMountedFromTheCommandLine) {
    fs::path sub = work_.path() / "SUB";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--drive", "D=" + otherDir(), "--cd", "D:", "pwd"}, "D:\\\n"},
        {{"--drive=d=" + otherDir(), "--cd", "D:\\OUT", "pwd", "--host"},
         "D:\\OUT\\\n" + (other_.path() / "OUT").string() + "\n"},
        {{"--drive", "C=SUB", "pwd", "--host"}, "C:\\\n" + sub.string() + "\n"},  // relative DIR
        {{"--drive", "D=" + otherDir(), "--drive", "E=SUB", "--cd", "E:", "name", "full", "D:A"},
         "D:\\A\n"},
    };
    for (const Case &c : cases) {
        Result r = run(c.args);
        // No expected message is kept in the table since each of these commands must succeed;
        // standard error is shown only to explain a failure.
        EXPECT_EQ(0, r.status) << c.args.back() << ": " << r.err;
        EXPECT_EQ(c.out, r.out);
    }
}

TEST_F(Cli, ErrorsListsEveryCode) {
    Result r = run({"errors"});
    ASSERT_EQ(0, r.status);
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Codes 0 to 20 make 21 lines, and line n holds code n, which the checks below rely on when
    // they index by code. The assertion stops the test before a short list could be read past its
    // end.
    ASSERT_EQ(21u, lines.size());
    EXPECT_EQ(" 0  No file error has occurred", lines[0]);
    EXPECT_EQ(" 7  Access sharing violation", lines[7]);
    EXPECT_EQ("17  Transfer aborted--record longer than 32767 bytes", lines[17]);
    EXPECT_EQ("20  Trying to remove current directory", lines[20]);
}

TEST_F(Cli, VersionAndHelp) {
    Result version = run({"--version"});
    EXPECT_EQ(0, version.status);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the version itself open.
    EXPECT_EQ(0u, version.out.rfind("txfile ", 0));

    Result help = run({"--help"});
    ASSERT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.rfind("usage: txfile", 0));
    std::vector<std::string> commands = ListedCommands(help.out);
    // These names are fixed so that an empty or misread list fails here. Without them the loop
    // below would have nothing to run and would pass.
    for (const char *expected : {"name", "pwd", "errors"})
        EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), expected))
            << expected;

    // Every command listed, and every subcommand of a group, answers --help with its
    // usage on standard output.
    for (const std::string &command : commands) {
        // The list comes from the program's own help, so a newly added command is covered without
        // a change to this test.
        Result r = run({command, "--help"});
        EXPECT_EQ(0, r.status) << command;
        EXPECT_EQ(0u, r.out.rfind("usage: txfile " + command, 0)) << command << ": " << r.out;
        // A command with no such heading has no subcommands. Leaving here also keeps
        // ListedCommands from being given text without the heading it needs.
        if (r.out.find("Subcommands:\n") == std::string::npos) continue;
        for (const std::string &sub : ListedCommands(r.out)) {
            Result s = run({command, sub, "--help"});
            EXPECT_EQ(0, s.status) << command << " " << sub;
            EXPECT_EQ(0u, s.out.rfind("usage: txfile " + command + " " + sub, 0)) << s.out;
        }
    }
}

}  // namespace
