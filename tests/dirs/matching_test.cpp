// Matching runs over real directories: the DOS search pattern, kinds, date filters,
// exclusions, letter case, counts, the MatchInfo record and handle checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "dates/date_records.h"
#include "dates/file_date.h"
#include "frame/dos.h"
#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

using txftest::Date;

namespace {

using Names = std::set<std::string>;

// Every name a run gives, with the flags and filters given.
Names Matches(const char *pattern, uint16_t flags = 0, const FileDateTime *latest = nullptr,
              const FileDateTime *earliest = nullptr, const char *exclusions = nullptr,
              uint16_t *count = nullptr) {
    uint16_t h = TXFILEINITMATCH(pattern, flags, latest, earliest, exclusions);
    EXPECT_NE(0, h) << pattern;
    Names names;
    char name[128];
    while (TXFILEGETMATCH(h, name)) names.insert(name);
    uint16_t words[2] = {9, 9};
    EXPECT_EQ(1, TXFILEGETMATCHINFO(h, words));
    if (count) *count = words[1];
    TXFILEDONEMATCH(h);
    return names;
}

class Matching : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        for (const char *f : {"REPORT.TXT", "NOTES.TXT", "OLD.TXT", "README", "READ.ME", "A.BAK",
                              "TEMP.DAT", "AB.TXT", "A.TXT", "ABC", "ABCD"})
            writeHostFile(f, f);
        writeHostFile("WORK/ONE.TXT", "1");
        writeHostFile("WORK/TWO.TXT", "22");
        fs::create_directory(host("WORK/SUB"));
        fs::create_directory(host("DIR.X"));
        SetDate("OLD.TXT", Date(1, 1, 90, 0, 0, 8));
        SetDate("REPORT.TXT", Date(7, 3, 94, 0, 30, 12));
        SetDate("NOTES.TXT", Date(1, 1, 100, 0, 0, 0));
    }

    static void SetDate(const char *name, FileDateTime d) {
        ASSERT_EQ(0, txf::SetFileDate(0, name, &d)) << name;
    }
};

std::string Join(const Names &names) {
    std::string s;
    for (const std::string &n : names) s += (s.empty() ? "" : " ") + n;
    return s;
}

}  // namespace

