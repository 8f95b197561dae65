// The DOS side over a real temporary drive: names, confinement, files, limits, faults.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

// The helpers go through the DOS calls, while the tests prepare and check the same entries from
// the host's side. A mistake made alike in DOS reading and writing would therefore still show.
class DosFiles : public txftest::TempDrive {
  protected:
    // Reads a whole file through DOS; "" and the code on failure.
    uint16_t readAll(const char *name, std::string *out) {
        uint16_t h = 0;
        if (uint16_t e = txf::DosOpenFile(name, 0, &h)) return e;
        char buf[512];
        uint16_t got = 0;
        out->clear();
        // A short read does not end the loop; a read of 0 bytes does, so even an empty file takes
        // one read.
        do {
            if (uint16_t e = txf::DosRead(h, buf, sizeof buf, &got)) return e;
            out->append(buf, got);
        } while (got);
        return txf::DosClose(h);
    }
    // The result is the code of the write. A short write still has code 0, so a caller who cares
    // about a full drive must pass `written` and compare. The data must be shorter than 64 KiB,
    // since the count has 16 bits.
    uint16_t writeNew(const char *name, const std::string &data, uint16_t *written = nullptr) {
        uint16_t h = 0;
        if (uint16_t e = txf::DosCreateFile(name, 0, &h)) return e;
        uint16_t n = 0;
        uint16_t e = txf::DosWrite(h, data.data(), static_cast<uint16_t>(data.size()), &n);
        if (written) *written = n;
        txf::DosClose(h);
        return e;
    }
};

TEST_F(DosFiles, CreateWriteReadAndSeek) {
    ASSERT_EQ(0, writeNew("C:\\NEW.TXT", "hello world"));
    EXPECT_EQ("hello world", readHostFile("NEW.TXT"));  // created with the name as given
    uint16_t h;
    // Access 0 is reading, 1 writing and 2 both; this handle needs 2 because the steps below write
    // through it and another test shows that mode 0 refuses that.
    ASSERT_EQ(0, txf::DosOpenFile("new.txt", 2, &h));
    uint32_t pos = 0;
    // Method 2 counts from the end: 11 - 5 = 6, the start of "world".
    EXPECT_EQ(0, txf::DosSeek(h, 2, -5, &pos));
    EXPECT_EQ(6u, pos);
    uint16_t n;
    EXPECT_EQ(0, txf::DosWrite(h, "WORLD", 5, &n));
    EXPECT_EQ(0, txf::DosSeek(h, 0, 5, &pos));
    EXPECT_EQ(0, txf::DosWrite(h, "", 0, &n));  // count 0 cuts here
    // Method 1 with offset 0 moves nothing and reports the position, which the cut has left at 5.
    EXPECT_EQ(0, txf::DosSeek(h, 1, 0, &pos));
    EXPECT_EQ(5u, pos);
    EXPECT_EQ(txf::DOS_INVALID_FUNCTION, txf::DosSeek(h, 3, 0, &pos));
    EXPECT_EQ(0, txf::DosClose(h));
    EXPECT_EQ("hello", readHostFile("NEW.TXT"));
    // A closed handle must be refused by later calls, and so must 0, which stands for no handle.
    EXPECT_EQ(txf::DOS_INVALID_HANDLE, txf::DosClose(h));
    EXPECT_EQ(txf::DOS_INVALID_HANDLE, txf::DosRead(h, &n, 1, &n));
    EXPECT_EQ(txf::DOS_INVALID_HANDLE, txf::DosClose(0));
}

