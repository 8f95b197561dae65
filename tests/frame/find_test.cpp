// Find first / find next over a real directory: DOS wildcard rules, search attributes,
// "." and "..", the volume label, and short aliases that resolve back to their entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

class DosFind : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        for (const char *f :
             {"README", "READ.ME", "REPORT.TXT", "A.TXT", "AB.TXT", "ABC.DOC", "LongFileName.txt",
              "LongFileNumber2.txt", "another long name.txt", "x.tar.gz", ".hidden", "Mixed.Txt"})
            writeHostFile(f, f);
        writeHostFile("DIR/INNER.TXT", "inner");
        writeHostFile("Long Directory/FILE.TXT", "deep");
    }

    // Every name a search gives, in order; the code of the first call when it fails.
    uint16_t findAll(const char *pattern, uint16_t attributes, std::vector<std::string> *names) {
        uint8_t block[43] = {};
        names->clear();
        uint16_t e = txf::DosFindFirst(pattern, attributes, block);
        if (e) return e;
        while (e == 0) {
            names->push_back(reinterpret_cast<char *>(block + 30));
            e = txf::DosFindNext(block);
        }
        EXPECT_EQ(txf::DOS_NO_MORE_FILES, e);
        return 0;
    }
};

using Names = std::vector<std::string>;

TEST_F(DosFind, PatternsFollowDosRules) {
    const Names allFiles = {"A.TXT",        "AB.TXT",       "ABC.DOC",    "LON~161E.TXT",
                            "LON~64A3.TXT", "MIXED.TXT",    "READ.ME",    "README",
                            "REPORT.TXT",   "ANO~27A5.TXT", "XTA~0879.GZ"};
    auto with = [&](Names base, std::initializer_list<const char *> more) {
        for (const char *m : more) base.push_back(m);
        return base;
    };
    struct Case {
        const char *pattern;
        uint16_t attributes;
        uint16_t code;
        Names names;
    } cases[] = {
        {"*.*", 0, 0, allFiles},
        {"C:\\*.*", 0, 0, allFiles},
        {"C:*.*", 0, 0, allFiles},
        {"*.*", txf::DOS_ATTR_HIDDEN, 0, with(allFiles, {"HID~B6C2"})},
        {"*.*", txf::DOS_ATTR_DIRECTORY, 0, with(allFiles, {"DIR", "LON~85AC"})},
        {"*.TXT",
         0,
         0,
         {"A.TXT", "AB.TXT", "LON~161E.TXT", "LON~64A3.TXT", "MIXED.TXT", "REPORT.TXT",
          "ANO~27A5.TXT"}},
        {"*.txt",
         0,
         0,
         {"A.TXT", "AB.TXT", "LON~161E.TXT", "LON~64A3.TXT", "MIXED.TXT", "REPORT.TXT",
          "ANO~27A5.TXT"}},
        {"*", 0, 0, {"README"}},  // no extension only
        {"*", txf::DOS_ATTR_DIRECTORY, 0, {"DIR", "README", "LON~85AC"}},
        {"?.TXT", 0, 0, {"A.TXT"}},
        {"A?.TXT", 0, 0, {"A.TXT", "AB.TXT"}},  // "?" also matches the padding
        {"A??.*", 0, 0, {"A.TXT", "AB.TXT", "ABC.DOC"}},
        {"READ*", 0, 0, {"README"}},
        {"READ*.*", 0, 0, {"READ.ME", "README"}},
        {"*.M?", 0, 0, {"READ.ME"}},
        {"REPORT.TXT", 0, 0, {"REPORT.TXT"}},
        {"report.txt", 0, 0, {"REPORT.TXT"}},
        {"LON~64A3.TXT", 0, 0, {"LON~64A3.TXT"}},
        {"*.GZ", 0, 0, {"XTA~0879.GZ"}},
        {"NOMATCH.*", 0, txf::DOS_NO_MORE_FILES, {}},
        {"DIR", 0, txf::DOS_NO_MORE_FILES, {}},  // a directory needs the attribute
        {"DIR", txf::DOS_ATTR_DIRECTORY, 0, {"DIR"}},
        {"DIR\\*.*", 0, 0, {"INNER.TXT"}},
        {"DIR\\*.*", txf::DOS_ATTR_DIRECTORY, 0, {".", "..", "INNER.TXT"}},
        {"DIR\\*", txf::DOS_ATTR_DIRECTORY, 0, {".", ".."}},
        {"DIR\\.", txf::DOS_ATTR_DIRECTORY, 0, {"."}},
        {"\\DIR\\..\\DIR\\I*.*", 0, 0, {"INNER.TXT"}},
        {"LON~85AC\\*.*", 0, 0, {"FILE.TXT"}},
        {"NODIR\\*.*", 0, txf::DOS_PATH_NOT_FOUND, {}},
        {"Q:\\*.*", 0, txf::DOS_INVALID_DRIVE, {}},
        {"DIR\\", 0, txf::DOS_NO_MORE_FILES, {}},
    };
    for (const Case &c : cases) {
        Names got, want = c.names;
        EXPECT_EQ(c.code, findAll(c.pattern, c.attributes, &got)) << c.pattern;
        // "." and ".." come first; the rest in the host's order.
        if (want.size() >= 2 && want[0] == "." && got.size() >= 2) {
            EXPECT_EQ((Names{".", ".."}), Names(got.begin(), got.begin() + 2));
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, got) << c.pattern << " attributes " << c.attributes;
    }
}

