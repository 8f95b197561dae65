// The txfile command's ls, mkdir, rm, mv and date on folders of real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/shell.h"

namespace fs = std::filesystem;

namespace {

using Result = txftest::ShellResult;

// Runs the command in `dir` (mounted as C: by default) with stderr folded into stdout.
Result Txfile(const fs::path &dir, const std::string &args, const std::string &env = "") {
    // The two variables are removed first so that the developer's own settings cannot change the
    // output, and `env` follows so that a test can set them again. `args` goes to bash as it
    // stands: callers must quote wildcards and backslashes themselves.
    return txftest::RunBash("cd '" + dir.string() + "' && env -u TXFILE_DRIVE -u TXFILE_WININI " +
                                env + " " + TXFILE_CLI + " " + args,
                            "", true);
}

void Write(const fs::path &p, const std::string &bytes) {
    // Binary mode keeps the byte count exact, which the sizes in the listing rely on. The
    // temporary stream closes at the end of the statement, so the contents are written before a
    // command or SetTime touches the file.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Sets the modification time from a local time, with seconds left at 0. The -1 in tm_isdst lets
// mktime work out whether summer time applies. Call it after Write, since writing renews the time.
void SetTime(const fs::path &p, int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    struct utimbuf t {};
    t.actime = t.modtime = std::mktime(&tm);
    utime(p.c_str(), &t);
}

class CliFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lower-case host names are deliberate company for NOTES.TXT: the tests reach them as
        // REPORT.TXT and DATA.CSV, whatever the case on the host.
        Write(dir_.path() / "report.txt", std::string(1234, 'r'));
        Write(dir_.path() / "NOTES.TXT", "notes\r\n");
        Write(dir_.path() / "data.csv", "1,2\n");
        // These two files get fixed dates on either side of 2000 for the date filters; data.csv
        // and win.ini keep the time at which they were written.
        SetTime(dir_.path() / "report.txt", 1994, 3, 7, 14, 5);
        SetTime(dir_.path() / "NOTES.TXT", 2024, 12, 25, 9, 30);
        std::string ini = (dir_.path() / "win.ini").string();
        // The settings file lies in the listed folder, so it turns up as WIN.INI in the listings.
        // It affects the formats when a test passes iniEnv_ to Txfile.
        Write(ini, "[intl]\nsShortDate=dd.MM.yyyy\nsDate=.\niTime=1\niTLZero=1\n");
        iniEnv_ = "TXFILE_WININI='" + ini + "'";
    }
    txftest::TempDir dir_;
    std::string iniEnv_;
};

}  // namespace

TEST_F(CliFiles, LsLongListsSizesAndDates) {
    // The single quotes keep bash from expanding the pattern, which on a case-sensitive host would
    // find NOTES.TXT but miss report.txt.
    Result r = Txfile(dir_.path(), "ls -l '*.TXT'");
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(
        "         7  12/25/24    9:30 AM  ----a  NOTES.TXT\n"
        "      1234  3/7/94      2:05 PM  ----a  REPORT.TXT\n",
        r.out);
    // Under the user's WIN.INI settings.
    r = Txfile(dir_.path(), "ls -l '*.txt'", iniEnv_);
    // The same two files under the other formats: 9:30 gains a leading zero from iTLZero=1, and
    // 2:05 PM becomes 14:05 through iTime=1.
    EXPECT_EQ(
        "         7  25.12.2024    09:30  ----a  NOTES.TXT\n"
        "      1234  07.03.1994    14:05  ----a  REPORT.TXT\n",
        r.out);
}