TEST_F(DosFiles, AccessModesAreEnforced) {
    writeHostFile("A.TXT", "abc");
    uint16_t h, n;
    char c;
    ASSERT_EQ(0, txf::DosOpenFile("A.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosWrite(h, "x", 1, &n));
    txf::DosClose(h);
    ASSERT_EQ(0, txf::DosOpenFile("A.TXT", 1, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosRead(h, &c, 1, &n));
    txf::DosClose(h);
    EXPECT_EQ(12, txf::DosOpenFile("A.TXT", 3, &h));
    // h still held the handle of the previous open before this call, so 0 shows that a failed open
    // clears its output.
    EXPECT_EQ(0, h);
}

TEST_F(DosFiles, ExistingMixedCaseHostNamesResolveWithoutRegardToCase) {
    writeHostFile("MixedDir/ReadMe.Txt", "data");
    std::string s;
    // The five spellings are a full path, one from the root of the current drive, one from the
    // current directory, one with a drive but no leading backslash, and one with forward slashes.
    for (const char *name :
         {"C:\\MIXEDDIR\\README.TXT", "\\mixeddir\\readme.txt", "MixedDir\\ReadMe.Txt",
          "C:MIXEDDIR\\README.TXT", "C:/MIXEDDIR/README.TXT"}) {
        EXPECT_EQ(0, readAll(name, &s)) << name;
        EXPECT_EQ("data", s) << name;
    }
    EXPECT_EQ(0, readAll("MIXEDDIR.\\README.TXT", &s));  // an empty extension is none
    ASSERT_EQ(0, writeNew("NOEXT.", "n"));
    EXPECT_TRUE(fs::exists(host("NOEXT")));
    uint16_t h;
    // Three dots are neither the current nor the parent directory, so the name is looked up as a
    // folder that does not exist.
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosOpenFile("...\\X", 0, &h));
    // A new entry keeps the name as handed over, next to the existing one.
    ASSERT_EQ(0, writeNew("MIXEDDIR\\OTHER.TXT", "x"));
    EXPECT_TRUE(fs::exists(host("MixedDir/OTHER.TXT")));
}

TEST_F(DosFiles, AnExactHostNameWinsOverACaseInsensitiveOne) {
    // Both files can exist only on a host file system that tells case apart. Each DOS spelling
    // matches both names without regard to case, so the exact match has to be tried before the
    // loose one.
    writeHostFile("readme.txt", "lower");
    writeHostFile("README.TXT", "upper");
    std::string s;
    EXPECT_EQ(0, readAll("README.TXT", &s));
    EXPECT_EQ("upper", s);
    EXPECT_EQ(0, readAll("readme.txt", &s));
    EXPECT_EQ("lower", s);
}

TEST_F(DosFiles, OemNamesBecomeUtf8OnTheHost) {
    // The DOS name is in the OEM page, and 0x8E and 0x84 become two-byte UTF-8 sequences on the
    // host. The lookup below with 0x8E twice shows that folding case covers letters beyond ASCII.
    ASSERT_EQ(0, writeNew("C:\\\x8E\x84.TXT", "x"));  // 437: A-umlaut, a-umlaut
    EXPECT_TRUE(fs::exists(host("\xC3\x84\xC3\xA4.TXT")));
    std::string s;
    EXPECT_EQ(0, readAll("C:\\\x8E\x8E.TXT", &s));  // upper case finds it too
}

TEST_F(DosFiles, NoNameReachesOutsideTheDrive) {
    txftest::TempDir outside;
    { std::ofstream(outside.path() / "secret.txt") << "secret"; }
    writeHostFile("SUB/IN.TXT", "in");
    fs::create_symlink(outside.path(), host("OUT"));
    fs::create_symlink(outside.path() / "secret.txt", host("LINK.TXT"));
    // The target of this link does not exist. Opening it must still give access denied rather than
    // file not found, and creating through it must not bring the target into being outside the
    // drive.
    fs::create_symlink(outside.path() / "missing.txt", host("DANGLE.TXT"));
    fs::create_symlink("SUB/IN.TXT", host("INLINK.TXT"));
    std::string secretPath = (outside.path() / "secret.txt").string();
    struct Case {
        std::string name;
        uint16_t open;  // DosOpenFile result
    } cases[] = {
        {"..\\..\\..\\..\\etc\\passwd", txf::DOS_PATH_NOT_FOUND},
        {"C:\\..\\..\\SUB\\IN.TXT", 0},  // ".." at the root stays there
        {"SUB\\..\\..\\SUB\\IN.TXT", 0},
        {"OUT\\SECRET.TXT", txf::DOS_ACCESS_DENIED},
        {"LINK.TXT", txf::DOS_ACCESS_DENIED},
        {"DANGLE.TXT", txf::DOS_ACCESS_DENIED},
        {"INLINK.TXT", 0},                      // a link that stays inside is followed
        {secretPath, txf::DOS_PATH_NOT_FOUND},  // a host absolute path is a drive path
        {"/etc/passwd", txf::DOS_PATH_NOT_FOUND},
    };
    // In SUB\..\..\SUB\IN.TXT the first ".." returns to the root, the second stays there, and the
    // rest is found as usual. Access denied marks a path that leaves through a link; path not
    // found marks one that was confined to the drive and does not exist in it.
    for (const Case &c : cases) {
        uint16_t h = 0;
        EXPECT_EQ(c.open, txf::DosOpenFile(c.name.c_str(), 0, &h)) << c.name;
        if (h) txf::DosClose(h);
    }
    uint16_t h;
    // The calls that change something are checked one by one, since a name to be created has no
    // host entry yet whose location could be looked up. The host checks below show that nothing
    // outside was made or removed.
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosCreateFile("OUT\\NEW.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosCreateFile("DANGLE.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosMakeDir("OUT\\D"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosDelete("OUT\\SECRET.TXT"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosChangeDir("OUT"));
    EXPECT_FALSE(fs::exists(outside.path() / "missing.txt"));
    EXPECT_FALSE(fs::exists(outside.path() / "NEW.TXT"));
    EXPECT_TRUE(fs::exists(outside.path() / "secret.txt"));
    char path[4096];
    // Resolving does not need the entry to exist: both ".." stay at the root, and X is placed
    // directly under the drive's folder.
    EXPECT_EQ(0, txfile_host_resolve("..\\..\\X", path, sizeof path));
    EXPECT_EQ(host("X").string(), path);
}

TEST_F(DosFiles, ErrorsOfMissingNamesAndDrives) {
    uint16_t h;
    // The code tells which part is missing: file not found for the last part of the path, path not
    // found for a folder before it. A plain file used as a folder counts as a missing path.
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosOpenFile("NOFILE.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosOpenFile("NODIR\\F.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosCreateFile("NODIR\\F.TXT", 0, &h));
    EXPECT_EQ(txf::DOS_INVALID_DRIVE, txf::DosOpenFile("Q:\\F.TXT", 0, &h));
    // A wildcard cannot name a new file, so the create fails instead of making a host file with a
    // star in its name.
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosCreateFile("A*.TXT", 0, &h));
    writeHostFile("FILE", "x");
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosOpenFile("FILE\\X", 0, &h));
    fs::create_directory(host("DIR"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosOpenFile("DIR", 0, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosCreateFile("DIR", 0, &h));
}

TEST_F(DosFiles, ExtendedCreateActions) {
    // The low digit of the action says what to do with an existing file: 0 fails, 1 opens, 2
    // replaces. The high digit covers a missing one: 0 fails, 1 creates. So 0x01 fails on a
    // missing file, 0x10 fails on an existing one, and 0x12 succeeds either way.
    uint16_t h;
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosExtendedCreate("E.TXT", 2, 0, 0x01, &h));
    ASSERT_EQ(0, txf::DosExtendedCreate("E.TXT", 2, 0, 0x12, &h));
    uint16_t n;
    txf::DosWrite(h, "abc", 3, &n);
    txf::DosClose(h);
    ASSERT_EQ(0, txf::DosExtendedCreate("E.TXT", 0, 0, 0x01, &h));  // open keeps the data
    txf::DosClose(h);
    EXPECT_EQ("abc", readHostFile("E.TXT"));
    EXPECT_EQ(txf::DOS_FILE_EXISTS, txf::DosExtendedCreate("E.TXT", 2, 0, 0x10, &h));
    ASSERT_EQ(0, txf::DosExtendedCreate("E.TXT", 1, 0, 0x12, &h));  // replace empties it
    txf::DosClose(h);
    EXPECT_EQ("", readHostFile("E.TXT"));
}

TEST_F(DosFiles, ReadOnlyFilesAreProtectedEvenForAPrivilegedUser) {
    writeHostFile("RO.TXT", "keep");
    // The host does not hold a privileged user to the permission bits, so the DOS layer has to
    // look at the write bits itself. With all three removed, the file counts as read-only.
    fs::permissions(host("RO.TXT"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    uint16_t h, a = 0;
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosDelete("RO.TXT"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosOpenFile("RO.TXT", 1, &h));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosCreateFile("RO.TXT", 0, &h));
    EXPECT_EQ(0, txf::DosGetAttributes("RO.TXT", &a));
    EXPECT_EQ(txf::DOS_ATTR_READONLY | txf::DOS_ATTR_ARCHIVE, a);
    EXPECT_EQ("keep", readHostFile("RO.TXT"));
    // The attribute governs later opens, not the handle that creates the file; otherwise a
    // read-only file could not be given any content.
    ASSERT_EQ(0, txf::DosCreateFile("NEWRO.TXT", txf::DOS_ATTR_READONLY, &h));
    uint16_t n;
    EXPECT_EQ(0, txf::DosWrite(h, "ok", 2, &n));  // the creating handle may still write
    txf::DosClose(h);
    EXPECT_EQ(0, txf::DosGetAttributes("NEWRO.TXT", &a));
    EXPECT_EQ(txf::DOS_ATTR_READONLY | txf::DOS_ATTR_ARCHIVE, a);
}

TEST_F(DosFiles, AttributesOfEntries) {
    // The leading dot on the host is what makes an entry hidden on the DOS side.
    writeHostFile(".hidden", "");
    writeHostFile("PLAIN.TXT", "");
    fs::create_directory(host("DIR"));
    struct {
        const char *name;
        uint16_t code, attributes;
    } cases[] = {
        {"PLAIN.TXT", 0, txf::DOS_ATTR_ARCHIVE},
        {".HIDDEN", 0, txf::DOS_ATTR_ARCHIVE | txf::DOS_ATTR_HIDDEN},
        {"DIR", 0, txf::DOS_ATTR_DIRECTORY},
        {"C:\\", 0, txf::DOS_ATTR_DIRECTORY},
        {"NUL", 0, 0},
        {"DIR\\LPT1.TXT", 0, 0},
        {"MISSING", txf::DOS_FILE_NOT_FOUND, 0},
        {"NODIR\\MISSING", txf::DOS_PATH_NOT_FOUND, 0},
    };
    for (auto c : cases) {
        // The start value is one no case expects, so the 0 wanted for the two missing names shows
        // that a failed call sets its output too.
        uint16_t a = 0xFFFF;
        EXPECT_EQ(c.code, txf::DosGetAttributes(c.name, &a)) << c.name;
        EXPECT_EQ(c.attributes, a) << c.name;
    }
}

TEST_F(DosFiles, DirectoriesAndTheCurrentDirectory) {
    EXPECT_EQ(0, txf::DosMakeDir("C:\\WORK"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosMakeDir("WORK"));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosMakeDir("NO\\WORK"));
    EXPECT_EQ(0, txf::DosMakeDir("WORK\\SUB"));
    // Only the last folder was just made, yet both parts must be walked; the text reported later
    // has neither drive letter nor leading backslash, and is empty at the root.
    EXPECT_EQ(0, txf::DosChangeDir("WORK\\SUB"));
    char buf[64];
    EXPECT_EQ(0, txf::DosGetCurrentDir(0, buf));
    EXPECT_STREQ("WORK\\SUB", buf);
    // Drives are numbered from 1 here, with 0 for the current one: 3 is C: and 4 is D:, which is
    // not mounted.
    EXPECT_EQ(0, txf::DosGetCurrentDir(3, buf));
    EXPECT_STREQ("WORK\\SUB", buf);
    EXPECT_EQ(txf::DOS_INVALID_DRIVE, txf::DosGetCurrentDir(4, buf));
    ASSERT_EQ(0, writeNew("REL.TXT", "r"));  // relative to the current directory
    EXPECT_EQ("r", readHostFile("WORK/SUB/REL.TXT"));
    // The current directory is protected however it is named, by its full path or as a dot. That
    // is why the test moves up before removing SUB, and why SUB then fails for another reason, the
    // file still in it.
    EXPECT_EQ(txf::DOS_CURRENT_DIRECTORY, txf::DosRemoveDir("C:\\WORK\\SUB"));
    EXPECT_EQ(txf::DOS_CURRENT_DIRECTORY, txf::DosRemoveDir("."));
    EXPECT_EQ(0, txf::DosChangeDir(".."));
    EXPECT_EQ(0, txf::DosGetCurrentDir(0, buf));
    EXPECT_STREQ("WORK", buf);
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosRemoveDir("SUB"));  // not empty
    EXPECT_EQ(0, txf::DosDelete("SUB\\REL.TXT"));
    EXPECT_EQ(0, txf::DosRemoveDir("SUB"));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosRemoveDir("SUB"));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosChangeDir("SUB"));
    EXPECT_EQ(0, txf::DosChangeDir("\\"));
    EXPECT_EQ(0, txf::DosGetCurrentDir(0, buf));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(txf::DOS_CURRENT_DIRECTORY, txf::DosRemoveDir("C:\\"));
}

TEST_F(DosFiles, RemovingAnotherDrivesCurrentDirectoryGives16) {
    fs::create_directory(host("SHARED"));
    // Both drives stand on the same host folder, so D:\SHARED and C:\SHARED are one directory. The
    // check has to cover the current directories of the other drives and compare the host
    // directories, as the DOS names differ. Once D: has moved to its root, the removal succeeds.
    ASSERT_EQ(0, txfile_host_mount('D', root().c_str()));
    ASSERT_EQ(0, txf::DosChangeDir("D:\\SHARED"));
    EXPECT_EQ(txf::DOS_CURRENT_DIRECTORY, txf::DosRemoveDir("C:\\SHARED"));
    ASSERT_EQ(0, txf::DosChangeDir("D:\\"));
    EXPECT_EQ(0, txf::DosRemoveDir("C:\\SHARED"));
}

TEST_F(DosFiles, DrivesAndSelection) {
    fs::path d = mountExtra('D');
    // Two numberings meet here. DosDriveValid counts from 1 with 0 for the current drive, so C: is
    // 3; DosCurrentDisk and DosSelectDisk count from 0, so C: is 2 and 3 means D:.
    EXPECT_TRUE(txf::DosDriveValid(3));
    EXPECT_TRUE(txf::DosDriveValid(4));
    EXPECT_FALSE(txf::DosDriveValid(5));
    EXPECT_TRUE(txf::DosDriveValid(0));
    EXPECT_EQ(2, txf::DosCurrentDisk());
    txf::DosSelectDisk(3);
    EXPECT_EQ(3, txf::DosCurrentDisk());
    // A name without a drive goes to the selected one, so the file must turn up in the folder of
    // D:.
    ASSERT_EQ(0, writeNew("ON_D.TXT", "d"));
    EXPECT_TRUE(fs::exists(d / "ON_D.TXT"));
    txf::DosSelectDisk(20);  // not mounted: nothing changes
    EXPECT_EQ(3, txf::DosCurrentDisk());
    EXPECT_EQ(-1, txfile_host_mount('D', "/no/such/dir"));
    EXPECT_EQ(-1, txfile_host_mount('1', root().c_str()));
    EXPECT_EQ(-1, txfile_host_set_current_drive('Q'));
    EXPECT_EQ(0, txfile_host_unmount('D'));
    EXPECT_FALSE(txf::DosDriveValid(4));
}

TEST_F(DosFiles, DeleteAndRename) {
    writeHostFile("OLD.TXT", "o");
    writeHostFile("TAKEN.TXT", "t");
    fs::create_directory(host("DIR"));
    // A rename does not replace an existing target, unlike the host's own rename, which would do
    // so silently.
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosRename("OLD.TXT", "TAKEN.TXT"));
    // A rename may move a file to another folder of the same drive, but not to another drive.
    EXPECT_EQ(0, txf::DosRename("OLD.TXT", "DIR\\NEW.TXT"));
    EXPECT_EQ("o", readHostFile("DIR/NEW.TXT"));
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosRename("OLD.TXT", "X.TXT"));
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosRename("TAKEN.TXT", "NODIR\\X.TXT"));
    mountExtra('D');
    EXPECT_EQ(txf::DOS_NOT_SAME_DEVICE, txf::DosRename("TAKEN.TXT", "D:\\X.TXT"));
    writeHostFile("lower.txt", "l");
    // The new name matches the old entry itself without regard to case, so a plain test for an
    // existing target would refuse it. The host entry must still change its spelling.
    EXPECT_EQ(0, txf::DosRename("LOWER.TXT", "LOWER.TXT"));  // a change of case only
    EXPECT_TRUE(fs::exists(host("LOWER.TXT")));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosDelete("DIR"));
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosDelete("NONE.TXT"));
    EXPECT_EQ(0, txf::DosDelete("TAKEN.TXT"));
    EXPECT_FALSE(fs::exists(host("TAKEN.TXT")));
}

