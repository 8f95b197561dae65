// Sizes, dates and attributes of matching runs over a folder with every kind of entry:
// files and directories, read-only and hidden ones, links inside and outside the drive,
// dangling and looping links, a pipe, host files named as devices, names that need
// aliases, a file too large for 32 bits and dates before 1980. Runs that ask for the
// MatchInfo and runs that do not must list the same entries, and the details of each
// must be what the host gives, whichever calls the caller mixes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class ListingDetails : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        for (const char *f : {"REPORT.TXT", "Report.txt", "notes.txt", "Mixed.Txt", "README",
                              "READ.ME", "LOCKED.TXT", "LongFileName.txt", "another long name.txt",
                              "x.tar.gz", ".profile", ".hidden.txt", "NUL", "lpt1.txt", "PRN.TXT",
                              "OLD.TXT", "DIR/INNER.TXT", "Long Directory/FILE.TXT", ".git/HEAD"})
            writeHostFile(f, std::string("data of ") + f);
        fs::create_directory(host("RODIR"));
        writeHostFile("OUT/FILE.TXT", "outside");  // moved out of the drive below
        fs::rename(host("OUT"), outside_.path() / "OUT");
        fs::create_symlink("REPORT.TXT", host("INFILE.TXT"));
        fs::create_symlink("DIR", host("INDIR"));
        fs::create_symlink("LOCKED.TXT", host("ROLINK.TXT"));
        fs::create_symlink(outside_.path() / "OUT/FILE.TXT", host("OUTFILE.TXT"));
        fs::create_symlink(outside_.path() / "OUT", host("OUTDIR"));
        fs::create_symlink("../../elsewhere.txt", host("UP.TXT"));
        fs::create_symlink("NOWHERE.TXT", host("DANGLE.TXT"));
        fs::create_symlink("LOOP.TXT", host("LOOP.TXT"));
        ASSERT_EQ(0, mkfifo(host("PIPE.TXT").c_str(), 0644));
        {
            int fd = open(host("BIG.DAT").c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_LE(0, fd);
            ASSERT_EQ(0, ftruncate(fd, 5LL << 30));  // sparse, 5 GiB
            close(fd);
        }
        // Fixed dates: one a second apart in name order, OLD.TXT before 1980.
        int second = 0;
        for (const char *f : {"REPORT.TXT",
                              "Report.txt",
                              "notes.txt",
                              "Mixed.Txt",
                              "README",
                              "READ.ME",
                              "LOCKED.TXT",
                              "LongFileName.txt",
                              "another long name.txt",
                              "x.tar.gz",
                              ".profile",
                              ".hidden.txt",
                              "NUL",
                              "lpt1.txt",
                              "PRN.TXT",
                              "BIG.DAT",
                              "DIR/INNER.TXT",
                              "RODIR",
                              "Long Directory",
                              ".git",
                              "DIR",
                              ""})
            SetTime(f, 2024, 3, 7, 14, 5, second += 2);
        SetTime("OLD.TXT", 1975, 6, 1, 12, 0, 0);
        chmod(host("LOCKED.TXT").c_str(), 0444);
        chmod(host("RODIR").c_str(), 0555);
    }

    void SetTime(const std::string &rel, int y, int mo, int d, int h, int mi, int s) {
        struct tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = mktime(&tm);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(0, utimensat(AT_FDCWD, host(rel).c_str(), times, AT_SYMLINK_NOFOLLOW)) << rel;
    }

    txftest::TempDir outside_;
};

std::string Describe(const char *name, const MatchInfo &info) {
    char line[160];
    const FileDateTime &d = info.date;
    std::string a = "-----";
    if (info.attributes & FA_DIRECTORY) a[0] = 'd';
    if (info.attributes & FA_READONLY) a[1] = 'r';
    if (info.attributes & FA_HIDDEN) a[2] = 'h';
    if (info.attributes & FA_SYSTEM) a[3] = 's';
    if (info.attributes & FA_ARCHIVE) a[4] = 'a';
    std::snprintf(line, sizeof line, "%s %lu %04d-%02d-%02d %02d:%02d:%02d %s", name,
                  static_cast<unsigned long>(info.size), d.year + 1900, d.month, d.day, d.hour,
                  d.minute, d.second, a.c_str());
    return line;
}