TEST_F(DosFind, AliasesResolveBackToTheirEntries) {
    struct {
        const char *dosName, *content;
    } cases[] = {
        {"LON~161E.TXT", "LongFileName.txt"},
        {"C:\\LON~64A3.TXT", "LongFileNumber2.txt"},
        {"ANO~27A5.TXT", "another long name.txt"},
        {"xta~0879.gz", "x.tar.gz"},
        {"HID~B6C2", ".hidden"},
        {"LON~85AC\\FILE.TXT", "deep"},
        {"MIXED.TXT", "Mixed.Txt"},
    };
    for (auto c : cases) {
        uint16_t h = 0, n = 0;
        ASSERT_EQ(0, txf::DosOpenFile(c.dosName, 0, &h)) << c.dosName;
        char buf[64] = {};
        txf::DosRead(h, buf, sizeof buf - 1, &n);
        txf::DosClose(h);
        EXPECT_STREQ(c.content, buf) << c.dosName;
    }
    // The current directory shows the alias too.
    ASSERT_EQ(0, txf::DosChangeDir("LON~85AC"));
    char cwd[64];
    ASSERT_EQ(0, txf::DosGetCurrentDir(0, cwd));
    EXPECT_STREQ("LON~85AC", cwd);
}

TEST_F(DosFind, AliasesDependOnTheLongNameAlone) {
    writeHostFile("LON~CF88.TXT", "real");  // a real name DOS can show keeps it
    Names got;
    ASSERT_EQ(0, findAll("LON*.TXT", 0, &got));
    std::sort(got.begin(), got.end());
    EXPECT_EQ((Names{"LON~161E.TXT", "LON~64A3.TXT", "LON~CF88.TXT"}), got);
    // A long name whose alias is that real name: the name now names neither, and the
    // listing shows it twice.
    writeHostFile("LongFileZed.txt", "z");
    ASSERT_EQ(0, findAll("LON*.TXT", 0, &got));
    std::sort(got.begin(), got.end());
    EXPECT_EQ((Names{"LON~161E.TXT", "LON~64A3.TXT", "LON~CF88.TXT", "LON~CF88.TXT"}), got);
    uint16_t h = 0, n = 0;
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosOpenFile("LON~CF88.TXT", 0, &h));
    // A new name that sorts first does not move the aliases already given out.
    writeHostFile("LongFile0.txt", "0");
    uint8_t block[43] = {};
    ASSERT_EQ(0, txf::DosFindFirst("LON~161E.TXT", 0, block));
    EXPECT_EQ(16u, block[26]);  // still LongFileName.txt
    txf::DosFindClose(block);
    ASSERT_EQ(0, txf::DosFindFirst("LON~99AC.TXT", 0, block));
    EXPECT_EQ(1u, block[26]);  // the newcomer's own alias
    txf::DosFindClose(block);
    fs::remove(host("LongFileZed.txt"));
    char buf[8] = {};
    ASSERT_EQ(0, txf::DosOpenFile("LON~CF88.TXT", 0, &h));
    txf::DosRead(h, buf, 7, &n);
    txf::DosClose(h);
    EXPECT_STREQ("real", buf);
}