TEST_F(DosFiles, FileTimesRoundTrip) {
    uint16_t h;
    ASSERT_EQ(0, txf::DosCreateFile("T.TXT", 0, &h));
    // Seconds are stored in units of two, so 10 stands for 20 seconds, and the year counts from
    // 1980, so 2001 is stored as 21. Starting from packed values avoids a loss by rounding.
    uint16_t time = (13 << 11) | (45 << 5) | 10, date = ((2001 - 1980) << 9) | (7 << 5) | 4;
    EXPECT_EQ(0, txf::DosSetFileTime(h, time, date));
    uint16_t t2 = 0, d2 = 0;
    EXPECT_EQ(0, txf::DosGetFileTime(h, &t2, &d2));
    EXPECT_EQ(time, t2);
    EXPECT_EQ(date, d2);
    txf::DosClose(h);
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    txf::DosGetDate(&year, &month, &day);
    txf::DosGetTime(&hour, &minute, &second);
    EXPECT_GE(year, 2024);
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31);
    EXPECT_TRUE(hour < 24 && minute < 60 && second < 60);
    // The extended create call belongs to DOS 4 and later, so the reported version must be at
    // least that.
    EXPECT_GE(txf::DosVersionMajor(), 4);
}

TEST_F(DosFiles, TheHandleLimitGivesTooManyFiles) {
    txfile_host_set_file_limit(3);
    writeHostFile("F.TXT", "");
    uint16_t h[4] = {};
    // The limit counts handles, not files: three opens of one file use it up. After that an open
    // and a create fail alike, and one close makes room for one open.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, txf::DosOpenFile("F.TXT", 0, &h[i]));
    EXPECT_EQ(txf::DOS_TOO_MANY_FILES, txf::DosOpenFile("F.TXT", 0, &h[3]));
    EXPECT_EQ(txf::DOS_TOO_MANY_FILES, txf::DosCreateFile("G.TXT", 0, &h[3]));
    txf::DosClose(h[0]);
    EXPECT_EQ(0, txf::DosOpenFile("F.TXT", 0, &h[0]));
    for (int i = 0; i < 3; ++i) txf::DosClose(h[i]);
}