TEST_F(Matching, SearchPatternRules) {
    struct Case {
        const char *pattern;
        const char *names;
    };
    const Case cases[] = {
        {"*.TXT", "C:\\A.TXT C:\\AB.TXT C:\\NOTES.TXT C:\\OLD.TXT C:\\REPORT.TXT"},
        {"*.txt", "C:\\A.TXT C:\\AB.TXT C:\\NOTES.TXT C:\\OLD.TXT C:\\REPORT.TXT"},
        {"A?.TXT", "C:\\A.TXT C:\\AB.TXT"},  // a trailing "?" also takes nothing
        {"?.TXT", "C:\\A.TXT"},
        {"*", "C:\\ABC C:\\ABCD C:\\README"},   // names without an extension
        {"READ*.*", "C:\\READ.ME C:\\README"},  // "*.*" takes names without one too
        {"*.M?", "C:\\READ.ME"},
        {"ABC*", "C:\\ABC C:\\ABCD"},
        {"T*.D*", "C:\\TEMP.DAT"},
        {"*.XYZ", ""},
        {"NODIR\\*.*", ""},
        {"REPORT.TXT", "C:\\REPORT.TXT"},
        {"report.txt", "C:\\report.txt"},  // the caller's case, without wildcards
        {"c:\\*.bak", "c:\\A.BAK"},        // the caller's case of the path
        {"c:\\work\\*.txt", "c:\\work\\ONE.TXT c:\\work\\TWO.TXT"},
        {"C:WORK\\t*.*", "C:WORK\\TWO.TXT"},
        {"C:*.BAK", "C:A.BAK"},
        {"work/one.txt", "work/one.txt"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.names, Join(Matches(c.pattern))) << c.pattern;
}

TEST_F(Matching, NamesFollowTheCurrentDirectory) {
    ASSERT_EQ(0, txf::DosChangeDir("\\WORK"));
    EXPECT_EQ("C:\\WORK\\ONE.TXT C:\\WORK\\TWO.TXT", Join(Matches("*.TXT")));
    EXPECT_EQ("C:\\WORK\\one.txt", Join(Matches("one.txt")));
}

TEST_F(Matching, KindFilter) {
    struct Case {
        uint16_t flags;
        const char *names;
    };
    const Case cases[] = {
        {0, "C:\\WORK\\ONE.TXT C:\\WORK\\TWO.TXT"},
        {MF_FILES, "C:\\WORK\\ONE.TXT C:\\WORK\\TWO.TXT"},
        {MF_DIRECTORIES, "C:\\WORK\\. C:\\WORK\\.. C:\\WORK\\SUB"},
        {MF_DIRECTORIES | MF_FILES,
         "C:\\WORK\\. C:\\WORK\\.. C:\\WORK\\ONE.TXT C:\\WORK\\SUB C:\\WORK\\TWO.TXT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.names, Join(Matches("C:\\WORK\\*.*", c.flags))) << c.flags;
    // No "." and ".." at a root.
    EXPECT_EQ("C:\\DIR.X C:\\WORK", Join(Matches("C:\\*.*", MF_DIRECTORIES)));
}

TEST_F(Matching, DateFilters) {
    const FileDateTime equal = Date(7, 3, 94, 0, 30, 12);
    const FileDateTime secondLater = Date(7, 3, 94, 2, 30, 12);
    const FileDateTime secondEarlier = Date(7, 3, 93, 58, 29, 12);
    struct Case {
        const FileDateTime *latest, *earliest;
        const char *names;
    };
    const Case cases[] = {
        {&equal, nullptr, "C:\\OLD.TXT C:\\REPORT.TXT"},  // equal is kept
        {nullptr, &equal, "C:\\NOTES.TXT C:\\REPORT.TXT"},
        {&equal, &equal, "C:\\REPORT.TXT"},
        {&secondEarlier, nullptr, "C:\\OLD.TXT"},
        {nullptr, &secondLater, "C:\\NOTES.TXT"},
        {&secondEarlier, &secondLater, ""},
    };
    for (const Case &c : cases) {
        Names all = Matches("*.TXT", 0, c.latest, c.earliest);
        all.erase("C:\\A.TXT");  // written now
        all.erase("C:\\AB.TXT");
        EXPECT_EQ(c.names, Join(all));
    }
}

TEST_F(Matching, ExclusionLists) {
    struct Case {
        const char *exclusions, *names;
    };
    const Case cases[] = {
        {"*.BAK, TEMP.*", "C:\\ABC C:\\ABCD C:\\READ.ME C:\\README"},
        {" *.BAK ,TEMP.* ", "C:\\ABC C:\\ABCD C:\\READ.ME C:\\README"},
        {"   ", "C:\\A.BAK C:\\ABC C:\\ABCD C:\\READ.ME C:\\README C:\\TEMP.DAT"},
        {"", "C:\\A.BAK C:\\ABC C:\\ABCD C:\\READ.ME C:\\README C:\\TEMP.DAT"},
        {"A.BAK,,TEMP.DAT", "C:\\ABC C:\\ABCD C:\\READ.ME C:\\README C:\\TEMP.DAT"},
        {",A.BAK", "C:\\A.BAK C:\\ABC C:\\ABCD C:\\READ.ME C:\\README C:\\TEMP.DAT"},
        {"ABC*,*", "C:\\A.BAK C:\\READ.ME C:\\TEMP.DAT"}  // "*": no extension,
    };
    for (const Case &c : cases) {
        Names all = Matches("*.*", 0, nullptr, nullptr, c.exclusions);
        for (const char *txt :
             {"C:\\A.TXT", "C:\\AB.TXT", "C:\\NOTES.TXT", "C:\\OLD.TXT", "C:\\REPORT.TXT"})
            EXPECT_EQ(1u, all.erase(txt)) << c.exclusions << " " << txt;
        EXPECT_EQ(c.names, Join(all)) << '"' << c.exclusions << '"';
    }
}

TEST_F(Matching, CountsAndWildcardFlag) {
    uint16_t count = 0;
    EXPECT_EQ(3u,
              Matches("C:\\WORK\\*.*", MF_DIRECTORIES, nullptr, nullptr, nullptr, &count).size());
    EXPECT_EQ(3, count);
    // Entries left out by a filter are not counted.
    Matches("*.TXT", 0, nullptr, nullptr, "A*.TXT, N*.*", &count);
    EXPECT_EQ(2, count);

    uint16_t h = TXFILEINITMATCH("REPORT.TXT", 0, nullptr, nullptr, nullptr);
    uint16_t words[2] = {7, 7};
    EXPECT_EQ(1, TXFILEGETMATCHINFO(h, words));
    EXPECT_EQ(0, words[0]);
    EXPECT_EQ(0, words[1]);
    EXPECT_EQ(0, TXFILEGETMATCHINFO(h, nullptr));
    TXFILEDONEMATCH(h);
    h = TXFILEINITMATCH("REPO?T.TXT", 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, TXFILEGETMATCHINFO(h, words));
    EXPECT_EQ(1, words[0]);
    TXFILEDONEMATCH(h);
    h = TXFILEINITMATCH("C:\\WO*K\\*.TXT", 0, nullptr, nullptr, nullptr);  // "*" in the path
    EXPECT_EQ(1, TXFILEGETMATCHINFO(h, words));
    EXPECT_EQ(1, words[0]);
    TXFILEDONEMATCH(h);
}

TEST_F(Matching, MatchInfoLayout) {
    static_assert(sizeof(MatchInfo) == 14);
    static_assert(offsetof(MatchInfo, size) == 2);
    static_assert(offsetof(MatchInfo, date) == 6);
    static_assert(offsetof(MatchInfo, attributes) == 12);
    chmod(host("REPORT.TXT").c_str(), 0444);

    struct Case {
        const char *pattern;
        uint16_t flags;
        uint32_t size;
        uint16_t attributes;  // bits 0-5 as the entry gives them
    };
    const Case cases[] = {
        {"REPORT.TXT", 0, 10, FA_READONLY | FA_ARCHIVE},
        {"NOTES.TXT", 0, 9, FA_ARCHIVE},
        {"WORK", MF_DIRECTORIES, 0, FA_DIRECTORY},
    };
    for (const Case &c : cases) {
        uint16_t h = TXFILEINITMATCH(c.pattern, c.flags, nullptr, nullptr, nullptr);
        uint8_t raw[16];
        std::memset(raw, 0xA5, sizeof raw);
        raw[12] = 0xFF;  // bits 0-7 set, bit 3 among them: it is cleared
        raw[13] = 0xFF;
        char name[128];
        ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(h, name, reinterpret_cast<MatchInfo *>(raw)))
            << c.pattern;
        TXFILEDONEMATCH(h);
        EXPECT_EQ(0xA5, raw[0]);  // offset 0 is not written
        EXPECT_EQ(0xA5, raw[1]);
        EXPECT_EQ(c.size, raw[2] | raw[3] << 8 | raw[4] << 16 | uint32_t(raw[5]) << 24);
        EXPECT_EQ(0xFFC0 | c.attributes, raw[12] | raw[13] << 8) << c.pattern;
        EXPECT_EQ(0xA5, raw[14]);
        if (std::strcmp(c.pattern, "REPORT.TXT") == 0) {
            FileDateTime d;
            std::memcpy(&d, raw + 6, 6);
            EXPECT_EQ(7, d.day);
            EXPECT_EQ(3, d.month);
            EXPECT_EQ(94, d.year);
            EXPECT_EQ(0, d.second);
            EXPECT_EQ(30, d.minute);
            EXPECT_EQ(12, d.hour);
        }
    }
}

TEST_F(Matching, EndsAndErrors) {
    char name[128];
    // Nothing found: a valid run whose first call gives 0 and records nothing.
    for (const char *pattern : {"*.XYZ", "NODIR\\*.*"}) {
        TXFILEERRORCLEAR();
        uint16_t h = TXFILEINITMATCH(pattern, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(0, h);
        EXPECT_EQ(0, TXFILEGETMATCH(h, name));
        EXPECT_EQ(0, TXFILEERRORVAL());
        TXFILEDONEMATCH(h);
    }
    // The last accepted name: 1, then 0 with nothing recorded.
    uint16_t h = TXFILEINITMATCH("C:\\WORK\\ONE.TXT", 0, nullptr, nullptr, nullptr);
    TXFILEERRORCLEAR();
    EXPECT_EQ(1, TXFILEGETMATCH(h, name));
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));
    EXPECT_EQ(0, TXFILEERRORVAL());
    TXFILEDONEMATCH(h);
    // Every remaining entry rejected: 0 with the end of the directory recorded as 9.
    h = TXFILEINITMATCH("*.TXT", 0, nullptr, nullptr, "*.TXT");
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));
    EXPECT_EQ(9, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));  // exhausted: nothing more recorded
    EXPECT_EQ(0, TXFILEERRORVAL());
    TXFILEDONEMATCH(h);
    // A directory's date cannot be read: 1 recorded, the run stays on the entry.
    FileDateTime any = Date(1, 1, 207, 0, 0, 0);
    h = TXFILEINITMATCH("WORK", MF_DIRECTORIES, &any, nullptr, nullptr);
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));
    EXPECT_EQ(1, TXFILEERRORVAL());
    EXPECT_STREQ("C:\\WORK", name);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));
    EXPECT_EQ(1, TXFILEERRORVAL());
    TXFILEDONEMATCH(h);
}

