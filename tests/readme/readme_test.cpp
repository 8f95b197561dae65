// README.md's examples: every ```console block, in order, in one copy of the bundled
// example folder, as its tour sets up. A "$ " line is a command (run with bash, txfile
// on the PATH); the lines up to the next command are its standard output and error.
// Each command must succeed: an example of a failure shows it with `; echo "exit
// status $?"`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Example {
    int line;  // in README.md
    std::string command;
    std::string output;
};

std::vector<Example> ConsoleExamples(const std::string &readme) {
    std::vector<Example> examples;
    std::istringstream in(readme);
    bool inBlock = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inBlock) {
            inBlock = line == "```console";
            continue;
        }
        if (line == "```") {
            inBlock = false;
        } else if (line.rfind("$ ", 0) == 0) {
            examples.push_back({number, line.substr(2), ""});
        } else if (!examples.empty()) {
            examples.back().output += line + "\n";
        }
    }
    return examples;
}

TEST(Readme, ExamplesGiveWhatTheyShow) {
    const fs::path source = TXFILE_SOURCE_DIR;
    std::vector<Example> examples = ConsoleExamples(ReadFile(source / "README.md"));
    ASSERT_GT(examples.size(), 20u);

    txftest::TempDir work, logs;
    fs::path tour = work.path() / "tour";
    fs::copy(source / "examples" / "data", tour, fs::copy_options::recursive);
    const std::string bin = fs::path(TXFILE_CLI).parent_path().string();
    for (const Example &e : examples) {
        SCOPED_TRACE("README.md:" + std::to_string(e.line) + ": $ " + e.command);
        fs::path out = logs.path() / "out";
        std::string script =
            "unset $(env | sed -n 's/^\\(TXFILE_[A-Z_]*\\)=.*/\\1/p'); "
            "export PATH=" +
            Quote(bin) + ":\"$PATH\"; cd " + Quote(tour.string()) + " && " + e.command;
        int rc = std::system(
            ("bash -c " + Quote(script) + " >" + Quote(out.string()) + " 2>&1 </dev/null").c_str());
        std::string got = ReadFile(out);
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << got;
        EXPECT_EQ(e.output, got);
    }
}

}  // namespace