TEST_F(CliFiles, LsFilters) {
    struct Case {
        const char *args, *out;
        int status;
    };
    // The --older bound is inclusive: REPORT.TXT, dated 14:05, is listed for 14:05 of that day. A
    // bound without a time means midnight, so the bare date leaves it out. Finding nothing gives
    // status 1, an unreadable option value 2.
    const Case cases[] = {
        {"ls '*.*'", "DATA.CSV\nNOTES.TXT\nREPORT.TXT\nWIN.INI\n", 0},
        {"ls", "DATA.CSV\nNOTES.TXT\nREPORT.TXT\nWIN.INI\n", 0},
        {"ls '*.TXT' --newer 2000-01-01", "NOTES.TXT\n", 0},
        {"ls '*.TXT' --older '1994-03-07 14:05'", "REPORT.TXT\n", 0},
        {"ls '*.TXT' --older 1994-03-07", "txfile: ls: nothing matches *.TXT\n", 1},
        {"ls '*.*' --exclude '*.TXT, *.INI'", "DATA.CSV\n", 0},
        {"ls '*.XYZ'", "txfile: ls: nothing matches *.XYZ\n", 1},
        {"ls --dirs", "txfile: ls: nothing matches *.*\n", 1},
        {"ls --newer yesterday",
         "txfile: ls: --newer: 'yesterday' is not a date (YYYY-MM-DD[ HH:MM[:SS]]) (see 'txfile "
         "ls --help')\n",
         2},
    };
    // These cases must run before any folder is made below, because `ls --dirs` expects to find
    // nothing.
    for (const Case &c : cases) {
        Result r = Txfile(dir_.path(), c.args);
        EXPECT_EQ(c.out, r.out) << c.args;
        EXPECT_EQ(c.status, r.status) << c.args;
    }
    fs::create_directory(dir_.path() / "sub");
    Result r = Txfile(dir_.path(), "mkdir 'SUB\\INNER'");
    EXPECT_EQ(0, r.status) << r.out;
    r = Txfile(dir_.path(), "ls 'SUB\\*.*' --dirs");
    // A subfolder lists its "." and ".." entries as well, while the root, as the next listing
    // shows, has neither.
    EXPECT_EQ("SUB\\.\nSUB\\..\nSUB\\INNER\n", r.out);
    r = Txfile(dir_.path(), "ls '*.*' --dirs --newer 2000-01-01");
    // NOTES.TXT is also newer than 2000 but is no directory, so both conditions have to hold; SUB
    // was made just now and passes.
    EXPECT_EQ("SUB\n", r.out);
    // A directory's name matches the directory, which only --dirs lists: say so.
    for (const char *args : {"ls SUB", "ls 'SUB\\'"}) {
        r = Txfile(dir_.path(), args);
        EXPECT_EQ(1, r.status) << args;
        EXPECT_NE(std::string::npos, r.out.find("is a directory: list it with 'SUB\\*.*'"))
            << args << ": " << r.out;
    }
    // A name that matches nothing at all gets the plain message, without the hint about
    // directories.
    r = Txfile(dir_.path(), "ls 'SUB\\INNER\\NOPE.TXT'");
    EXPECT_EQ("txfile: ls: nothing matches SUB\\INNER\\NOPE.TXT\n", r.out);
}

TEST_F(CliFiles, MkdirRmMv) {
    // Arguments are handled in the order given, so IN exists by the time IN\OLD is made inside it.
    EXPECT_EQ(0, Txfile(dir_.path(), "mkdir IN 'IN\\OLD'").status);
    EXPECT_TRUE(fs::is_directory(dir_.path() / "IN" / "OLD"));
    EXPECT_EQ(0, Txfile(dir_.path(), "mv REPORT.TXT 'IN\\OLD\\R94.TXT'").status);
    EXPECT_TRUE(fs::exists(dir_.path() / "IN" / "OLD" / "R94.TXT"));
    // An existing target is not replaced: the move fails with error 1, and both files stay for the
    // deletions below.
    Result r = Txfile(dir_.path(), "mv NOTES.TXT DATA.CSV");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.out.find("txfile: mv: NOTES.TXT -> DATA.CSV: Access denied (error 1)"))
        << r.out;
    // IN still holds OLD, and a folder that is not empty cannot be removed.
    r = Txfile(dir_.path(), "rm IN");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("txfile: rm: 'IN': Access denied (error 1)")) << r.out;
    // POSIX lets a read-only file be unlinked if its folder is writable, so the refusal comes from
    // following DOS rules. The failure does not stop the run: DATA.CSV is still deleted, and the
    // status reports 1.
    chmod((dir_.path() / "NOTES.TXT").c_str(), 0444);
    r = Txfile(dir_.path(), "rm NOTES.TXT DATA.CSV");
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(fs::exists(dir_.path() / "NOTES.TXT"));
    EXPECT_FALSE(fs::exists(dir_.path() / "data.csv"));
    // The order matters: the file goes first, then OLD, then IN, so each folder is empty when its
    // turn comes.
    EXPECT_EQ(0, Txfile(dir_.path(), "rm 'IN\\OLD\\R94.TXT' 'IN\\OLD' IN").status);
    EXPECT_FALSE(fs::exists(dir_.path() / "IN"));
    // A wildcard names no file to DOS: refused, and nothing is deleted.
    r = Txfile(dir_.path(), "rm '*.TXT' DATA.CSV");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.out.find("wildcards are not expanded")) << r.out;
    EXPECT_TRUE(fs::exists(dir_.path() / "NOTES.TXT"));
    // Calls that are wrong in themselves give 2, as with a wildcard, no name or a missing target;
    // a refusal by the file system gives 1.
    EXPECT_EQ(2, Txfile(dir_.path(), "rm 'REPOR?.TXT'").status);
    EXPECT_EQ(2, Txfile(dir_.path(), "rm").status);
    EXPECT_EQ(2, Txfile(dir_.path(), "mv A").status);
}