// The entries of a run, each with its details, or its names alone from a run that
// never asks for details.
Lines Run(const char *pattern, uint16_t flags, bool details) {
    uint16_t h = TXFILEINITMATCH(pattern, flags, nullptr, nullptr, nullptr);
    EXPECT_NE(0, h);
    Lines out;
    char name[128];
    MatchInfo info{};
    while (TXFILEGETMATCHEXTENDED(h, name, details ? &info : nullptr))
        out.push_back(details ? Describe(name, info) : name);
    TXFILEDONEMATCH(h);
    return out;
}

Lines WithDetails(const char *pattern, uint16_t flags) { return Run(pattern, flags, true); }
Lines NamesOnly(const char *pattern, uint16_t flags) { return Run(pattern, flags, false); }

std::string NameOf(const std::string &line) { return line.substr(0, line.find(' ')); }

const uint16_t kEverything =
    MF_FILES | MF_READONLY | MF_HIDDEN | MF_SYSTEM | MF_DIRECTORIES | MF_ARCHIVE;

}  // namespace

TEST_F(ListingDetails, EveryKindOfEntry) {
    // Host order; links that lead out of the drive, nowhere or round, and the pipe, are
    // not listed; a link shows what it leads to.
    const Lines want = {
        "C:\\GIT~F474 0 2024-03-07 14:05:40 d-h--",
        "C:\\HID~E65F.TXT 19 2024-03-07 14:05:24 --h-a",
        "C:\\PRO~6839 16 2024-03-07 14:05:22 --h-a",
        "C:\\BIG.DAT 4294967295 2024-03-07 14:05:32 ----a",
        "C:\\DIR 0 2024-03-07 14:05:42 d----",
        "C:\\INDIR 0 2024-03-07 14:05:42 d----",
        "C:\\INFILE.TXT 18 2024-03-07 14:05:02 ----a",
        "C:\\LOCKED.TXT 18 2024-03-07 14:05:14 -r--a",
        "C:\\LON~85AC 0 2024-03-07 14:05:38 d----",
        "C:\\LON~161E.TXT 24 2024-03-07 14:05:16 ----a",
        "C:\\MIXED.TXT 17 2024-03-07 14:05:08 ----a",
        "C:\\NUL~402D 11 2024-03-07 14:05:26 ----a",
        "C:\\OLD.TXT 15 1980-01-01 00:00:00 ----a",
        "C:\\PRN~5A47.TXT 15 2024-03-07 14:05:30 ----a",
        "C:\\READ.ME 15 2024-03-07 14:05:12 ----a",
        "C:\\README 14 2024-03-07 14:05:10 ----a",
        "C:\\REPORT.TXT 18 2024-03-07 14:05:02 ----a",
        "C:\\RODIR 0 2024-03-07 14:05:36 dr---",
        "C:\\ROLINK.TXT 18 2024-03-07 14:05:14 -r--a",
        "C:\\REP~111A.TXT 18 2024-03-07 14:05:04 ----a",
        "C:\\ANO~27A5.TXT 29 2024-03-07 14:05:18 ----a",
        "C:\\LPT~DC93.TXT 16 2024-03-07 14:05:28 ----a",
        "C:\\NOTES.TXT 17 2024-03-07 14:05:06 ----a",
        "C:\\XTA~0879.GZ 16 2024-03-07 14:05:20 ----a",
    };
    const Lines all = WithDetails("C:\\*.*", kEverything);
    EXPECT_EQ(want, all);
    // Every other choice of kinds and patterns gives a part of that list, in its order,
    // with the same details; the run without details gives the same names.
    std::map<std::string, std::string> byName;
    for (const std::string &line : all) byName[NameOf(line)] = line;
    const char *patterns[] = {"C:\\*.*", "C:\\*.TXT", "C:\\*", "C:\\R*.*", "C:\\?O*.*"};
    const uint16_t kinds[] = {0,          MF_FILES,       MF_READONLY | MF_ARCHIVE,
                              MF_HIDDEN,  MF_DIRECTORIES, MF_DIRECTORIES | MF_FILES,
                              kEverything};
    for (const char *pattern : patterns) {
        for (uint16_t flags : kinds) {
            const Lines lines = WithDetails(pattern, flags);
            Lines names;
            for (const std::string &line : lines) {
                names.push_back(NameOf(line));
                EXPECT_EQ(byName[NameOf(line)], line) << pattern << " flags " << flags;
            }
            EXPECT_EQ(names, NamesOnly(pattern, flags)) << pattern << " flags " << flags;
        }
    }
    EXPECT_EQ((Lines{"C:\\DIR", "C:\\INDIR", "C:\\LON~85AC", "C:\\RODIR"}),
              NamesOnly("C:\\*.*", MF_DIRECTORIES));
    EXPECT_EQ((Lines{"C:\\INFILE.TXT", "C:\\LOCKED.TXT", "C:\\LON~161E.TXT", "C:\\MIXED.TXT",
                     "C:\\OLD.TXT", "C:\\PRN~5A47.TXT", "C:\\REPORT.TXT", "C:\\ROLINK.TXT",
                     "C:\\REP~111A.TXT", "C:\\ANO~27A5.TXT", "C:\\LPT~DC93.TXT", "C:\\NOTES.TXT"}),
              NamesOnly("C:\\*.TXT", 0));
}

