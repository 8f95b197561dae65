// Matching runs and name operations against the finer points callers rely on: the order
// of the filters, what the name buffer holds when a run ends, which search flags reach
// DOS, the volume label and "." / ".." records, devices in the existence test, and
// alias look-ups in a folder that changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "dates/date_records.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

using txftest::Date;

namespace {

class MatchConformance : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        writeHostFile("A.TXT", "a");
        writeHostFile("WORK/B.TXT", "bb");
        writeHostFile("WORK/C.TXT", "ccc");
        fs::create_directory(host("WORK/SUB"));
    }

    // The outcome of the first TXFILEGETMATCHEXTENDED call of a run: "result/error name".
    static std::string First(const char *pattern, uint16_t flags, const FileDateTime *latest,
                             const char *exclusions) {
        uint16_t h = TXFILEINITMATCH(pattern, flags, latest, nullptr, exclusions);
        EXPECT_NE(0, h) << pattern;
        char name[128] = "";
        TXFILEERRORCLEAR();
        int r = TXFILEGETMATCHEXTENDED(h, name, nullptr);
        std::string out = std::to_string(r) + "/" + std::to_string(TXFILEERRORVAL()) + " " + name;
        TXFILEDONEMATCH(h);
        return out;
    }
};

}  // namespace

// Kind, then the dates, then the exclusions: a date that cannot be read stops the run
// even on an entry that the exclusions would have left out, while an entry the kind
// filter rejects is never opened.
TEST_F(MatchConformance, FiltersRunInTheirOrder) {
    const FileDateTime any = Date(1, 1, 207, 0, 0, 0);
    struct Case {
        const char *pattern;
        uint16_t flags;
        const FileDateTime *latest;
        const char *exclusions, *outcome;
    };
    const Case cases[] = {
        // "." is a directory: its date cannot be read (1), although "*" would exclude it.
        {"C:\\WORK\\*.*", MF_DIRECTORIES | MF_FILES, &any, "*", "0/1 C:\\WORK\\."},
        // Directories only: the files are rejected by kind before any date is read.
        {"C:\\WORK\\*.TXT", MF_DIRECTORIES, &any, nullptr, "0/9 C:\\WORK\\C.TXT"},
        // Every entry excluded: 9 at the end, the buffer holds the last name examined.
        {"C:\\WORK\\*.TXT", 0, &any, "*.TXT", "0/9 C:\\WORK\\C.TXT"},
        {"C:\\WORK\\*.TXT", 0, &any, "B.*", "1/0 C:\\WORK\\C.TXT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outcome, First(c.pattern, c.flags, c.latest, c.exclusions))
            << c.pattern << " " << c.flags;
}

// With both date filters an entry's date is read once: the DOS calls of one accepted
// name are those of one reading (open, ask, close) and the look-ahead.
TEST_F(MatchConformance, AnEntrysDateIsReadOnce) {
    const FileDateTime early = Date(1, 1, 80, 0, 0, 0), late = Date(1, 1, 207, 0, 0, 0);
    struct Case {
        const FileDateTime *latest, *earliest;
        unsigned long calls;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1}, {&late, nullptr, 4}, {nullptr, &early, 4}, {&late, &early, 4}};
    for (const Case &c : cases) {
        uint16_t h = TXFILEINITMATCH("C:\\WORK\\*.TXT", 0, c.latest, c.earliest, nullptr);
        char name[128];
        txfile_host_reset_counters();
        EXPECT_EQ(1, TXFILEGETMATCH(h, name));
        EXPECT_EQ(c.calls, txfile_host_dos_calls()) << !!c.latest << !!c.earliest;
        TXFILEDONEMATCH(h);
    }
}

// Only bits 1 to 6 of the search flags reach DOS; bit 0 matters only beside bit 5.
TEST_F(MatchConformance, SearchFlagsThatReachDos) {
    ASSERT_EQ(0, txfile_host_set_volume_label('C', "LABEL"));
    struct Case {
        const char *pattern;
        uint16_t flags;
        const char *names;
    };
    const Case cases[] = {
        {"C:\\WORK\\*.*", 0xFF81, "C:\\WORK\\B.TXT C:\\WORK\\C.TXT"},  // as flags 0
        {"C:\\WORK\\*.*", MF_FILES, "C:\\WORK\\B.TXT C:\\WORK\\C.TXT"},
        {"C:\\WORK\\*.*", 0xFF80 | MF_DIRECTORIES, "C:\\WORK\\. C:\\WORK\\.. C:\\WORK\\SUB"},
        {"C:\\WORK\\*.*", MF_VOLUME, ""},  // the label is in the root only
        {"C:\\*.*", MF_VOLUME, "C:\\LABEL"},
        {"C:\\WORK\\.", MF_DIRECTORIES, "C:\\WORK\\."},
        {"C:\\WORK\\..", MF_DIRECTORIES, "C:\\WORK\\.."},
        {"C:\\WORK\\.", 0, ""},  // "." is a directory
    };
    for (const Case &c : cases) {
        uint16_t h = TXFILEINITMATCH(c.pattern, c.flags, nullptr, nullptr, nullptr);
        ASSERT_NE(0, h);
        std::string names;
        char name[128];
        while (TXFILEGETMATCH(h, name)) {
            if (!names.empty()) names.push_back(' ');
            names.append(name);
        }
        TXFILEDONEMATCH(h);
        EXPECT_EQ(c.names, names) << c.pattern << " " << c.flags;
    }
}

// The records of the label and of "." and "..": no attribute bit for a label, the
// directory bit for the others, size 0; the reserved word and bits 6-15 untouched.
TEST_F(MatchConformance, LabelAndDotRecords) {
    ASSERT_EQ(0, txfile_host_set_volume_label('C', "LABEL"));
    struct Case {
        const char *pattern;
        uint16_t flags, attributes;
    };
    const Case cases[] = {
        {"C:\\*.*", MF_VOLUME, 0},
        {"C:\\WORK\\.", MF_DIRECTORIES, FA_DIRECTORY},
        {"C:\\WORK\\..", MF_DIRECTORIES, FA_DIRECTORY},
    };
    for (const Case &c : cases) {
        uint16_t h = TXFILEINITMATCH(c.pattern, c.flags, nullptr, nullptr, nullptr);
        MatchInfo info;
        std::memset(&info, 0xFF, sizeof info);
        char name[128];
        ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(h, name, &info)) << c.pattern;
        TXFILEDONEMATCH(h);
        // Copies: the packed record's fields need not be aligned.
        const uint16_t reserved = info.reserved, attributes = info.attributes;
        const uint32_t size = info.size;
        EXPECT_EQ(0xFFFF, reserved);
        EXPECT_EQ(0u, size);
        EXPECT_EQ(0xFFC0 | c.attributes, attributes) << c.pattern;
        EXPECT_GE(info.date.year, 80) << c.pattern;
    }
}