TEST_F(DosFiles, AQuotaGivesShortWritesLikeAFullDisk) {
    // Ten bytes are allowed: the first write takes 6, the second 4 of its 6, the third none. The
    // code stays 0 throughout, so a full drive shows only in the count, and a caller has to
    // compare it with what was asked.
    ASSERT_EQ(0, txfile_host_set_quota('C', 10));
    uint16_t h, n;
    ASSERT_EQ(0, txf::DosCreateFile("Q.TXT", 0, &h));
    EXPECT_EQ(0, txf::DosWrite(h, "123456", 6, &n));
    EXPECT_EQ(6, n);
    EXPECT_EQ(0, txf::DosWrite(h, "abcdef", 6, &n));
    EXPECT_EQ(4, n);
    EXPECT_EQ(0, txf::DosWrite(h, "x", 1, &n));
    EXPECT_EQ(0, n);
    txf::DosClose(h);
    EXPECT_EQ("123456abcd", readHostFile("Q.TXT"));
    fs::path d = mountExtra('D');  // other drives are not limited
    ASSERT_EQ(0, writeNew("D:\\BIG.TXT", std::string(100, 'b'), &n));
    EXPECT_EQ(100, n);
    EXPECT_EQ(-1, txfile_host_set_quota('!', 1));
}

