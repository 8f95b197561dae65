// The installed package: `cmake --install` into a temporary prefix gives the headers, both
// libraries, the CMake package, the pkg-config file and the command, and the C and C++
// examples build against it with pkg-config and with find_package, and run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// Installs the build tree once per suite into a temporary prefix, then builds the examples against
// it in fresh work folders and compares what they print with fixed text. SetUpTestSuite keeps the
// outcome, the log and the library folder in static members, and SetUp turns them into a skip or a
// failure before a test body runs. RunShell carries the external commands; the Shell it returns
// holds the exit status for the checks and the output, which also serves as the failure message.
struct Shell {
    int status;
    std::string output;
};

// Single quotes keep spaces and shell characters literal; the path itself must hold no single
// quote, which would end the quoting.
std::string Quote(const fs::path &p) { return "'" + p.string() + "'"; }

// Runs a shell command in `dir`, standard output and error together.
Shell RunShell(const std::string &command, const fs::path &dir) {
    // The log lies in the working folder, and the next command run there overwrites it, so the
    // text is read back before returning.
    fs::path log = dir / "shell.log";
    // The parentheses make the redirection cover the whole command; without them, in a list such
    // as "rm -f prog && cc ...", it would apply to the last part alone.
    std::string line = "cd " + Quote(dir) + " && (" + command + ") >" + Quote(log) + " 2>&1";
    int rc = std::system(line.c_str());
    std::ifstream in(log);
    std::ostringstream s;
    s << in.rdbuf();
    // system returns a wait status, from which the exit code must be extracted. -1 stands for a
    // shell that did not exit normally and matches none of the statuses the tests expect.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, s.str()};
}

// The state is static because the test framework makes a new fixture object for each test, while
// the install is to run once.
class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Only the reason is stored here; SetUp does the skipping. prefix_ stays null on this
        // path, so prefix() and libdir() must not be called before that skip.
        skip_ = "the sanitizer builds' libraries need the sanitizer runtime in every program";
        return;
#endif
        prefix_ = new txftest::TempDir;
        // The folder holding the command is taken as the build tree, so the command has to be
        // built at its top level for cmake --install to work.
        fs::path build = fs::path(TXFILE_CLI).parent_path();
        Shell r =
            RunShell("cmake --install " + Quote(build) + " --prefix " + Quote(prefix_->path()),
                     prefix_->path());
        // The result is kept and not asserted, so that each test can report the failed install
        // together with its log.
        installed_ = r.status == 0;
        installLog_ = r.output;
        // The library folder differs between systems, so it is recognised by the txfile.pc inside
        // it. If none of the three has one, libdir_ stays empty and SetUp fails the test.
        for (const char *dir : {"lib", "lib64", "lib/x86_64-linux-gnu"})
            if (fs::exists(prefix_->path() / dir / "pkgconfig" / "txfile.pc")) libdir_ = dir;
    }
    static void TearDownTestSuite() {
        // After the early return for sanitizer builds the pointer is null, which delete accepts.
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        // The skip has to come first: with a reason set, nothing was installed and the next check
        // would fail.
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        ASSERT_TRUE(installed_) << installLog_;
        ASSERT_FALSE(libdir_.empty()) << "no txfile.pc under the prefix";
    }

    static fs::path prefix() { return prefix_->path(); }
    static fs::path libdir() { return prefix_->path() / libdir_; }
    static fs::path example(const char *kind = "c") {
        return fs::path(TXFILE_SOURCE_DIR) / "examples" / kind;
    }

    // Runs a built example in a fresh folder (drive C: there) and checks its output.
    static void ExpectHelloRuns(const fs::path &program) {
        txftest::TempDir cwd;
        // LD_LIBRARY_PATH points the loader at the installed shared library, so the check does not
        // depend on an rpath in the program.
        Shell r = RunShell("LD_LIBRARY_PATH=" + Quote(libdir()) + " " + Quote(program), cwd.path());
        EXPECT_EQ(0, r.status) << r.output;
        // The last line shows the path being resolved from C:\: the leading .. cannot rise above
        // the root and the single dot drops out, which leaves C:\UP\A.B.
        EXPECT_EQ(
            "current directory: C:\\\n"
            "HELLO.TXT -> C:\\HELLO.TXT\n"
            "LONGFILENAME.TXT: File name longer than 8 characters\n"
            "..\\UP\\.\\A.B -> C:\\UP\\A.B\n",
            r.output);
    }

    // The two transfer examples, each on the sample file it makes in a fresh folder.
    static void ExpectTransferRuns(const fs::path &program) {
        txftest::TempDir cwd;
        Shell r = RunShell("LD_LIBRARY_PATH=" + Quote(libdir()) + " " + Quote(program), cwd.path());
        EXPECT_EQ(0, r.status) << r.output;
        // The 32 bytes are the three lines with one LF each: 11 + 12 + 9.
        EXPECT_EQ("DOS.TXT: 36 bytes read, 32 handed on\nUNIX.TXT: 32 bytes written\n", r.output);
        EXPECT_EQ("Dear host,\nthree lines\nfor you.\n", ReadAll(cwd.path() / "UNIX.TXT"));
    }
    static void ExpectTodosRuns(const fs::path &program) {
        txftest::TempDir cwd;
        Shell r = RunShell("LD_LIBRARY_PATH=" + Quote(libdir()) + " " + Quote(program), cwd.path());
        EXPECT_EQ(0, r.status) << r.output;
        // Each of the three lines gains a CR on the way out, so 32 bytes taken become 35 written.
        EXPECT_EQ("UNIX.TXT: 33 bytes read\nDOS.TXT: 32 bytes taken, 35 written\n", r.output);
        EXPECT_EQ("Dear host,\r\nthree lines\r\nfor you.\r\n", ReadAll(cwd.path() / "DOS.TXT"));
        // A mistake gives the library's message and code.
        r = RunShell(
            "LD_LIBRARY_PATH=" + Quote(libdir()) + " " + Quote(program) + " NONE.TXT B.TXT",
            cwd.path());
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("todos: Invalid file name (error 5)\n", r.output);
    }
    static std::string ReadAll(const fs::path &p) {
        // Binary mode keeps CR and LF as they are in the file, which the comparisons of line ends
        // depend on.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A pointer, so that the folder is made and removed with the suite and not with the program's
    // static objects.
    static inline txftest::TempDir *prefix_ = nullptr;
    static inline bool installed_ = false;
    // An empty skip_ means that the tests may run.
    static inline std::string installLog_, libdir_, skip_;
};