// A device is there in every directory: the existence test asks DOS about the full
// name in the current directory and finds it.
TEST_F(MatchConformance, DevicesExistEverywhere) {
    for (const char *name : {"LPT1", "nul", "C:\\WORK\\PRN", "NUL.TXT"}) {
        TXFILEERRORCLEAR();
        EXPECT_EQ(1, TXFILEEXISTS(name)) << name;
        EXPECT_EQ(0, TXFILEERRORVAL()) << name;
    }
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEEXISTS("LPT4"));
    EXPECT_EQ(5, TXFILEERRORVAL());
}

namespace {

class AliasConformance : public txftest::TempDrive {
  protected:
    // The host name a DOS name resolves to, or "" when it names nothing.
    std::string Resolve(const char *dosName) {
        char path[4096];
        if (txfile_host_resolve(dosName, path, sizeof path) != 0) return "";
        std::error_code ec;
        if (!fs::exists(path, ec)) return "";
        return fs::path(path).filename().string();
    }
    // Dates the folder's last change an hour back, as for a folder of older files.
    void Age(const char *dir) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, host(dir).c_str(), times, 0));
    }
};

}  // namespace

// Aliases and names in other letter case resolve by what the folder holds now, also
// in a folder that has not changed for a while and changes between two look-ups.
TEST_F(AliasConformance, LookUpsFollowTheFolder) {
    writeHostFile("WORK/a long name.text", "1");
    writeHostFile("WORK/a long note.text", "2");
    writeHostFile("WORK/Report.txt", "3");
    Age("WORK");
    EXPECT_EQ("a long name.text", Resolve("C:\\WORK\\ALO~361E.TEX"));
    EXPECT_EQ("a long note.text", Resolve("C:\\WORK\\ALO~2E98.TEX"));
    EXPECT_EQ("Report.txt", Resolve("C:\\WORK\\REPORT.TXT"));
    EXPECT_EQ("", Resolve("C:\\WORK\\ALO~3678.TEX"));

    // The first entry goes and another comes: the alias of the one gone names nothing,
    // the newcomer has its own.
    fs::remove(host("WORK/a long name.text"));
    writeHostFile("WORK/a long nail.text", "4");
    EXPECT_EQ("", Resolve("C:\\WORK\\ALO~361E.TEX"));
    EXPECT_EQ("a long nail.text", Resolve("C:\\WORK\\ALO~3678.TEX"));
    EXPECT_EQ("a long note.text", Resolve("C:\\WORK\\ALO~2E98.TEX"));

    // A name equal but for case that comes first in byte order wins from now on.
    Age("WORK");
    EXPECT_EQ("Report.txt", Resolve("C:\\WORK\\report.txt"));
    writeHostFile("WORK/REPORT.txt", "5");
    EXPECT_EQ("REPORT.txt", Resolve("C:\\WORK\\report.txt"));

    // The library's own calls see the same.
    Age("WORK");
    uint16_t h = TXFILEINITMATCH("C:\\WORK\\*.TEX", 0, nullptr, nullptr, nullptr);
    char name[128];
    ASSERT_EQ(1, TXFILEGETMATCH(h, name));
    TXFILEDONEMATCH(h);
    EXPECT_EQ(1, TXFILEEXISTS(name)) << name;
    fs::remove(host("WORK/a long nail.text"));
    fs::remove(host("WORK/a long note.text"));
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEEXISTS(name)) << name;
    EXPECT_EQ(5, TXFILEERRORVAL());
}