TEST_F(DosFind, TheFindBlockCarriesAttributesSizeAndDate) {
    fs::permissions(host("REPORT.TXT"), fs::perms::owner_write, fs::perm_options::remove);
    uint8_t block[43] = {};
    ASSERT_EQ(0, txf::DosFindFirst("REPORT.TXT", 0, block));
    EXPECT_EQ(txf::DOS_ATTR_READONLY | txf::DOS_ATTR_ARCHIVE, block[21]);
    uint32_t size =
        block[26] | block[27] << 8 | block[28] << 16 | static_cast<uint32_t>(block[29]) << 24;
    EXPECT_EQ(10u, size);
    uint16_t date = static_cast<uint16_t>(block[24] | block[25] << 8);
    EXPECT_GE((date >> 9) + 1980, 2024);
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(block));
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(block));
    uint8_t zero[43] = {};
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(zero));
    txf::DosFindClose(zero);
    ASSERT_EQ(0, txf::DosFindFirst("*.*", 0, block));
    txf::DosFindClose(block);  // released early
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(block));
}

TEST_F(DosFind, TheVolumeLabelWhereSet) {
    Names got;
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, findAll("*.*", txf::DOS_ATTR_VOLUME, &got));
    ASSERT_EQ(0, txfile_host_set_volume_label('C', "TRANSFERDSK"));
    ASSERT_EQ(0, findAll("*.*", txf::DOS_ATTR_VOLUME, &got));
    EXPECT_EQ((Names{"TRANSFER.DSK"}), got);
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, findAll("DIR\\*.*", txf::DOS_ATTR_VOLUME, &got));
    ASSERT_EQ(0, findAll("*", txf::DOS_ATTR_VOLUME | txf::DOS_ATTR_DIRECTORY, &got));
    EXPECT_EQ((Names{"DIR", "LON~85AC", "README"}), got);  // "*" wants a blank extension
    ASSERT_EQ(0, findAll("TRANS*.*", txf::DOS_ATTR_VOLUME | txf::DOS_ATTR_DIRECTORY, &got));
    EXPECT_EQ((Names{"TRANSFER.DSK"}), got);
}

// A search that leaves the details to DosFindDetails finds the same entries, and the
// details complete each block to what a search that reads them at once gives.
TEST_F(DosFind, DetailsOnRequestCompleteTheSameBlocks) {
    txftest::TempDir outside;
    fs::create_symlink(outside.path(), host("OUTLINK"));
    fs::create_symlink("REPORT.TXT", host("INLINK.TXT"));
    fs::create_symlink("NOWHERE", host("DANGLING"));
    fs::permissions(host("A.TXT"), fs::perms::owner_write, fs::perm_options::remove);
    const uint16_t all = txf::DOS_ATTR_HIDDEN | txf::DOS_ATTR_SYSTEM | txf::DOS_ATTR_DIRECTORY;
    for (const char *pattern : {"*.*", "*", "DIR\\*.*", "*.TXT"}) {
        for (uint16_t attributes : {uint16_t(0), all}) {
            std::vector<std::string> eager, lazy;
            uint8_t block[43] = {};
            for (uint16_t e = txf::DosFindFirst(pattern, attributes, block); e == 0;
                 e = txf::DosFindNext(block))
                eager.emplace_back(reinterpret_cast<char *>(block + 21), 22);
            const uint16_t onRequest = attributes | txf::DOS_FIND_DETAILS_ON_REQUEST;
            for (uint16_t e = txf::DosFindFirst(pattern, onRequest, block); e == 0;
                 e = txf::DosFindNext(block)) {
                ASSERT_EQ(0, txf::DosFindDetails(block));
                ASSERT_EQ(0, txf::DosFindDetails(block));  // a second call changes nothing
                lazy.emplace_back(reinterpret_cast<char *>(block + 21), 22);
            }
            EXPECT_EQ(eager, lazy) << pattern << " attributes " << attributes;
            EXPECT_FALSE(eager.empty()) << pattern;
        }
    }
}

