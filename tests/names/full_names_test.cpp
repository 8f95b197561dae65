// Full names, the current directory and changing it, on real temporary drives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "names/names.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

namespace fs = std::filesystem;
using txf::NameBufferSize;

// Drive C: with C:\WORK\SUB, current directory C:\WORK; drive D: with D:\DSUB.
class FullNames : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        fs::create_directories(host("WORK/SUB"));
        fs::create_directories(mountExtra('D') / "DSUB");
        ChangeTo("C:\\WORK");
        TXFILEERRORCLEAR();
    }

    static void ChangeTo(const char *path) {
        char buf[NameBufferSize];
        std::strcpy(buf, path);
        ASSERT_EQ(1, TXFILESETPATH(buf)) << path << ": error " << TXFILEERRORVAL();
    }

    static std::string CurrentPath() {
        char buf[NameBufferSize];
        EXPECT_EQ(1, TXFILEGETPATH(buf));
        return buf;
    }
};

TEST_F(FullNames, FullNameTable) {
    struct Case {
        const char *name;
        const char *full;
    } cases[] = {
        {"A.TXT", "C:\\WORK\\A.TXT"},
        {"SUB\\A.TXT", "C:\\WORK\\SUB\\A.TXT"},
        {"..\\B.TXT", "C:\\B.TXT"},
        {"..\\..\\..\\A.TXT", "C:\\A.TXT"},  // ".." at the root keeps the root
        {".\\SUB\\..\\A", "C:\\WORK\\A"},
        {"SUB\\.\\.\\A", "C:\\WORK\\SUB\\A"},
        {".", "C:\\WORK"},
        {"..", "C:\\"},
        {"C:..", "C:\\"},
        {"\\T.TXT", "C:\\T.TXT"},
        {"\\X\\..\\..\\Y", "C:\\Y"},
        {"D:\\X\\.\\Y", "D:\\X\\Y"},
        {"d:\\x\\a.txt", "d:\\x\\a.txt"},  // typed as given, without asking DOS
        {"D:A.TXT", "D:\\A.TXT"},
        {"SUB/A.TXT", "C:\\WORK\\SUB/A.TXT"},  // "/" is an ordinary byte here
        {"/A", "C:\\WORK\\/A"},
        {"...\\A", "C:\\WORK\\...\\A"},
        {"c:a.txt", "C:\\WORK\\a.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char dest[NameBufferSize];
        EXPECT_EQ(1, TXFILEGETFULLNAME(c.name, dest));
        EXPECT_STREQ(c.full, dest);
        EXPECT_EQ(1, txf::BuildFullName(c.name, dest));
        EXPECT_STREQ(c.full, dest);
    }
    EXPECT_EQ(0, TXFILEERRORVAL());
    // A drive alone is no file name for the export, but builds as its directory.
    char dest[NameBufferSize];
    EXPECT_EQ(1, txf::BuildFullName("C:", dest));
    EXPECT_STREQ("C:\\WORK", dest);
    EXPECT_EQ(1, txf::BuildFullName("D:\\", dest));
    EXPECT_STREQ("D:\\", dest);
}

TEST_F(FullNames, DriveRelativeNameUsesThatDrivesDirectory) {
    ChangeTo("D:\\DSUB");
    ChangeTo("C:");
    EXPECT_EQ("C:\\WORK\\", CurrentPath());
    char dest[NameBufferSize];
    EXPECT_EQ(1, TXFILEGETFULLNAME("D:SUB\\A.TXT", dest));
    EXPECT_STREQ("D:\\DSUB\\SUB\\A.TXT", dest);
    EXPECT_EQ(1, TXFILEGETFULLNAME("D:..\\A.TXT", dest));
    EXPECT_STREQ("D:\\A.TXT", dest);
}

TEST_F(FullNames, FullNameFailures) {
    char dest[NameBufferSize];
    struct Case {
        const char *name;
        uint16_t code;
    } cases[] = {
        {"ABCDEFGHI.TXT", 18}, {"A.TEXT", 19}, {"SUB\\", 5}, {"", 5},
        {"Q:A.TXT", 3},    // no drive Q: its directory cannot be read
        {"Q:\\A.TXT", 0},  // a rooted name asks nothing of the drive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.code == 0 ? 1 : 0, TXFILEGETFULLNAME(c.name, dest));
        EXPECT_EQ(c.code, TXFILEERRORVAL());
    }
    EXPECT_EQ(0, TXFILEGETFULLNAME("A.TXT", nullptr));
    EXPECT_EQ(0, txf::BuildFullName(nullptr, dest));
    EXPECT_EQ(0, txf::BuildFullName("A", nullptr));
    // The name's own buffer as destination: refused, nothing recorded.
    char same[NameBufferSize] = "A.TXT";
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETFULLNAME(same, same));
    EXPECT_EQ(0, TXFILEERRORVAL());
    EXPECT_STREQ("A.TXT", same);
}