TEST_F(CliFiles, Date) {
    // Names are printed as typed, not in the upper case that ls uses.
    Result r = Txfile(dir_.path(), "date REPORT.TXT notes.txt");
    EXPECT_EQ("REPORT.TXT: 1994-03-07 14:05:00\nnotes.txt: 2024-12-25 09:30:00\n", r.out);
    // The odd second 7 is raised before halving: (7 + 1) / 2 = 4 is stored and reads back as 8.
    // The host's own time, checked below, shows the same second.
    r = Txfile(dir_.path(), "date data.csv --set '2001-02-03 04:05:07'");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("data.csv: 2001-02-03 04:05:08\n", r.out);  // seconds in steps of two
    struct stat st {};
    ASSERT_EQ(0, stat((dir_.path() / "data.csv").c_str(), &st));
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(101, local.tm_year);
    EXPECT_EQ(8, local.tm_sec);

    r = Txfile(dir_.path(), "date NOSUCH.TXT");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("txfile: date: 'NOSUCH.TXT': not found\n", r.out);
    // DOS dates begin in 1980, so an earlier year is refused as a usage error instead of wrapping
    // round in the year field.
    r = Txfile(dir_.path(), "date data.csv --set 1970-01-01");
    EXPECT_EQ(2, r.status);
    // A day the month does not have is no date (the host would carry it into March).
    for (const char *bad : {"2023-02-29", "2024-02-30", "2024-04-31", "2024-13-01", "2024-00-10"}) {
        r = Txfile(dir_.path(), std::string("date data.csv --set ") + bad);
        EXPECT_EQ(2, r.status) << bad;
        EXPECT_NE(std::string::npos, r.out.find("is not a date")) << bad << ": " << r.out;
        // The same dates must be refused as a filter bound for ls.
        EXPECT_EQ(2, Txfile(dir_.path(), std::string("ls --newer ") + bad).status) << bad;
    }
    // Leap days are accepted: 2024 divides by 4, and 2000, though a century year, divides by 400.
    // Without a time the file is set to midnight.
    r = Txfile(dir_.path(), "date data.csv --set 2024-02-29");
    EXPECT_EQ("data.csv: 2024-02-29 00:00:00\n", r.out);
    r = Txfile(dir_.path(), "date data.csv --set 2000-02-29");
    EXPECT_EQ("data.csv: 2000-02-29 00:00:00\n", r.out);
    EXPECT_EQ(0, Txfile(dir_.path(), "date data.csv --set now").status);
}