TEST_F(ListingDetails, DotEntriesAndNamesWithoutWildcards) {
    EXPECT_EQ(
        (Lines{"C:\\DIR\\. 0 2024-03-07 14:05:42 d----", "C:\\DIR\\.. 0 2024-03-07 14:05:44 d----",
               "C:\\DIR\\INNER.TXT 21 2024-03-07 14:05:34 ----a"}),
        WithDetails("C:\\DIR\\*.*", MF_DIRECTORIES | MF_FILES));
    EXPECT_EQ((Lines{"c:\\report.txt 18 2024-03-07 14:05:02 ----a"}),
              WithDetails("c:\\report.txt", 0));
    EXPECT_EQ((Lines{"C:\\rolink.txt 18 2024-03-07 14:05:14 -r--a"}),
              WithDetails("C:\\rolink.txt", 0));
    EXPECT_EQ((Lines{}), WithDetails("C:\\OUTFILE.TXT", 0));
    EXPECT_EQ((Lines{}), WithDetails("C:\\DANGLE.TXT", 0));
}

// Runs that ask for details on some calls only, interleaved with each other: each entry
// still gets its own details.
TEST_F(ListingDetails, MixedCallsAndInterleavedRuns) {
    const Lines all = WithDetails("C:\\*.*", kEverything);
    uint16_t a = TXFILEINITMATCH("C:\\*.*", kEverything, nullptr, nullptr, nullptr);
    uint16_t b = TXFILEINITMATCH("C:\\*.*", kEverything, nullptr, nullptr, nullptr);
    ASSERT_NE(0, a);
    ASSERT_NE(0, b);
    char name[128];
    MatchInfo info{};
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 2) {
            ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(a, name, &info));
            EXPECT_EQ(all[i], Describe(name, info));
            ASSERT_EQ(1, TXFILEGETMATCH(b, name));
            EXPECT_EQ(NameOf(all[i]), name);
        } else {
            ASSERT_EQ(1, TXFILEGETMATCH(a, name));
            EXPECT_EQ(NameOf(all[i]), name);
            ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(b, name, &info));
            EXPECT_EQ(all[i], Describe(name, info));
        }
    }
    EXPECT_EQ(0, TXFILEGETMATCH(a, name));
    EXPECT_EQ(0, TXFILEGETMATCHEXTENDED(b, name, &info));
    TXFILEDONEMATCH(a);
    TXFILEDONEMATCH(b);
}

// An entry removed after the run listed the folder: a caller who takes the details does
// not get it, as a listing made after the removal would not have shown it; a caller
// who takes names only gets the listing as it was.
TEST_F(ListingDetails, EntriesRemovedAfterTheListing) {
    char name[128];
    MatchInfo info{};
    uint16_t h = TXFILEINITMATCH("C:\\RE*.*", 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(h, name, &info));
    EXPECT_STREQ("C:\\READ.ME", name);
    fs::remove(host("README"));  // the entry the run looks ahead to
    TXFILEERRORCLEAR();
    ASSERT_EQ(1, TXFILEGETMATCHEXTENDED(h, name, &info));
    EXPECT_EQ("C:\\REPORT.TXT 18 2024-03-07 14:05:02 ----a", Describe(name, info));
    EXPECT_EQ(0, TXFILEERRORVAL());
    TXFILEDONEMATCH(h);

    h = TXFILEINITMATCH("C:\\RE*.*", 0, nullptr, nullptr, nullptr);
    fs::remove(host("READ.ME"));
    ASSERT_EQ(1, TXFILEGETMATCH(h, name));
    EXPECT_STREQ("C:\\READ.ME", name);
    TXFILEDONEMATCH(h);
}