TEST_F(Installed, Layout) {
    // The paths are relative to the prefix; those under libdir_ follow the folder found during
    // set-up.
    const std::string files[] = {"include/txfile.h",
                                 "include/txfile.hpp",
                                 "share/man/man1/txfile.1",
                                 "share/bash-completion/completions/txfile",
                                 "include/txfile_host.h",
                                 "include/txfile_ext.h",
                                 "bin/txfile",
                                 libdir_ + "/libtxfile.a",
                                 libdir_ + "/libtxfile.so",
                                 libdir_ + "/cmake/txfile/txfileConfig.cmake",
                                 libdir_ + "/cmake/txfile/txfileConfigVersion.cmake",
                                 libdir_ + "/pkgconfig/txfile.pc"};
    for (const std::string &rel : files) EXPECT_TRUE(fs::exists(prefix() / rel)) << rel;
    Shell r = RunShell(Quote(prefix() / "bin" / "txfile") + " --version", prefix());
    EXPECT_EQ(0, r.status);
    // rfind from position 0 can match only at the start, so this tests the leading word and leaves
    // the version open.
    EXPECT_EQ(0u, r.output.rfind("txfile ", 0)) << r.output;
}

TEST_F(Installed, CExampleWithPkgConfig) {
    txftest::TempDir work;
    // The assignment stands before pkg-config inside each command substitution, so it applies to
    // that call alone and puts the prefix's txfile.pc ahead of the default folders.
    std::string pc = "PKG_CONFIG_PATH=" + Quote(libdir() / "pkgconfig") + " pkg-config";
    std::string source = Quote(example() / "hello.c");
    // With -Werror a single warning fails the build, so the example has to remain strict C99.
    Shell shared = RunShell("cc -std=c99 -Wall -Wextra -Werror -pedantic " + source + " $(" + pc +
                                " --cflags --libs txfile) -o hello",
                            work.path());
    ASSERT_EQ(0, shared.status) << shared.output;
    ExpectHelloRuns(work.path() / "hello");
    Shell transfer =
        RunShell("cc -std=c99 -Wall -Wextra -Werror -pedantic " + Quote(example() / "transfer.c") +
                     " $(" + pc + " --cflags --libs txfile) -o transfer",
                 work.path());
    ASSERT_EQ(0, transfer.status) << transfer.output;
    ExpectTransferRuns(work.path() / "transfer");
    // The static library through the same file: its private libraries come along.
    Shell fixed =
        RunShell("cc -std=c99 " + source + " $(" + pc + " --cflags txfile) " +
                     Quote(libdir() / "libtxfile.a") + " $(" + pc +
                     " --static --libs-only-l txfile | sed 's/-ltxfile//') -o hello-static",
                 work.path());
    // The link above names the archive by path, and sed removes -ltxfile, which could bring in the
    // shared library instead. The remaining libraries follow the archive because the linker looks
    // to the right for symbols it still lacks.
    ASSERT_EQ(0, fixed.status) << fixed.output;
    ExpectHelloRuns(work.path() / "hello-static");
}