TEST_F(CliFiles, NameLocalAndNew) {
    struct Case {
        const char *args, *out;
        int status;
    };
    // Characters DOS does not take are dropped, and the last dot divides name from extension
    // before they are cut to eight and three: my.data.file.txt becomes mydatafile, then
    // mydatafi.txt. A name with nothing left is an error. For `name new`, digits make a taken name
    // free: report has six letters, so 00 fills it to eight.
    const Case cases[] = {
        {"name local LONG-REPORT.TEXT", "LONG-REP.TEX\n", 0},
        {"name local my.data.file.txt", "mydatafi.txt\n", 0},
        {"name local 'C:\\IN\\file name.c'", "C:\\IN\\filename.c\n", 0},
        {"name local 'DISK:[DIR]DATA.TXT;2'", "DISK:DIRDATA.TXT\n", 0},
        {"name local /usr/home/notes", "usrhomen\n", 0},
        {"name local '?*+'", "txfile: name local: ?*+: Invalid file name (error 5)\n", 1},
        {"name new report.txt", "report00.txt\n", 0},  // REPORT.TXT exists
        {"name new fresh.txt", "fresh.txt\n", 0},
        {"name new '+.+'", "txfile: name new: +.+: Invalid file name (error 5)\n", 1},
    };
    for (const Case &c : cases) {
        Result r = Txfile(dir_.path(), c.args);
        EXPECT_EQ(c.out, r.out) << c.args;
        EXPECT_EQ(c.status, r.status) << c.args;
    }
}

// receive --host-name takes only the name part of a remote name unless --keep-path is
// given, and the host layer keeps a kept path inside the drive.
TEST_F(CliFiles, ReceiveUnderAHostName) {
    fs::create_directories(dir_.path() / "work" / "in");
    // Running one level below the fixture's folder lets the checks at the end look for stray files
    // above the drive.
    const fs::path work = dir_.path() / "work";
    std::string in = (dir_.path() / "stream.txt").string();
    Write(in, "received\n");
    struct Case {
        const char *options, *printed, *file;
    };
    // The order of the cases matters, since each leaves its file behind: once USERLONG.TEX exists,
    // --no-clobber puts a digit in place of the eighth character, giving USERLON0 and then
    // USERLON1, while the call without it writes over the first file. In the last case the printed
    // name keeps its "..\..\", but the file lands in the drive's root.
    const Case cases[] = {
        {"--host-name 'USER.LONG-REPORT.TEXT'", "USERLONG.TEX", "USERLONG.TEX"},
        {"--host-name 'USER.LONG-REPORT.TEXT' --no-clobber", "USERLON0.TEX", "USERLON0.TEX"},
        {"--host-name 'USER.LONG-REPORT.TEXT' --no-clobber", "USERLON1.TEX", "USERLON1.TEX"},
        {"--host-name 'USER.LONG-REPORT.TEXT'", "USERLONG.TEX", "USERLONG.TEX"},  // replaced
        {"--host-name ../../etc/passwd", "PASSWD", "PASSWD"},
        {"--host-name '..\\..\\up.txt'", "UP.TXT", "UP.TXT"},
        {"--host-name 'DISK:[DIR]DATA.TXT;2'", "DIRDATA.TXT", "DIRDATA.TXT"},
        {"--host-name 'in\\a.txt' --keep-path", "in\\A.TXT", "in/A.TXT"},
        {"--host-name '..\\..\\kept.txt' --keep-path", "..\\..\\KEPT.TXT", "KEPT.TXT"},
    };
    for (const Case &c : cases) {
        Result r = Txfile(work, std::string("receive -i '") + in + "' " + c.options);
        EXPECT_EQ(0, r.status) << c.options << ": " << r.out;
        EXPECT_EQ(std::string(c.printed) + "\n", r.out) << c.options;
        // Reading through the host path proves where the bytes went, which the printed name alone
        // does not.
        std::ifstream f(work / c.file);
        std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ("received\n", got) << c.file;
    }
    // Nothing was written outside the folder the command ran in ("C:" is that folder).
    EXPECT_FALSE(fs::exists(dir_.path() / "PASSWD"));
    EXPECT_FALSE(fs::exists(dir_.path() / "UP.TXT"));
    EXPECT_FALSE(fs::exists(dir_.path() / "KEPT.TXT"));

    Result r = Txfile(work, "receive -i '" + in + "' --host-name '?*'");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "txfile: receive: '?*': no 8.3 name can be made of it: none of its characters is "
        "one a DOS name takes\n",
        r.out);
    // An output name and --host-name exclude each other, and --keep-path needs --host-name; both
    // calls end with the usage status 2.
    EXPECT_EQ(2, Txfile(work, "receive -i '" + in + "' OUT.TXT --host-name A.TXT").status);
    EXPECT_EQ(2, Txfile(work, "receive -i '" + in + "' OUT.TXT --keep-path").status);
}