// Many searches open at once keep only some of their folders open; the others find
// their folder again from the drive's root when details are asked, and give "not
// found" rather than details of another folder put in its place since.
TEST_F(DosFind, ManySearchesOpenAtOnce) {
    constexpr int kRuns = 150;
    std::vector<std::array<uint8_t, 43>> blocks(kRuns);
    const uint16_t onRequest = txf::DOS_FIND_DETAILS_ON_REQUEST;
    for (auto &b : blocks) ASSERT_EQ(0, txf::DosFindFirst("DIR\\*.*", onRequest, b.data()));
    // The folder is swapped for another of the same name after the searches began.
    fs::rename(host("DIR"), host("OLDDIR"));
    fs::create_directory(host("DIR"));
    writeHostFile("DIR/INNER.TXT", "another, longer file");
    int kept = 0;
    for (auto &b : blocks) {
        uint16_t e = txf::DosFindDetails(b.data());
        EXPECT_STREQ("INNER.TXT", reinterpret_cast<char *>(b.data() + 30));
        if (e == 0) {
            EXPECT_EQ(5u, b[26]) << "the size of the entry listed";
            ++kept;
        } else {
            EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, e);  // its folder is not the one listed
        }
        txf::DosFindClose(b.data());
    }
    EXPECT_GE(kept, 32);
    EXPECT_LT(kept, kRuns) << "every search kept its folder open";
    // New searches list the folder that stands there now.
    std::array<uint8_t, 43> again[kRuns];
    for (auto &b : again) ASSERT_EQ(0, txf::DosFindFirst("DIR\\*.*", onRequest, b.data()));
    for (auto &b : again) {
        ASSERT_EQ(0, txf::DosFindDetails(b.data()));
        EXPECT_EQ(20u, b[26]);
        txf::DosFindClose(b.data());
    }
}

TEST_F(DosFind, DetailsOfEntriesThatChangedOrSearchesThatEnded) {
    uint8_t block[43] = {};
    const uint16_t onRequest = txf::DOS_FIND_DETAILS_ON_REQUEST;
    ASSERT_EQ(0, txf::DosFindFirst("A*.*", onRequest, block));
    EXPECT_STREQ("A.TXT", reinterpret_cast<char *>(block + 30));
    EXPECT_EQ(txf::DOS_ATTR_ARCHIVE, block[21]);  // known without the details
    fs::remove(host("A.TXT"));
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosFindDetails(block));  // gone
    ASSERT_EQ(0, txf::DosFindNext(block));
    EXPECT_STREQ("AB.TXT", reinterpret_cast<char *>(block + 30));
    fs::remove(host("AB.TXT"));
    fs::create_directory(host("AB.TXT"));
    EXPECT_EQ(txf::DOS_FILE_NOT_FOUND, txf::DosFindDetails(block));  // now a directory
    ASSERT_EQ(0, txf::DosFindNext(block));
    ASSERT_EQ(0, txf::DosFindDetails(block));
    EXPECT_EQ(7u, block[26]);  // ABC.DOC
    ASSERT_EQ(0, txf::DosFindNext(block));
    EXPECT_STREQ("ANO~27A5.TXT", reinterpret_cast<char *>(block + 30));
    txf::DosFindClose(block);  // closed before the details
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindDetails(block));
    ASSERT_EQ(0, txf::DosFindFirst("REPORT.TXT", onRequest, block));
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(block));  // over before the details
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindDetails(block));
    uint8_t zero[43] = {};
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindDetails(zero));
}

TEST_F(DosFind, LinksLeadingOutAreNotListed) {
    txftest::TempDir outside;
    fs::create_symlink(outside.path(), host("OUTLINK"));
    fs::create_symlink(host("DIR"), host("INLINK"));
    Names got;
    ASSERT_EQ(0, findAll("*", txf::DOS_ATTR_DIRECTORY, &got));
    EXPECT_EQ((Names{"DIR", "INLINK", "LON~85AC", "README"}), got);
}

