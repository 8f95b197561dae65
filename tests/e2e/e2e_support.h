// The command as a user runs it: shell command lines in a fresh folder with real files,
// standard input and output, and the exit status and messages they give.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/shell.h"
#include "support/temp_drive.h"

namespace e2e {

namespace fs = std::filesystem;

using Result = txftest::ShellResult;

inline std::string ReadFile(const fs::path &p) { return txftest::ReadWholeFile(p); }
inline std::string Quote(const std::string &s) { return txftest::ShellQuote(s); }

// A folder for one test; `txfile` in a command line is the built tool.
class Session : public ::testing::Test {
  protected:
    // Runs `line` with bash in the folder, with no txfile settings from the test's own
    // environment; standard input is `input`.
    Result sh(const std::string &line, const std::string &input = "") {
        return txftest::RunBash(txftest::WithoutTxfileSettings() + "txfile() { " +
                                    Quote(TXFILE_CLI) + " \"$@\"; }; cd " +
                                    Quote(dir_.path().string()) + " && " + line,
                                input);
    }
    // Like sh, and the line must succeed with nothing on standard error.
    std::string ok(const std::string &line, const std::string &input = "") {
        Result r = sh(line, input);
        EXPECT_EQ(0, r.status) << line << "\n" << r.err;
        EXPECT_EQ("", r.err) << line;
        return r.out;
    }
    void put(const std::string &rel, const std::string &bytes) const {
        fs::create_directories((dir_.path() / rel).parent_path());
        std::ofstream(dir_.path() / rel, std::ios::binary) << bytes;
    }
    std::string get(const std::string &rel) const { return ReadFile(dir_.path() / rel); }
    bool has(const std::string &rel) const { return fs::exists(dir_.path() / rel); }
    const fs::path &dir() const { return dir_.path(); }

  private:
    txftest::TempDir dir_;
};

}  // namespace e2e
