// README.md's examples: every ```console block, in order, in one copy of the bundled
// example folder, as its tour sets up. A "$ " line is a command (run with bash, txfile
// on the PATH); the lines up to the next command are its standard output and error.
// Each command must succeed: an example of a failure shows it with `; echo "exit
// status $?"`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

using txftest::ReadWholeFile;
using txftest::ShellQuote;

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

// The text of every block fenced as ```<kind>.
std::vector<std::string> Blocks(const std::string &readme, const std::string &kind) {
    std::vector<std::string> blocks;
    std::istringstream in(readme);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (!inBlock && line == "```" + kind) {
            inBlock = true;
            blocks.emplace_back();
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

// The API sketches compile against the headers as they are: each is the body of a
// function that has the few names the sketch takes as given.
TEST(Readme, ApiSketchesCompile) {
    const fs::path source = TXFILE_SOURCE_DIR;
    const std::string readme = ReadWholeFile(source / "README.md");
    const std::string include = ShellQuote((source / "include").string());
    struct Kind {
        const char *fence;
        const char *compiler;
        const char *prologue;
    } kinds[] = {
        {"c", "cc -std=c99 -Wall -Wextra -Werror -x c",
         "#include <txfile.h>\n"
         "void sketch(const char *block, uint16_t length) {\n"
         "    uint16_t written;\n"},
        {"cpp", "c++ -std=c++20 -Wall -Wextra -Werror -x c++",
         "#include <txfile.hpp>\n#include <array>\n#include <iostream>\n"
         "void consume(std::span<std::byte>);\n"
         "void sketch() {\n"},
    };
    for (const Kind &k : kinds) {
        std::vector<std::string> blocks = Blocks(readme, k.fence);
        ASSERT_FALSE(blocks.empty()) << k.fence;
        for (const std::string &block : blocks) {
            SCOPED_TRACE(block);
            txftest::ShellResult r =
                txftest::RunBash(std::string(k.compiler) + " -fsyntax-only -I " + include + " -",
                                 k.prologue + block + "}\n");
            EXPECT_EQ(0, r.status) << r.err;
        }
    }
}

TEST(Readme, ExamplesGiveWhatTheyShow) {
    const fs::path source = TXFILE_SOURCE_DIR;
    std::vector<Example> examples = ConsoleExamples(ReadWholeFile(source / "README.md"));
    ASSERT_GT(examples.size(), 20u);

    txftest::TempDir work;
    fs::path tour = work.path() / "tour";
    fs::copy(source / "examples" / "data", tour, fs::copy_options::recursive);
    const std::string bin = fs::path(TXFILE_CLI).parent_path().string();
    for (const Example &e : examples) {
        SCOPED_TRACE("README.md:" + std::to_string(e.line) + ": $ " + e.command);
        txftest::ShellResult r =
            txftest::RunBash(txftest::WithoutTxfileSettings() + "export PATH=" + ShellQuote(bin) +
                                 ":\"$PATH\"; cd " + ShellQuote(tour.string()) + " && " + e.command,
                             "", true);
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_EQ(e.output, r.out);
    }
}

}  // namespace
