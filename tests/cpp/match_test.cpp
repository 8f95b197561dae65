// MatchRun: a directory matching run as an RAII object with input iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.hpp"

namespace {

// Runs directory searches and date changes through the C++ wrapper on real files in a temporary
// drive. Each search starts from a pattern, may carry a filter, and hands out matches until it is
// used up; error and count are asked afterwards. Failures reach the caller as an error_code or as
// an exception, depending on the overload called.
class CppMatch : public txftest::TempDrive {};

// Iterating advances the run itself, hence the non-const reference; afterwards the caller can ask
// it how the search ended. Sorting frees the checks from the order in which the directory lists
// its entries.
std::vector<std::string> Names(txfile::MatchRun &run) {
    std::vector<std::string> names;
    for (const txfile::Match &m : run) names.push_back(m.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CppMatch, IteratesWithInfoAndFilters) {
    writeHostFile("A.TXT", "aaaa");
    writeHostFile("B.TXT", "bb");
    writeHostFile("C.DAT", "c");
    std::filesystem::create_directory(host("SUB"));

    txfile::MatchRun run = txfile::MatchRun::start("*.TXT");
    // Building the vector drains the run, so error() and count() below describe a finished search.
    std::vector<txfile::Match> seen(run.begin(), run.end());
    ASSERT_EQ(2u, seen.size());
    for (const txfile::Match &m : seen) {
        SCOPED_TRACE(m.name);
        // MatchInfo is packed: its fields are read by value, never bound to a reference.
        const uint32_t size = m.info.size;
        const FileAttributeBits attributes = m.info.attributes;
        EXPECT_EQ(m.name == "C:\\A.TXT" ? 4u : 2u, size);
        EXPECT_TRUE(attributes & FA_ARCHIVE);
        EXPECT_GE(m.info.date.year, 100);  // 2000 or later
    }
    EXPECT_FALSE(run.error());
    EXPECT_TRUE(run.had_wildcards());
    EXPECT_EQ(2, run.count());

    txfile::MatchFilter dirs;
    // The root also holds three files, yet SUB alone is expected: with this flag plain files are
    // left out.
    dirs.flags = MF_DIRECTORIES;
    txfile::MatchRun sub = txfile::MatchRun::start("C:\\*.*", dirs);
    std::vector<std::string> names = Names(sub);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("C:\\SUB", names[0]);

    // Entries dated before `earliest` are left out: none is older than tomorrow's year.
    txfile::MatchFilter future;
    // The fields run day, month, year, second, minute, hour, and years count from 1900, so this is
    // 1 January 2150.
    future.earliest = FileDateTime{1, 1, 250, 0, 0, 0};
    txfile::MatchRun none = txfile::MatchRun::start("*.*", future);
    EXPECT_TRUE(Names(none).empty());
    // The search ended while entries were being skipped: the library records 9 for it.
    EXPECT_EQ(txfile::errc::misc, none.error()) << none.error().message();
}

TEST_F(CppMatch, FailuresAndOwnership) {
    std::error_code ec;
    txfile::MatchRun bad = txfile::MatchRun::start(std::string(200, 'A'), {}, ec);
    EXPECT_FALSE(bad);
    EXPECT_EQ(txfile::errc::invalid_name, ec) << ec.message();
    EXPECT_THROW(txfile::MatchRun::start(std::string(200, 'A')), std::system_error);
    // A failed run is an empty range, so a loop over it simply does nothing.
    EXPECT_EQ(bad.begin(), bad.end());

    writeHostFile("ONE.TXT", "1");
    txfile::MatchRun a = txfile::MatchRun::start("ONE.TXT");
    EXPECT_FALSE(a.had_wildcards());
    // The search moves to b before its first match was taken, so b still yields ONE.TXT, and a
    // tests false.
    txfile::MatchRun b = std::move(a);
    EXPECT_FALSE(a);
    txfile::Match m;
    ASSERT_TRUE(b.next(m));
    EXPECT_EQ("C:\\ONE.TXT", m.name);
    EXPECT_FALSE(b.next(m));
}

TEST_F(CppMatch, FileDates) {
    txfile::File f = txfile::File::create("D.TXT", true);
    f.write(std::string_view("x"));
    f.flush();
    const FileDateTime when{24, 12, 99, 30, 15, 18};  // 24.12.1999 18:15:30
    f.set_date(when);
    f.close();
    // Reopening shows that the date outlived the close. The even second 30 comes back exact
    // because DOS keeps seconds in steps of two.
    txfile::File g = txfile::File::open("D.TXT");
    FileDateTime got = g.date();
    EXPECT_EQ(24, got.day);
    EXPECT_EQ(12, got.month);
    EXPECT_EQ(99, got.year);
    EXPECT_EQ(18, got.hour);
    EXPECT_EQ(15, got.minute);
    EXPECT_EQ(30, got.second);
    std::error_code ec;
    txfile::File().date(ec);
    EXPECT_TRUE(ec);
}

}  // namespace