TEST_F(DosFiles, TheNthDosCallFailsAndCallsAreCounted) {
    writeHostFile("F.TXT", "abc");
    txfile_host_reset_counters();
    uint16_t h, n;
    char buf[4];
    ASSERT_EQ(0, txf::DosOpenFile("F.TXT", 0, &h));
    EXPECT_EQ(1u, txfile_host_dos_calls());
    // The count starts at the next call, so 2 lets one read through, which takes 'a', and fails
    // the one after it. The failed read reports 0 bytes and does not move the position, so the
    // following read gives 'b'.
    txfile_host_fail_dos_call(2);
    EXPECT_EQ(0, txf::DosRead(h, buf, 1, &n));
    EXPECT_EQ(txf::DOS_GENERAL_FAILURE, txf::DosRead(h, buf, 1, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(0, txf::DosRead(h, buf, 1, &n));  // once only
    EXPECT_EQ('b', buf[0]);
    txfile_host_fail_dos_call_with(1, txf::DOS_ACCESS_DENIED);
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosClose(h));
    // The failed close gave the handle up all the same.
    EXPECT_EQ(txf::DOS_INVALID_HANDLE, txf::DosClose(h));
    // One open, three reads and two closes make six. The two calls made to fail are counted, and
    // so is the close that was refused for its handle.
    EXPECT_EQ(6u, txfile_host_dos_calls());
}

// A failing close does not leak its handle: with one handle allowed, a file can be
// opened again after its close failed.
TEST_F(DosFiles, AFailedCloseGivesItsHandleUp) {
    txfile_host_set_file_limit(1);
    writeHostFile("F.TXT", "abc");
    uint16_t h = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, txf::DosOpenFile("F.TXT", 0, &h)) << i;
        // The next DOS call is the close. With a limit of one handle, the open in the following
        // round succeeds only if that close released it.
        txfile_host_fail_dos_call(1);
        EXPECT_EQ(txf::DOS_GENERAL_FAILURE, txf::DosClose(h));
    }
}