TEST_F(Matching, Handles) {
    char name[128];
    uint16_t words[2];
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETMATCH(0, name));
    EXPECT_EQ(0, TXFILEGETMATCHINFO(0, words));
    TXFILEDONEMATCH(0);
    EXPECT_EQ(0, TXFILEERRORVAL());

    uint16_t h = TXFILEINITMATCH("*.TXT", 0, nullptr, nullptr, nullptr);
    TXFILEDONEMATCH(h);
    EXPECT_EQ(0, TXFILEGETMATCH(h, name));  // a finished run
    EXPECT_EQ(11, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETMATCHINFO(h, words));
    EXPECT_EQ(11, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    TXFILEDONEMATCH(h);
    EXPECT_EQ(11, TXFILEERRORVAL());

    // A block of another kind is no match handle.
    TXFILEERRORCLEAR();
    uint16_t other = txf::LocalAlloc(txf::HeapKind::FileObject, 16);
    EXPECT_EQ(0, TXFILEGETMATCH(other, name));
    EXPECT_EQ(11, TXFILEERRORVAL());
    txf::LocalFree(other);
}

TEST_F(Matching, RunsInterleave) {
    uint16_t a = TXFILEINITMATCH("*.TXT", 0, nullptr, nullptr, nullptr);
    uint16_t b = TXFILEINITMATCH("C:\\WORK\\*.TXT", 0, nullptr, nullptr, nullptr);
    Names fromA, fromB;
    char name[128];
    bool moreA = true, moreB = true;
    while (moreA || moreB) {
        if (moreA && (moreA = TXFILEGETMATCH(a, name) == 1)) fromA.insert(name);
        if (moreB && (moreB = TXFILEGETMATCH(b, name) == 1)) fromB.insert(name);
        // Other DOS searches in between do not disturb either run.
        uint8_t block[43] = {};
        txf::DosFindFirst("C:\\*.*", 0, block);
        txf::DosFindClose(block);
    }
    TXFILEDONEMATCH(a);
    TXFILEDONEMATCH(b);
    EXPECT_EQ(5u, fromA.size());
    EXPECT_EQ("C:\\WORK\\ONE.TXT C:\\WORK\\TWO.TXT", Join(fromB));
}