TEST_F(FullNames, FullNameFitsIn127Bytes) {
    // "C:\WORK\" is 8 bytes, so a directory of 117 bytes and "\A" give exactly 127.
    // The limit holds for every step of the build, even one that ".." undoes.
    const std::string dir117(117, 'L');
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {std::string(116, 'L') + "\\A", true},
        {dir117 + "\\A", true},
        {dir117 + "L\\A", false},
        {std::string(300, 'L') + "\\A", false},
        {dir117 + "LL\\..\\A", true},  // 127 bytes at most on the way
        {dir117 + "LLL\\..\\A", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.size());
        char dest[NameBufferSize + 32];
        std::memset(dest, '#', sizeof dest);
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.fits ? 1 : 0, TXFILEGETFULLNAME(c.name.c_str(), dest));
        if (!c.fits) {
            EXPECT_STREQ("", dest);
            EXPECT_EQ(9, TXFILEERRORVAL());
        }
        EXPECT_LE(std::strlen(dest), 127u);
        for (size_t i = NameBufferSize; i < sizeof dest; ++i) ASSERT_EQ('#', dest[i]);
        EXPECT_EQ(c.fits ? 1 : 0, txf::BuildFullName(c.name.c_str(), dest));
    }
    char dest[NameBufferSize];
    EXPECT_EQ(1, TXFILEGETFULLNAME((dir117 + "\\A").c_str(), dest));
    EXPECT_EQ("C:\\WORK\\" + dir117 + "\\A", dest);
}

// A build that reaches 127 bytes and then meets an empty component ("\\") or ends in
// a component ending in ":" has no room for the "\" or the NUL after it.
TEST_F(FullNames, FullBuildLeavesNoRoomForAnotherSeparator) {
    const std::string full(119, 'L');  // "C:\WORK\" and these make 127 bytes
    for (const std::string &name : {full + "\\\\", full.substr(1) + ":", full + "\\\\A"}) {
        SCOPED_TRACE(name);
        char dest[NameBufferSize + 32];
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(0, txf::BuildFullName(name.c_str(), dest));
        EXPECT_STREQ("", dest);
        for (size_t i = NameBufferSize; i < sizeof dest; ++i) ASSERT_EQ('#', dest[i]);
    }
    // The export checks the last component first, so only the last name reaches the build.
    char dest[NameBufferSize + 32];
    std::memset(dest, '#', sizeof dest);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETFULLNAME((full + "\\\\A").c_str(), dest));
    EXPECT_EQ(9, TXFILEERRORVAL());
    EXPECT_STREQ("", dest);
    for (size_t i = NameBufferSize; i < sizeof dest; ++i) ASSERT_EQ('#', dest[i]);
    // One "\" less fits: 127 bytes exactly.
    EXPECT_EQ(1, txf::BuildFullName((full + "\\").c_str(), dest));
    EXPECT_EQ(127u, std::strlen(dest));
}

TEST_F(FullNames, GetPath) {
    EXPECT_EQ("C:\\WORK\\", CurrentPath());
    ChangeTo("C:\\");
    EXPECT_EQ("C:\\", CurrentPath());
    ChangeTo("WORK\\SUB");
    EXPECT_EQ("C:\\WORK\\SUB\\", CurrentPath());
    char dir[NameBufferSize];
    EXPECT_EQ(0, txf::GetDriveDirectory(4, dir));
    EXPECT_STREQ("D:\\", dir);
    EXPECT_EQ(3, txf::GetDriveDirectory(17, dir));  // Q: is not mounted
    EXPECT_EQ(0, TXFILEGETPATH(nullptr));
}

TEST_F(FullNames, SetPathTable) {
    struct Case {
        const char *path;
        uint16_t code;
        const char *after;  // TXFILEGETPATH afterwards
    } cases[] = {
        {"C:\\WORK\\SUB\\", 0, "C:\\WORK\\SUB\\"},
        {"C:\\WORK/", 0, "C:\\WORK\\"},
        {"C:\\", 0, "C:\\"},
        {"c:\\work\\sub", 0, "C:\\WORK\\SUB\\"},  // upper-cased for DOS
        {"D:", 0, "D:\\"},                        // only selects the drive
        {"C:", 0, "C:\\WORK\\"},
        {"SUB", 0, "C:\\WORK\\SUB\\"},
        {"..", 0, "C:\\"},
        {"..\\..\\..", 0, "C:\\"},  // never above the root
        {"\\", 0, "C:\\"},
        {"Q:\\X", 3, "C:\\WORK\\"},  // no drive Q: nothing changes
        {"Q:", 3, "C:\\WORK\\"},
        {"C:\\NOSUCH", 6, "C:\\WORK\\"},
        {"NOSUCH\\", 6, "C:\\WORK\\"},
        {"D:\\NOSUCH", 6, "D:\\"},  // the drive stays selected
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ChangeTo("C:\\WORK");
        ChangeTo("D:\\");
        ChangeTo("C:");
        char path[NameBufferSize];
        std::strcpy(path, c.path);
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.code == 0 ? 1 : 0, TXFILESETPATH(path));
        EXPECT_EQ(c.code, TXFILEERRORVAL());
        EXPECT_STREQ(c.path, path);  // the trailing separator is put back
        EXPECT_EQ(c.after, CurrentPath());
    }
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILESETPATH(nullptr));
    EXPECT_EQ(9, TXFILEERRORVAL());
}

TEST_F(FullNames, SetPathLengthLimit) {
    // 127 bytes reach DOS (no such directory); 128 and more are refused before.
    struct Case {
        size_t length;
        uint16_t code;
    } cases[] = {{127, 6}, {128, 5}, {129, 5}, {400, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string path = "C:\\" + std::string(c.length - 3, 'X');
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILESETPATH(path.data()));
        EXPECT_EQ(c.code, TXFILEERRORVAL());
        EXPECT_EQ("C:\\WORK\\", CurrentPath());
    }
}

}  // namespace
