// File dates on real files of a temporary drive: by name, by handle, and the current
// date, checked against the host's own view of the modification time.
#include "dates/file_date.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "dates/date_records.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

using txf::GetFileDate;
using txf::SetFileDate;

using txftest::Date;
using txftest::Show;

namespace {

class FileDates : public txftest::TempDrive {};

}  // namespace

TEST_F(FileDates, SetAndReadBackByName) {
    writeHostFile("A.TXT", "a");
    struct Case {
        FileDateTime set, back;
    };
    const Case cases[] = {
        {Date(31, 12, 99, 58, 59, 23), Date(31, 12, 99, 58, 59, 23)},
        {Date(1, 1, 100, 2, 0, 0), Date(1, 1, 100, 2, 0, 0)},
        // 59 is stored as the field 30, which the packing reads as second 60; the host
        // keeps it as a time, so the file reads back as the next minute.
        {Date(7, 3, 94, 59, 30, 12), Date(7, 3, 94, 0, 31, 12)},
        {Date(31, 12, 99, 59, 59, 23), Date(1, 1, 100, 0, 0, 0)},
        {Date(7, 3, 94, 1, 30, 12), Date(7, 3, 94, 2, 30, 12)},
        {Date(1, 6, 79, 0, 0, 12), Date(1, 6, 207, 0, 0, 12)},  // year byte 79 wraps
        {Date(29, 2, 124, 10, 20, 8), Date(29, 2, 124, 10, 20, 8)},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(0, SetFileDate(0, "a.txt", &c.set)) << Show(c.set);
        FileDateTime got{};
        ASSERT_EQ(0, GetFileDate(0, "A.TXT", &got));
        EXPECT_EQ(Show(c.back), Show(got)) << Show(c.set);
    }
}

// The date is the host's modification time in local time.
TEST_F(FileDates, HostModificationTimeInLocalTime) {
    writeHostFile("B.TXT", "b");
    std::tm tm{};
    tm.tm_year = 2019 - 1900;
    tm.tm_mon = 6;  // July
    tm.tm_mday = 14;
    tm.tm_hour = 16;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    struct utimbuf times {};
    times.actime = times.modtime = std::mktime(&tm);
    ASSERT_EQ(0, utime(host("B.TXT").c_str(), &times));
    FileDateTime got{};
    ASSERT_EQ(0, GetFileDate(0, "C:\\B.TXT", &got));
    EXPECT_EQ(Show(Date(14, 7, 119, 30, 45, 16)), Show(got));

    FileDateTime set = Date(2, 1, 121, 8, 7, 6);
    ASSERT_EQ(0, SetFileDate(0, "B.TXT", &set));
    struct stat st {};
    ASSERT_EQ(0, stat(host("B.TXT").c_str(), &st));
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(2021, local.tm_year + 1900);
    EXPECT_EQ(0, local.tm_mon);
    EXPECT_EQ(2, local.tm_mday);
    EXPECT_EQ(6, local.tm_hour);
    EXPECT_EQ(7, local.tm_min);
    EXPECT_EQ(8, local.tm_sec);
}

TEST_F(FileDates, MissingFileLeavesTheRecord) {
    FileDateTime got = Date(9, 9, 99, 9, 9, 9);
    EXPECT_EQ(5, GetFileDate(0, "NOSUCH.TXT", &got));  // file not found
    EXPECT_EQ(Show(Date(9, 9, 99, 9, 9, 9)), Show(got));
    EXPECT_EQ(6, GetFileDate(0, "NODIR\\A.TXT", &got));  // path not found
    EXPECT_EQ(5, SetFileDate(0, "NOSUCH.TXT", &got));
}

TEST_F(FileDates, CurrentDate) {
    std::time_t before = std::time(nullptr);
    FileDateTime now{};
    EXPECT_EQ(0, TXFILECURRENTDATE(&now));
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(0, TXFILECURRENTDATE(nullptr));

    // The record names a local time between the two readings of the host clock.
    std::tm tm{};
    tm.tm_year = now.year;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    EXPECT_GE(t, before - 1);
    EXPECT_LE(t, after + 1);
}

TEST_F(FileDates, ByHandle) {
    writeHostFile("H.TXT", "h");
    char name[] = "H.TXT";
    uint16_t file = TXFILEOPEN(name, 0);
    ASSERT_NE(0, file);
    FileDateTime set = Date(24, 12, 95, 31, 59, 18), got{};
    EXPECT_EQ(1, TXFILESETDATE(file, &set));
    EXPECT_EQ(1, TXFILEGETDATE(file, &got));
    EXPECT_EQ(Show(Date(24, 12, 95, 32, 59, 18)), Show(got));

    // A 0 handle or a null record: 0 and nothing recorded.
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEGETDATE(0, &got));
    EXPECT_EQ(0, TXFILESETDATE(0, &set));
    EXPECT_EQ(0, TXFILEGETDATE(file, nullptr));
    EXPECT_EQ(0, TXFILESETDATE(file, nullptr));
    EXPECT_EQ(0, TXFILEERRORVAL());
    EXPECT_EQ(1, TXFILECLOSE(file));

    // A closed file, and a match handle given as a file handle: refused with 11.
    EXPECT_EQ(0, TXFILEGETDATE(file, &got));
    EXPECT_EQ(11, TXFILEERRORVAL());
    uint16_t run = TXFILEINITMATCH("*.*", 0, nullptr, nullptr, nullptr);
    ASSERT_NE(0, run);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILESETDATE(run, &set));
    EXPECT_EQ(11, TXFILEERRORVAL());
    // ... and the reverse.
    file = TXFILEOPEN(name, 0);
    TXFILEERRORCLEAR();
    char found[128];
    EXPECT_EQ(0, TXFILEGETMATCH(file, found));
    EXPECT_EQ(11, TXFILEERRORVAL());
    TXFILECLOSE(file);
    TXFILEDONEMATCH(run);
}