TEST_F(DosFiles, DevicesInEveryDirectory) {
    fs::create_directory(host("DIR"));
    uint16_t h, n, info = 0;
    char buf[8];
    // A device name is recognised in either case, with any of these extensions and in any existing
    // folder, so no file may appear in DIR.
    for (const char *name : {"NUL", "nul.txt", "DIR\\NUL.DAT", "C:\\DIR\\LPT2", "PRN"}) {
        ASSERT_EQ(0, txf::DosOpenFile(name, 2, &h)) << name;
        EXPECT_EQ(0, txf::DosGetDeviceInfo(h, &info));
        // Bit 0x80 marks a device and bit 0x20 its binary mode. The high byte is masked off before
        // the word is set, since setting takes only the low byte.
        EXPECT_TRUE(info & 0x80) << name;
        EXPECT_EQ(0, txf::DosSetDeviceInfo(h, (info & 0xFF) | 0x20));
        EXPECT_EQ(0, txf::DosGetDeviceInfo(h, &info));
        EXPECT_TRUE(info & 0x20);
        // Writes to these devices report the full count although nothing is kept, and a read gives
        // 0 bytes, which is the end of the data.
        EXPECT_EQ(0, txf::DosWrite(h, "abc", 3, &n));
        EXPECT_EQ(3, n);
        EXPECT_EQ(0, txf::DosRead(h, buf, 8, &n));
        EXPECT_EQ(0, n);
        txf::DosClose(h);
    }
    // The folder in front of a device name is still checked, so a missing one fails the open.
    EXPECT_EQ(txf::DOS_PATH_NOT_FOUND, txf::DosOpenFile("NODIR\\NUL", 0, &h));
    EXPECT_TRUE(fs::is_empty(root() / "DIR"));
    EXPECT_EQ(txf::DOS_ACCESS_DENIED, txf::DosDelete("NUL"));
    writeHostFile("F.TXT", "");
    ASSERT_EQ(0, txf::DosOpenFile("F.TXT", 0, &h));
    EXPECT_EQ(0, txf::DosGetDeviceInfo(h, &info));
    // For a file bit 0x80 is clear and the low bits hold the drive counted from 0, so C: gives 2.
    EXPECT_EQ(2, info);  // a file on C:
    txf::DosClose(h);
}

TEST_F(DosFiles, PrintersSpoolToThePrinterFolder) {
    txftest::TempDir spool;
    ASSERT_EQ(0, txfile_host_set_printer_dir(spool.path().c_str()));
    uint16_t h, n;
    ASSERT_EQ(0, txf::DosCreateFile("LPT1.PRN", 0, &h));
    EXPECT_EQ(0, txf::DosWrite(h, "page", 4, &n));
    txf::DosClose(h);
    // The second open adds to the same spool file instead of replacing it. Neither the extension
    // nor the case of the name matters: both go to LPT1, and "page" followed by "2" reads back as
    // "page2".
    ASSERT_EQ(0, txf::DosOpenFile("lpt1", 1, &h));
    EXPECT_EQ(0, txf::DosWrite(h, "2", 1, &n));
    txf::DosClose(h);
    std::ifstream in(spool.path() / "LPT1");
    std::string s;
    std::getline(in, s);
    EXPECT_EQ("page2", s);
    EXPECT_FALSE(fs::exists(host("LPT1.PRN")));
    EXPECT_EQ(-1, txfile_host_set_printer_dir("/no/such/dir"));
}

}  // namespace