TEST_F(DosFind, SearchesCountAsDosCallsAndCanBeFailed) {
    uint8_t block[43] = {};
    txfile_host_fail_dos_call(1);
    EXPECT_EQ(txf::DOS_GENERAL_FAILURE, txf::DosFindFirst("*.*", 0, block));
    EXPECT_EQ(0, txf::DosFindFirst("*.*", 0, block));
    txfile_host_fail_dos_call_with(1, txf::DOS_NO_MORE_FILES);
    EXPECT_EQ(txf::DOS_NO_MORE_FILES, txf::DosFindNext(block));
    txf::DosFindClose(block);
}

}  // namespace

// Host names with small letters whose capitals the OEM set lacks (è, à, ï of 437) show
// with the plain capital, as DOS upper-cases them, and every name shown opens its file.
class AccentedNames : public txftest::TempDrive {};

TEST_F(AccentedNames, ShownNamesOpenTheirFiles) {
    // And names with a letter of the OEM set that the ANSI set lacks (alpha) get aliases.
    const char *names[] = {"cr\u00E8me.txt", "\u00E0bc.txt", "na\u00EFve.txt", "creme.txt",
                           "caf\u00E9.txt",  "\u03B1.txt",   "l\u03B1\x81n.t"};
    for (const char *n : names) writeHostFile(n, n);
    uint16_t m = TXFILEINITMATCH("C:\\*.*", MF_FILES, nullptr, nullptr, nullptr);
    ASSERT_NE(0, m);
    char found[TXFILE_NAME_MAX];
    std::set<std::string> reached;
    std::vector<std::string> shown;
    while (TXFILEGETMATCH(m, found)) {
        shown.push_back(found);
        char open[TXFILE_NAME_MAX];
        std::strcpy(open, found);
        uint16_t h = TXFILEOPEN(open, 0);
        ASSERT_NE(0, h) << found << ": error " << TXFILEERRORVAL();
        char buf[64] = {};
        uint16_t got = 0;
        EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf - 1, &got));
        TXFILECLOSE(h);
        EXPECT_TRUE(reached.insert(buf).second) << found << " reached " << buf << " again";
    }
    TXFILEDONEMATCH(m);
    EXPECT_EQ(std::size(names), reached.size());
    // Of CRÈME and CREME, both shown as CREME.TXT, the first host name in byte order keeps
    // the name and the other gets an alias.
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "C:\\CREME.TXT"));
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "C:\\ABC.TXT"));
}

// Host files named as devices are listed under aliases, which open the files; the
// device names themselves still reach the devices.
TEST_F(AccentedNames, HostFilesNamedAsDevicesGetAliases) {
    for (const char *n : {"NUL", "lpt3", "PRN.TXT"}) writeHostFile(n, std::string("file ") + n);
    uint16_t m = TXFILEINITMATCH("C:\\*.*", MF_FILES, nullptr, nullptr, nullptr);
    ASSERT_NE(0, m);
    char found[TXFILE_NAME_MAX];
    std::set<std::string> reached;
    while (TXFILEGETMATCH(m, found)) {
        EXPECT_NE(nullptr, std::strchr(found, '~')) << found;
        char open[TXFILE_NAME_MAX];
        std::strcpy(open, found);
        uint16_t h = TXFILEOPEN(open, 0);
        ASSERT_NE(0, h) << found;
        char buf[64] = {};
        uint16_t got = 0;
        EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf - 1, &got));
        TXFILECLOSE(h);
        reached.insert(buf);
    }
    TXFILEDONEMATCH(m);
    EXPECT_EQ((std::set<std::string>{"file NUL", "file lpt3", "file PRN.TXT"}), reached);
    char nul[] = "C:\\NUL";
    uint16_t h = TXFILEOPEN(nul, 0);
    ASSERT_NE(0, h);
    char buf[8];
    uint16_t got = 9;
    EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ(0, got);  // the device, which reads empty
    TXFILECLOSE(h);
}
