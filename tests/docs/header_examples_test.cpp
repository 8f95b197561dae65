// The examples in include/txfile.h's comments: each is compiled as a C99 function and
// run, in a folder of its own that is drive C:, so the header's own reference cannot
// drift from what the library does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// Pulls the marked code blocks out of the public header's text and turns them into one generated C
// program, with a function per block and a main that calls them in order. The system's C compiler
// builds that program against the static library, and the test then runs it. A block signals
// failure by returning nonzero, which reaches the test through the program's exit status and a
// printed header line number.
struct Example {
    int line;  // in txfile.h
    std::string body;
};

// The blocks between " * Example:" and " * End of example.", without the comment's
// " * " and the four spaces that indent the code.
std::vector<Example> Examples(const std::string &header) {
    std::vector<Example> found;
    std::istringstream in(header);
    std::string line;
    int number = 0;
    Example *open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.find(" * Example:") == 0) {
            found.push_back({number, ""});
            // Taken afresh after each push_back, because growing the vector may move its elements.
            open = &found.back();
        } else if (open && line.find(" * End of example.") == 0) {
            open = nullptr;
        } else if (open) {
            EXPECT_TRUE(line == " *" || line.rfind(" *     ", 0) == 0) << "txfile.h:" << number;
            // Seven is the three characters of " * " plus four of indent. The size check drops
            // blank comment lines and keeps substr from throwing on a shorter one.
            if (line.size() > 7) open->body += line.substr(7) + "\n";
        }
    }
    EXPECT_EQ(nullptr, open) << "an example without its end";
    return found;
}

TEST(HeaderExamples, CompileAndRun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer builds' library needs the sanitizer runtime in every program";
#endif
    const fs::path source(TXFILE_SOURCE_DIR);
    const std::vector<Example> examples =
        Examples(txftest::ReadWholeFile(source / "include" / "txfile.h"));
    // Without a floor, changed markers would yield no examples and an empty program that passes.
    ASSERT_GE(examples.size(), 6u);
    std::string program = "#include <stdio.h>\n#include <string.h>\n#include \"txfile.h\"\n";
    for (size_t i = 0; i < examples.size(); ++i)
        program += "#line " + std::to_string(examples[i].line + 1) +
                   " \"txfile.h\"\nstatic int example" + std::to_string(i) + "(void) {\n" +
                   examples[i].body + "}\n";
    program += "int main(void) {\n    int failed = 0;\n";
    // Error state is cleared before each call so that one example's error cannot leak into the
    // next.
    for (size_t i = 0; i < examples.size(); ++i)
        program += "    TXFILEERRORCLEAR();\n    if (example" + std::to_string(i) +
                   "()) { printf(\"the example at txfile.h:" + std::to_string(examples[i].line) +
                   " failed\\n\"); failed = 1; }\n";
    program += "    return failed;\n}\n";

    txftest::TempDir work;
    // The temporary stream closes at the end of this statement, so the source is fully written
    // before the compiler reads it.
    std::ofstream(work.path() / "examples.c") << program;
    const fs::path library = fs::path(TXFILE_CLI).parent_path() / "libtxfile.a";
    // The archive precedes the -l options because the linker resolves symbols left to right, and
    // cc does not add the C++ runtime itself.
    txftest::ShellResult built = txftest::RunBash(
        "cd " + txftest::ShellQuote(work.path().string()) +
        " && cc -std=c99 -Wall -Wextra -Werror -pedantic -I " +
        txftest::ShellQuote((source / "include").string()) + " examples.c " +
        txftest::ShellQuote(library.string()) + " -lstdc++ -lm -lpthread -o examples");
    ASSERT_EQ(0, built.status) << built.err << built.out << program;
    txftest::TempDir drive;
    txftest::ShellResult ran = txftest::RunBash(
        txftest::WithoutTxfileSettings() + "cd " + txftest::ShellQuote(drive.path().string()) +
        " && " + txftest::ShellQuote((work.path() / "examples").string()));
    EXPECT_EQ(0, ran.status) << ran.out << ran.err;
    EXPECT_EQ("", ran.out);
}

}  // namespace