namespace {

TEST(DriveEnvironment, DrivesQuotasAndLabelsComeFromTheEnvironment) {
    txftest::TempDir d;
    setenv("TXFILE_DRIVE_D", d.path().c_str(), 1);
    // The drive letter is given in lower case on purpose; it must select D: as well.
    setenv("TXFILE_DRIVE", "d", 1);
    setenv("TXFILE_QUOTA_D", "5", 1);
    setenv("TXFILE_LABEL_D", "ENVLABEL", 1);
    txfile_host_reset();
    EXPECT_EQ(3, txf::DosCurrentDisk());
    EXPECT_FALSE(txf::DosDriveValid(3));  // C: is mounted only when no drive is set
    uint16_t h, n;
    ASSERT_EQ(0, txf::DosCreateFile("F.TXT", 0, &h));
    EXPECT_EQ(0, txf::DosWrite(h, "0123456789", 10, &n));
    EXPECT_EQ(5, n);
    txf::DosClose(h);
    EXPECT_TRUE(fs::exists(d.path() / "F.TXT"));
    // The block has the layout of the DOS find data: 43 bytes, with the name of the entry from
    // offset 30. A search for the volume attribute puts the label there.
    uint8_t block[43] = {};
    ASSERT_EQ(0, txf::DosFindFirst("*.*", txf::DOS_ATTR_VOLUME, block));
    EXPECT_STREQ("ENVLABEL", reinterpret_cast<char *>(block + 30));
    txf::DosFindClose(block);
    // The variables have to go before the second reset, which reads them again. It must bring back
    // the default, and later tests in the process must not inherit D:.
    for (const char *v : {"TXFILE_DRIVE_D", "TXFILE_DRIVE", "TXFILE_QUOTA_D", "TXFILE_LABEL_D"})
        unsetenv(v);
    txfile_host_reset();
    EXPECT_EQ(2, txf::DosCurrentDisk());  // C: on the working directory
    char path[4096];
    ASSERT_EQ(0, txfile_host_resolve("C:\\", path, sizeof path));
    EXPECT_EQ(fs::canonical(fs::current_path()).string(), path);
}

// Runs of small reads are served from one larger read of the file: whatever else happens
// on the handle or on another handle of the same file (seeks of each kind, writes, a cut),
// every read gives the bytes at the handle's position and every seek the position, as
// the file itself has them. A model of the file and of the position checks each step.
TEST_F(DosFiles, ReadsAheadGiveTheFileAsItIs) {
    std::string model(300000, '\0');
    // i * 7 alone would repeat every 256 bytes and hide a read displaced by a multiple of that.
    // Adding i / 251 shifts the pattern as it goes on.
    for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>(i * 7 + i / 251);
    writeHostFile("BIG.DAT", model);
    uint16_t h = 0, other = 0;
    ASSERT_EQ(0, txf::DosOpenFile("BIG.DAT", 2, &h));
    ASSERT_EQ(0, txf::DosOpenFile("BIG.DAT", 2, &other));
    size_t pos = 0, otherPos = 0;
    // The seed is fixed, and the numbers are cut down with % instead of a library distribution, so
    // a failing step comes back in the next run.
    std::mt19937 rng(5);
    std::vector<char> buf(65535);
    for (int step = 0; step < 3000; ++step) {
        // Of the 20 kinds, 0 to 13 read, 14 to 16 seek and 17 to 19 write. Reads dominate so that
        // runs long enough to be served ahead build up between the disturbances.
        const unsigned kind = rng() % 20;
        if (kind < 14) {
            // Reads, mostly of the stream's 4 KB, now and then of other sizes.
            const uint16_t want = kind < 10   ? 4096
                                  : kind < 12 ? static_cast<uint16_t>(1 + rng() % 300)
                                              : static_cast<uint16_t>(rng() % 65535);
            uint16_t got = 0;
            ASSERT_EQ(0, txf::DosRead(h, buf.data(), want, &got)) << "step " << step;
            // The position may lie past the end after a seek, or after a cut through the other
            // handle. The read then succeeds with 0 bytes.
            const size_t expect =
                pos < model.size() ? std::min<size_t>(want, model.size() - pos) : 0;
            ASSERT_EQ(got, expect) << "step " << step;
            ASSERT_EQ(std::string(buf.data(), got), got ? model.substr(pos, got) : "")
                << "step " << step;
            pos += got;
        } else if (kind < 17) {
            const uint8_t method = static_cast<uint8_t>(rng() % 3);
            const auto offset = static_cast<int32_t>(rng() % 5000) - 2500;
            const size_t base = method == 0 ? 0 : method == 1 ? pos : model.size();
            // A target before the start of the file is left out, for instance position 100 with
            // offset -200. This also keeps base + offset below from wrapping: with it, the end at
            // 300000 and offset -2500 give 297500.
            if (static_cast<int64_t>(base) + offset < 0) continue;
            uint32_t now = 0;
            ASSERT_EQ(0, txf::DosSeek(h, method, method == 0 ? std::abs(offset) : offset, &now));
            pos = method == 0 ? static_cast<size_t>(std::abs(offset)) : base + offset;
            ASSERT_EQ(now, pos) << "step " << step;
        } else {
            // A write through this handle or the other one; once in a while a cut.
            const bool mine = rng() % 2;
            // A reference, so the step below moves the position of the handle that wrote. The
            // other handle keeps its own position and must see the change in its next read.
            size_t &at = mine ? pos : otherPos;
            const std::string data(1 + rng() % 3000, static_cast<char>('a' + step % 26));
            uint32_t now = 0;
            if (!mine) {
                otherPos = rng() % model.size();
                ASSERT_EQ(0, txf::DosSeek(other, 0, static_cast<int32_t>(otherPos), &now));
            }
            uint16_t n = 0;
            // About one write in 40 has count 0, which sets the file's length to the position: it
            // cuts the file, or lengthens it when the position lies past the end, as resize does
            // in the model.
            const uint16_t count = rng() % 40 == 0 ? 0 : static_cast<uint16_t>(data.size());
            ASSERT_EQ(0, txf::DosWrite(mine ? h : other, data.data(), count, &n));
            if (count == 0) {
                model.resize(at);
            } else {
                // A write past the end leaves a gap that reads as zeros. The replace then
                // overwrites what exists and appends the rest: 300 bytes at 900 in a file of 1000
                // replace 100 and make it 1200 long.
                if (at > model.size()) model.resize(at, '\0');
                model.replace(at, std::min(data.size(), model.size() - at), data);
                at += data.size();
            }
        }
    }
    EXPECT_EQ(0, txf::DosClose(h));
    EXPECT_EQ(0, txf::DosClose(other));
    EXPECT_EQ(readHostFile("BIG.DAT"), model);
}

// A move past 4 GiB - 1 is refused and leaves the position where it was, also when the
// handle had read ahead: the next read gives the bytes after those already read.
TEST_F(DosFiles, ARefusedSeekKeepsThePositionOfAReadAhead) {
    std::string head(100000, '\0');
    // Each block of 4096 bytes holds one letter, so a block from the wrong place is plain to see:
    // the one at 8192 is filled with 'c'.
    for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<char>('a' + i / 4096 % 26);
    writeHostFile("HUGE.DAT", head);
    // The file is 5 GiB long, so 16 bytes before its end is a position that 32 bits cannot hold.
    // Being sparse, it takes little room on most host file systems.
    fs::resize_file(host("HUGE.DAT"), (uint64_t{5} << 30));  // sparse past the head
    uint16_t h = 0, n = 0;
    ASSERT_EQ(0, txf::DosOpenFile("HUGE.DAT", 0, &h));
    std::string buf(4096, '\0');
    for (int i = 0; i < 2; ++i) ASSERT_EQ(0, txf::DosRead(h, buf.data(), 4096, &n));
    uint32_t pos = 0;
    EXPECT_NE(0, txf::DosSeek(h, 2, -16, &pos));
    std::memset(buf.data(), 'x', 4096);
    ASSERT_EQ(0, txf::DosRead(h, buf.data(), 4096, &n));
    EXPECT_EQ(n, 4096);
    EXPECT_EQ(buf, head.substr(8192, 4096));
    ASSERT_EQ(0, txf::DosSeek(h, 1, 0, &pos));
    // Two reads before the refused seek and one after it make 3 * 4096 = 12288. The position must
    // be that of the bytes handed out, not of the bytes read ahead.
    EXPECT_EQ(pos, 12288u);
    ASSERT_EQ(0, txf::DosClose(h));
    fs::remove(host("HUGE.DAT"));
}

// A read-ahead is the file's bytes only until the file changes: a write through a handle
// of the same file under another name (a hard link), or a create that empties it (with no
// write after it), makes
// the next read give the file as it now is; a write to another file leaves it as it is.
TEST_F(DosFiles, ReadsAheadFollowChangesOfTheSameFileOnly) {
    const std::string original(100000, 'o');
    struct Case {
        const char *what;
        bool sameFile;  // the change is to BIG.DAT itself
        bool create;    // through a create that empties the file, else a write at 0
    };
    for (const Case &c : {Case{"write to another file", false, false},
                          Case{"write through a hard link", true, false},
                          Case{"create that empties it", true, true}}) {
        SCOPED_TRACE(c.what);
        writeHostFile("BIG.DAT", original);
        fs::remove(host("LINK.DAT"));
        fs::remove(host("OTHER.DAT"));
        // The link is made anew in each round, because it must name the file that BIG.DAT is now
        // and an existing name would make the call fail.
        fs::create_hard_link(host("BIG.DAT"), host("LINK.DAT"));
        writeHostFile("OTHER.DAT", "");
        uint16_t h = 0, w = 0, n = 0;
        ASSERT_EQ(0, txf::DosOpenFile("BIG.DAT", 0, &h));
        char buf[4096];
        // Three reads leave h at 12288, the offset at which the other handle writes below. The
        // next read therefore falls exactly on the changed bytes, where stale data would show.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(0, txf::DosRead(h, buf, sizeof buf, &n));
        if (c.create) {
            ASSERT_EQ(0, txf::DosCreateFile("LINK.DAT", 0, &w));
        } else {
            ASSERT_EQ(0, txf::DosOpenFile(c.sameFile ? "LINK.DAT" : "OTHER.DAT", 1, &w));
            uint32_t pos = 0;
            ASSERT_EQ(0, txf::DosSeek(w, 0, 12288, &pos));
        }
        const std::string changed(5000, 'c');
        if (!c.create) {
            ASSERT_EQ(0,
                      txf::DosWrite(w, changed.data(), static_cast<uint16_t>(changed.size()), &n));
        }
        ASSERT_EQ(0, txf::DosClose(w));
        ASSERT_EQ(0, txf::DosRead(h, buf, sizeof buf, &n));
        const std::string now = readHostFile("BIG.DAT");
        // The host's view of the file gives the expected bytes: 4096 of the 5000 'c' after the
        // write through the link, and nothing once the create has emptied the file, as 12288 is
        // then past its end.
        EXPECT_EQ(std::string(buf, n), now.size() > 12288 ? now.substr(12288, 4096) : "");
        if (!c.sameFile) {
            // The comparison above would also pass if the write had reached the wrong file, so the
            // old bytes are asked for here.
            EXPECT_EQ(std::string(buf, n), std::string(4096, 'o'));
        }
        ASSERT_EQ(0, txf::DosClose(h));
    }
}

}  // namespace

