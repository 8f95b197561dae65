// Creating directories, deleting, renaming, existence and attributes on a real drive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "frame/dos.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

class DirectoryOps : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        writeHostFile("A.TXT", "a");
        writeHostFile("B.TXT", "b");
        writeHostFile("FULL/X.TXT", "x");
        fs::create_directory(host("EMPTY"));
        writeHostFile("RO.TXT", "r");
        chmod(host("RO.TXT").c_str(), 0444);
    }

    // Runs a call with a cleared error value; gives "result/error".
    template <class Call>
    std::string Outcome(Call call) {
        TXFILEERRORCLEAR();
        int result = call();
        return std::to_string(result) + "/" + std::to_string(TXFILEERRORVAL());
    }
};

// A name of more than 127 bytes whose components all fit 8.3.
std::string TooLong() {
    std::string s = "C:";
    for (int i = 0; i < 15; ++i) s += "\\DDDDDDDD";
    return s + "\\A.TXT";
}
const std::string kTooLong = TooLong();

}  // namespace

TEST_F(DirectoryOps, CreateDir) {
    struct Case {
        const char *name, *outcome;
    };
    const Case cases[] = {
        {"NEW", "1/0"},
        {"C:\\NEW\\SUB", "1/0"},
        {"new", "1/0"},                // already there
        {"EMPTY", "1/0"},              // already there
        {"A.TXT", "0/2"},              // a file of that name
        {"NOPE\\SUB", "0/6"},          // its path does not exist
        {"LONGDIRECTORYNAME", "1/0"},  // not validated: the name goes to DOS unchanged
        {kTooLong.c_str(), "0/5"},     // more than 127 bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outcome, Outcome([&] { return TXFILECREATEDIR(c.name); })) << c.name;
    EXPECT_TRUE(fs::is_directory(host("NEW/SUB")));
    EXPECT_TRUE(fs::is_directory(host("LONGDIRECTORYNAME")));
}

TEST_F(DirectoryOps, Delete) {
    struct Case {
        const char *name, *outcome;
    };
    const Case cases[] = {
        {"A.TXT", "1/0"},          {"a.txt", "1/0"},  // gone already: success
        {"NODIR\\A.TXT", "1/0"},   {"EMPTY", "1/0"},  // an empty directory is removed
        {"FULL", "0/1"},                              // not empty
        {"RO.TXT", "0/1"},                            // read-only, whoever runs the program
        {"FULL\\", "0/5"},                            // empty last component
        {"ABCDEFGHI.TXT", "0/18"}, {"A.TEXT", "0/19"}, {kTooLong.c_str(), "0/5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outcome, Outcome([&] { return TXFILEDELETE(c.name); })) << c.name;
    EXPECT_FALSE(fs::exists(host("A.TXT")));
    EXPECT_FALSE(fs::exists(host("EMPTY")));
    EXPECT_TRUE(fs::exists(host("FULL/X.TXT")));
    EXPECT_TRUE(fs::exists(host("RO.TXT")));
}

TEST_F(DirectoryOps, DeleteTheCurrentDirectory) {
    fs::create_directory(host("WORK"));
    ASSERT_EQ(0, txf::DosChangeDir("\\WORK"));
    EXPECT_EQ("0/20", Outcome([] { return TXFILEDELETE("C:\\WORK"); }));
    EXPECT_TRUE(fs::is_directory(host("WORK")));
}

TEST_F(DirectoryOps, Rename) {
    struct Case {
        const char *from, *to, *outcome;
    };
    const Case cases[] = {
        {"A.TXT", "C.TXT", "1/0"},
        {"C.TXT", "B.TXT", "0/1"},        // the new name exists
        {"C.TXT", "FULL\\C.TXT", "1/0"},  // moved to another directory
        {"NOSUCH.TXT", "D.TXT", "0/5"},
        {"ABCDEFGHI.TXT", "D.TXT", "0/18"},  // the old name is checked first
        {"B.TXT", "D.TEXT", "0/19"},
        {"B.TXT", kTooLong.c_str(), "0/5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outcome, Outcome([&] { return TXFILERENAME(c.from, c.to); }))
            << c.from << " -> " << c.to;
    EXPECT_EQ("a", readHostFile("FULL/C.TXT"));
    EXPECT_EQ("b", readHostFile("B.TXT"));
}

TEST_F(DirectoryOps, Exists) {
    struct Case {
        const char *name, *outcome;
    };
    const Case cases[] = {
        {"A.TXT", "1/0"},          {"c:\\full\\x.txt", "1/0"},
        {"FULL", "1/0"},  // a directory counts
        {"NOSUCH.TXT", "0/5"},     {"NODIR\\A.TXT", "0/6"},
        {"ABCDEFGHI.TXT", "0/18"}, {"A.TEXT", "0/19"},
        {"FULL\\", "0/5"},         {kTooLong.c_str(), "0/9"},  // its full name cannot be built
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outcome, Outcome([&] { return TXFILEEXISTS(c.name); })) << c.name;
}

TEST_F(DirectoryOps, Attributes) {
    struct Case {
        const char *name, *outcome;
        uint16_t bits;  // bits 0-3 given back
    };
    const Case cases[] = {
        {"A.TXT", "1/0", 0},
        {"RO.TXT", "1/0", FA_READONLY},
        {"FULL", "1/0", FA_DIRECTORY},
        {"C:\\FULL\\", "1/0", FA_DIRECTORY},  // asked about as C:\FULL
        {"FULL/", "1/0", FA_DIRECTORY},
        {"C:\\", "1/0", FA_DIRECTORY},  // a root keeps its separator
        {"C:", "1/0", FA_DRIVE},        // a drive alone, without asking DOS
        {"q:", "1/0", FA_DRIVE},        // even a drive that does not exist
        {"NOSUCH.TXT", "0/5", 0},
        {"NODIR\\X", "0/6", 0},
    };
    for (const Case &c : cases) {
        std::string name = c.name;  // writable, and checked unchanged afterwards
        uint16_t word = 0xFFFF;     // bits 4-15 must stay as they were
        EXPECT_EQ(c.outcome, Outcome([&] { return TXFILEGETATTRIBUTES(name.data(), &word); }))
            << c.name;
        EXPECT_EQ(0xFFF0 | c.bits, word) << c.name;
        EXPECT_EQ(c.name, name);
    }
    uint16_t word = 0x00FF;
    EXPECT_EQ("0/9", Outcome([&] { return TXFILEGETATTRIBUTES(nullptr, &word); }));
    EXPECT_EQ(0x00F0, word);
    std::string name = "A.TXT";
    EXPECT_EQ("0/9", Outcome([&] { return TXFILEGETATTRIBUTES(name.data(), nullptr); }));
    std::string tooLong = kTooLong + "\\";
    word = 0;
    EXPECT_EQ("0/5", Outcome([&] { return TXFILEGETATTRIBUTES(tooLong.data(), &word); }));
    EXPECT_EQ(kTooLong + "\\", tooLong);
}
