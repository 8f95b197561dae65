// The command as a user runs it: shell command lines in a fresh folder with real files,
// standard input and output, and the exit status and messages they give.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_drive.h"

namespace e2e {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A folder for one test; `txfile` in a command line is the built tool.
class Session : public ::testing::Test {
  protected:
    // Runs `line` with bash in the folder, with no txfile settings from the test's own
    // environment; standard input is `input`.
    Result sh(const std::string &line, const std::string &input = "") {
        fs::path in = logs_.path() / "in", out = logs_.path() / "out", err = logs_.path() / "err";
        std::ofstream(in, std::ios::binary) << input;
        std::string script =
            "unset $(env | sed -n 's/^\\(TXFILE_[A-Z_]*\\)=.*/\\1/p'); "
            "txfile() { " +
            Quote(TXFILE_CLI) + " \"$@\"; }; cd " + Quote(dir_.path().string()) + " && " + line;
        std::string command = "bash -c " + Quote(script) + " <" + Quote(in.string()) + " >" +
                              Quote(out.string()) + " 2>" + Quote(err.string());
        int rc = std::system(command.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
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
    txftest::TempDir dir_, logs_;
};

}  // namespace e2e
