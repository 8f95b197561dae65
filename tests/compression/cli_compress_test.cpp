// txfile send --compress and txfile receive --compress: a file sent compressed and
// received with the same method comes back byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

using txftest::ReadWholeFile;

// The stream is flushed and closed when the function returns, so a command started next finds the
// whole file.
void WriteFile(const fs::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Runs txfile in `cwd`; standard input comes from `pieces`, written one at a time into a
// pipe with a pause between them, so the command reads them as separate blocks.
int RunCli(const std::vector<std::string> &args, const fs::path &cwd,
           const std::vector<std::string> &pieces = {}) {
    int pipeFds[2];
    // No exit status is negative, so a failed pipe can't pass for a result of the command.
    if (pipe(pipeFds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(TXFILE_CLI));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        if (chdir(cwd.c_str()) != 0 || null < 0) _exit(127);
        dup2(pipeFds[0], 0);
        dup2(null, 2);
        // The child must drop its own copy of the writing end. While it held one, its standard
        // input would never come to an end.
        close(pipeFds[1]);
        unsetenv("TXFILE_DRIVE");
        unsetenv("TXFILE_DRIVE_C");
        execv(TXFILE_CLI, argv.data());
        _exit(127);
    }
    close(pipeFds[0]);
    for (const std::string &p : pieces) {
        if (write(pipeFds[1], p.data(), p.size()) != static_cast<ssize_t>(p.size())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Closing the last writing end is what tells the child that its input is over, so it must come
    // before waitpid; otherwise each side would wait for the other. With no pieces, the child
    // finds its input empty at once.
    close(pipeFds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by any signal gives 128, which differs from the 0 and 2 the tests ask for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class CompressCli : public ::testing::Test {
  protected:
    txftest::TempDir dir;
    fs::path at(const char *name) const { return dir.path() / name; }
};

TEST_F(CompressCli, EveryMethodComesBackByteForByte) {
    // The fixed seed gives the same data in each run, so a failure can be repeated.
    std::mt19937 rng(4);
    std::string text, binary(150000, '\0');
    // Each line begins with 0 to 29 blanks, which gives the methods runs of varied length to work
    // on.
    for (int i = 0; i < 3000; ++i)
        text += std::string(rng() % 30, ' ') + "line ~~ " + std::to_string(i) + "\r\n";
    // About one byte in three is set to zero and the others are random, so short runs of zeros
    // stand among data that hardly repeats.
    for (char &c : binary) c = static_cast<char>(rng() % 3 ? rng() : 0);
    WriteFile(at("text.txt"), text);
    WriteFile(at("data.bin"), binary);
    for (const char *method : {"spaces", "repeats", "text", "raw", "1", "2", "4", "8"}) {
        for (const char *file : {"text.txt", "data.bin"}) {
            std::string opt = std::string("--compress=") + method;
            ASSERT_EQ(RunCli({"send", opt, file, "-o", "stream"}, dir.path()), 0) << method;
            ASSERT_EQ(RunCli({"receive", opt, "-i", "stream", "back"}, dir.path()), 0) << method;
            EXPECT_EQ(ReadWholeFile(at("back")), ReadWholeFile(at(file))) << method << " " << file;
            // The next round must create the file anew; a leftover could otherwise be compared in
            // place of its own result.
            fs::remove(at("back"));
        }
    }
}

// Records travel through a pipe in pieces that may split a length word.
TEST_F(CompressCli, RecordsSurviveAnyCutOfTheStream) {
    // With their line feeds these two lines are 32767 and 32765 bytes long, at and just below the
    // largest signed 16-bit number.
    std::string lines = std::string(32766, 'a') + "\n" + std::string(32764, 'b') + "\n";
    // Lengths run from 0 to 499 and begin with an empty line. As 37 and 500 share no factor, the
    // 400 lengths are all different: 0, 37, 74 and so on, wrapping from 481 to 18.
    for (int i = 0; i < 400; ++i) lines += std::string(i * 37 % 500, 'c' + i % 20) + "\n";
    WriteFile(at("lines.txt"), lines);
    ASSERT_EQ(
        RunCli({"send", "--compress=records", "--text-flags=0008", "lines.txt", "-o", "stream"},
               dir.path()),
        0);
    std::string stream = ReadWholeFile(at("stream"));
    // The stream must be longer than the text, so a plain copy without length words would fail
    // here.
    ASSERT_GT(stream.size(), lines.size());
    // Pieces of odd sizes from a pipe; the file itself is also cut by the 64 KB calls.
    std::vector<std::string> pieces;
    std::mt19937 rng(6);
    // Sizes are odd, from 1 to 3999, except perhaps the last. Each odd piece moves the next cut
    // from an even to an odd offset or back, so cuts can fall between the two bytes of a word.
    for (size_t pos = 0; pos < stream.size();) {
        size_t n = std::min<size_t>(stream.size() - pos, 1 + 2 * (rng() % 2000));
        pieces.push_back(stream.substr(pos, n));
        pos += n;
    }
    ASSERT_EQ(
        RunCli({"receive", "--compress=records", "--text-flags=0040", "back"}, dir.path(), pieces),
        0);
    EXPECT_EQ(ReadWholeFile(at("back")), lines);
    // The same stream is now read from the file, in blocks not set by the pieces. A new name keeps
    // the first result from standing in for this one.
    ASSERT_EQ(
        RunCli({"receive", "--compress=records", "--text-flags=0040", "-i", "stream", "back2"},
               dir.path()),
        0);
    EXPECT_EQ(ReadWholeFile(at("back2")), lines);
}

// The value 3 lies between the accepted 2 and 4, so being a number in range is not enough.
TEST_F(CompressCli, BadMethodIsAUsageError) {
    WriteFile(at("a.txt"), "a");
    EXPECT_EQ(RunCli({"send", "--compress=3", "a.txt"}, dir.path()), 2);
    EXPECT_EQ(RunCli({"receive", "--compress=zip", "b.txt"}, dir.path()), 2);
}

TEST_F(CompressCli, RecordStreamEndingInsideALengthWordFails) {
    // The length 5 is given because the literal holds zero bytes; without it the string would end
    // after its first byte.
    EXPECT_NE(RunCli({"receive", "--compress=records", "back"}, dir.path(),
                     {std::string("\x01\x00x\x00\x05", 5)}),
              0);
    // A failed receive must leave no partial file under the target name.
    EXPECT_FALSE(fs::exists(at("back")));
}

}  // namespace
