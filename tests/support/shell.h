// Shell command lines for the tests of the command: run one with bash, with its
// standard output and error kept apart, and read back the files it made.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_drive.h"

namespace txftest {

struct ShellResult {
    int status;  // the exit status, -1 when the shell did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// `s` as one word for the shell.
inline std::string ShellQuote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `script` with bash; standard input is `input`. With `mergeErr` standard error
// goes to `out` as well, in the order written.
inline ShellResult RunBash(const std::string &script, const std::string &input = "",
                           bool mergeErr = false) {
    TempDir logs;
    std::filesystem::path in = logs.path() / "in", out = logs.path() / "out",
                          err = logs.path() / "err";
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "bash -c " + ShellQuote(script) + " <" + ShellQuote(in.string()) + " >" +
                          ShellQuote(out.string()) +
                          (mergeErr ? std::string(" 2>&1") : " 2>" + ShellQuote(err.string()));
    int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadWholeFile(out),
            mergeErr ? std::string() : ReadWholeFile(err)};
}

// The start of a script that clears every TXFILE_ setting the test's own environment
// may carry, so that a command line sees only what it sets itself.
inline std::string WithoutTxfileSettings() {
    return "unset $(env | sed -n 's/^\\(TXFILE_[A-Z_]*\\)=.*/\\1/p'); ";
}

}  // namespace txftest