TEST_F(Matching, ReleasesEverything) {
    EXPECT_EQ(0, TXFILEDELETE("A.TEXT"));  // the task's error record exists from here on
    size_t before = txfile_host_heap_in_use();
    uint16_t h = TXFILEINITMATCH("*.*", 0, nullptr, nullptr, "*.BAK");
    char name[128];
    ASSERT_EQ(1, TXFILEGETMATCH(h, name));  // stopped part way
    TXFILEDONEMATCH(h);
    EXPECT_EQ(before, txfile_host_heap_in_use());

    // An allocation that fails: error 10 and nothing left allocated.
    for (unsigned long nth = 1; nth <= 3; ++nth) {
        TXFILEERRORCLEAR();
        txfile_host_fail_allocation(nth);
        EXPECT_EQ(0, TXFILEINITMATCH("*.*", 0, nullptr, nullptr, "*.BAK")) << nth;
        EXPECT_EQ(10, TXFILEERRORVAL()) << nth;
        txfile_host_fail_allocation(0);
        EXPECT_EQ(before, txfile_host_heap_in_use()) << nth;
    }
}

// The caller's name buffer holds 128 bytes: a run whose directory and a 12-byte name
// would not fit is refused instead of writing past it.
TEST_F(Matching, LongDirectoriesAreRefused) {
    // A directory of 115 bytes and a 12-byte name fill 127 bytes and the NUL.
    std::string deep, fits = "C:\\";
    for (int i = 0; i < 12; ++i) deep += "ABCDEFGH/", fits += "ABCDEFGH\\";
    deep += "ABC";
    fits += "ABC\\";
    ASSERT_EQ(115u, fits.size());
    writeHostFile(deep + "/LONGNAME.TXT", "x");
    std::string tooLong = fits + "D\\";
    TXFILEERRORCLEAR();
    uint16_t h = TXFILEINITMATCH((fits + "*.*").c_str(), 0, nullptr, nullptr, nullptr);
    EXPECT_NE(0, h);
    char name[128 + 8];
    std::memset(name, '#', sizeof name);
    ASSERT_EQ(1, TXFILEGETMATCH(h, name));
    EXPECT_EQ(fits + "LONGNAME.TXT", name);
    EXPECT_EQ('#', name[128]);
    TXFILEDONEMATCH(h);
    EXPECT_EQ(0, TXFILEERRORVAL());
    EXPECT_EQ(0, TXFILEINITMATCH((tooLong + "*.*").c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(6, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEINITMATCH(std::string(128, 'A').c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(5, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEINITMATCH(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(5, TXFILEERRORVAL());

    // The current directory in front of a pattern without a path: the search pattern
    // must fit too.
    std::string dos;
    for (int i = 0; i < 6; ++i) dos += "\\ABCDEFGH";
    ASSERT_EQ(0, txf::DosChangeDir(dos.c_str()));  // C:\ + 6 * 9 = 57 bytes
    TXFILEERRORCLEAR();
    EXPECT_EQ(0,
              TXFILEINITMATCH((std::string(70, 'A') + "*").c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(5, TXFILEERRORVAL());
    h = TXFILEINITMATCH((std::string(60, 'A') + "*").c_str(), 0, nullptr, nullptr, nullptr);
    EXPECT_NE(0, h);
    TXFILEDONEMATCH(h);
}

class MatchingKinds : public txftest::TempDrive {};

// Hidden entries, the volume label and host names that DOS cannot show.
TEST_F(MatchingKinds, HiddenLabelAndAliases) {
    writeHostFile(".profile", "h");
    writeHostFile("VISIBLE.TXT", "v");
    writeHostFile("a long name.text", "l");
    ASSERT_EQ(0, txfile_host_set_volume_label('C', "MYDISK"));
    struct Case {
        uint16_t flags;
        const char *names;
    };
    const Case cases[] = {
        {0, "C:\\ALO~361E.TEX C:\\VISIBLE.TXT"},
        {MF_HIDDEN, "C:\\ALO~361E.TEX C:\\PRO~6839 C:\\VISIBLE.TXT"},
        {MF_VOLUME, "C:\\MYDISK"},
        {MF_VOLUME | MF_HIDDEN, "C:\\ALO~361E.TEX C:\\MYDISK C:\\PRO~6839 C:\\VISIBLE.TXT"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.names, Join(Matches("*.*", c.flags))) << c.flags;

    // The hidden bit reaches the MatchInfo; an alias names its entry for the other calls.
    uint16_t h = TXFILEINITMATCH("*.*", MF_HIDDEN, nullptr, nullptr, "V*.*, A*.*");
    MatchInfo info{};
    char name[128];
    ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(h, name, &info));
    TXFILEDONEMATCH(h);
    EXPECT_EQ(FA_HIDDEN | FA_ARCHIVE, info.attributes);
    EXPECT_EQ(1, TXFILEEXISTS("alo~361e.tex"));
    FileDateTime d{};
    EXPECT_EQ(0, txf::GetFileDate(0, "C:\\ALO~361E.TEX", &d));
    EXPECT_EQ("C:\\alo~361e.tex", Join(Matches("alo~361e.tex")));
}

// DOS cuts a pattern's base to 8 and its extension to 3; the caller's spelling is given
// back only when it is the entry's name, never a longer name that does not exist.
TEST_F(MatchingKinds, CutPatternGivesTheEntrysName) {
    writeHostFile("REPORTXY.TXT", "r");
    struct Case {
        const char *pattern, *names;
    };
    const Case cases[] = {
        {"reportxy.txt", "C:\\reportxy.txt"},
        {"reportxyz.txt", "C:\\REPORTXY.TXT"},
        {"ReportXY.TxtX", "C:\\REPORTXY.TXT"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.names, Join(Matches(c.pattern))) << c.pattern;
}