// A program built against the prefix runs without LD_LIBRARY_PATH (txfile.pc holds an
// rpath) and needs the shared library; built with pkg-config --static, it needs none.
TEST_F(Installed, PkgConfigProgramsRunFromThePrefix) {
    txftest::TempDir work;
    std::string pc = "PKG_CONFIG_PATH=" + Quote(libdir() / "pkgconfig") + " pkg-config";
    std::string source = Quote(example() / "hello.c");
    ASSERT_EQ(0,
              RunShell("cc -std=c99 " + source + " $(" + pc + " --cflags --libs txfile) -o hello",
                       work.path())
                  .status);
    txftest::TempDir cwd;
    // env -u drops any value inherited from the caller, which could otherwise hide a missing
    // rpath.
    Shell r = RunShell("env -u LD_LIBRARY_PATH " + Quote(work.path() / "hello"), cwd.path());
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_EQ(0u, r.output.rfind("current directory: C:\\\n", 0)) << r.output;
    Shell shared = RunShell("readelf -d hello", work.path());
    // The text stops after .so, so a name with a version suffix matches as well.
    EXPECT_NE(std::string::npos, shared.output.find("Shared library: [libtxfile.so"))
        << shared.output;
    struct Link {
        const char *what;
        std::string flags;
        bool libcShared;  // the C library stays shared
    } links[] = {
        {"pkg-config --static", "$(" + pc + " --static --cflags --libs txfile)", false},
        {"pkg-config --static, C++", "$(" + pc + " --static --cflags --libs txfile)", false},
        {"static_libs", "$(" + pc + " --cflags txfile) $(" + pc + " --variable=static_libs txfile)",
         true},
    };
    for (const Link &l : links) {
        SCOPED_TRACE(l.what);
        const bool cpp = std::string(l.what).find("C++") != std::string::npos;
        const std::string line = cpp ? "c++ -std=c++20 " + Quote(example("cpp") / "todos.cpp") +
                                           " " + l.flags + " -o prog"
                                     : "cc -std=c99 " + source + " " + l.flags + " -o prog";
        // Every round writes the same file name, so the old program is removed first and cannot be
        // mistaken for the new one.
        Shell link = RunShell("rm -f prog && " + line, work.path());
        ASSERT_EQ(0, link.status) << link.output;
        Shell needed = RunShell("readelf -d prog", work.path());
        EXPECT_EQ(std::string::npos, needed.output.find("libtxfile")) << needed.output;
        // With --static the C library is linked in too, so readelf lists no libc.so. The
        // static_libs variable takes just this library from its archive and leaves libc.so among
        // the needed ones.
        EXPECT_EQ(l.libcShared, needed.output.find("libc.so") != std::string::npos)
            << needed.output;
        if (cpp)
            ExpectTodosRuns(work.path() / "prog");
        else
            ExpectHelloRuns(work.path() / "prog");
    }
}

TEST_F(Installed, CExampleWithFindPackage) {
    for (const char *kind : {"OFF", "ON"}) {
        SCOPED_TRACE(std::string("HELLO_STATIC=") + kind);
        // Each setting gets its own folder, because CMake keeps options and found packages in the
        // build folder's cache, and the second round would otherwise start from the first one's.
        txftest::TempDir work;
        Shell configure = RunShell("cmake -S " + Quote(example()) +
                                       " -B build -DCMAKE_PREFIX_PATH=" + Quote(prefix()) +
                                       " -DHELLO_STATIC=" + kind,
                                   work.path());
        ASSERT_EQ(0, configure.status) << configure.output;
        Shell build = RunShell("cmake --build build", work.path());
        ASSERT_EQ(0, build.status) << build.output;
        // Both programs come from the one configured project, so the static setting is tried on
        // each of them.
        ExpectHelloRuns(work.path() / "build" / "hello");
        ExpectTransferRuns(work.path() / "build" / "transfer");
    }
}

TEST_F(Installed, CppExampleWithPkgConfig) {
    txftest::TempDir work;
    std::string pc = "PKG_CONFIG_PATH=" + Quote(libdir() / "pkgconfig") + " pkg-config";
    // The C++ example needs C++20 and gets the same strict warnings as the C ones.
    Shell r = RunShell("c++ -std=c++20 -Wall -Wextra -Werror -pedantic " +
                           Quote(example("cpp") / "todos.cpp") + " $(" + pc +
                           " --cflags --libs txfile) -o todos",
                       work.path());
    ASSERT_EQ(0, r.status) << r.output;
    ExpectTodosRuns(work.path() / "todos");
}

TEST_F(Installed, CppExampleWithFindPackage) {
    for (const char *kind : {"OFF", "ON"}) {
        SCOPED_TRACE(std::string("TODOS_STATIC=") + kind);
        txftest::TempDir work;
        Shell configure = RunShell("cmake -S " + Quote(example("cpp")) +
                                       " -B build -DCMAKE_PREFIX_PATH=" + Quote(prefix()) +
                                       " -DTODOS_STATIC=" + kind,
                                   work.path());
        ASSERT_EQ(0, configure.status) << configure.output;
        Shell build = RunShell("cmake --build build", work.path());
        ASSERT_EQ(0, build.status) << build.output;
        ExpectTodosRuns(work.path() / "build" / "todos");
    }
}

}  // namespace