// A pipe cannot seek back, so what was read ahead of it must survive a write through
// another handle: the stream's input from a pipe while its output goes to a file.
TEST_F(DosFiles, ReadsAheadOfAPipeSurviveWritesElsewhere) {
    std::string data(60000, '\0');
    // The pattern repeats every 23 bytes, which does not divide 4096, so a lost or doubled block
    // puts the rest out of step.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // The data is written before anything reads it, in the same thread, so it has to fit into the
    // pipe's buffer; 60000 bytes stay below the 64 KiB a Linux pipe usually holds. More would
    // block here for good.
    ASSERT_EQ(static_cast<ssize_t>(data.size()), write(fds[1], data.data(), data.size()));
    // Without this close the reads would wait for more data at the end instead of giving 0 bytes.
    close(fds[1]);
    uint16_t in = 0, out = 0;
    ASSERT_EQ(0, txf::DosAdoptDescriptor(fds[0], -1, true, false, &in));
    ASSERT_EQ(0, txf::DosCreateFile("OUT.DAT", 0, &out));
    std::string got;
    char buf[4096];
    for (;;) {
        uint16_t n = 0, w = 0;
        ASSERT_EQ(0, txf::DosRead(in, buf, sizeof buf, &n)) << "after " << got.size();
        if (n == 0) break;
        got.append(buf, n);
        // A write falls between any two reads that bring data. If it dropped what had been read
        // ahead of the pipe, those bytes could not be fetched again and would be missing from got.
        ASSERT_EQ(0, txf::DosWrite(out, buf, n, &w));
    }
    EXPECT_EQ(got, data);
    uint32_t pos = 0;
    EXPECT_NE(0, txf::DosSeek(in, 1, 0, &pos));  // a pipe has no position
    EXPECT_EQ(0, txf::DosClose(in));
    EXPECT_EQ(0, txf::DosClose(out));
    EXPECT_EQ(readHostFile("OUT.DAT"), data);
}
