// File dates against what callers rely on beyond the plain reading and setting: a date
// set through a handle outlives the output that the file still has pending.
#include <gtest/gtest.h>

#include "dates/date_records.h"
#include "dates/file_date.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

using txftest::Date;
using txftest::Show;

namespace {

class DateConformance : public txftest::TempDrive {};

}  // namespace

// A receiver sets the host's date before it closes the file; the buffered output that
// the close (or a flush) still writes must not put the current time back.
TEST_F(DateConformance, DateSetThroughAHandleHoldsUntilTheClose) {
    struct Case {
        const char *name;
        bool flushFirst, writeAfter;
    };
    const Case cases[] = {
        {"C:\\PENDING.TXT", false, false},  // output pending in the stream at the set
        {"C:\\FLUSHED.TXT", true, false},   // written out before the set
        {"C:\\LATER.TXT", true, true},      // more written after the set
    };
    const FileDateTime set = Date(7, 3, 94, 30, 5, 14);
    for (const Case &c : cases) {
        char name[128];
        std::snprintf(name, sizeof name, "%s", c.name);
        uint16_t f = TXFILECREATE(name, 1);
        ASSERT_NE(0, f) << c.name;
        ASSERT_EQ(1, TXFILEWRITE(f, "hello", 5, nullptr));
        if (c.flushFirst) {
            ASSERT_EQ(1, TXFILEFLUSH(f));
        }
        ASSERT_EQ(1, TXFILESETDATE(f, &set));
        if (c.writeAfter) {
            ASSERT_EQ(1, TXFILEWRITE(f, " more", 5, nullptr));
            ASSERT_EQ(1, TXFILEFLUSH(f));
        }
        FileDateTime got{};
        EXPECT_EQ(1, TXFILEGETDATE(f, &got));
        EXPECT_EQ(Show(set), Show(got)) << c.name << " before the close";
        ASSERT_EQ(1, TXFILECLOSE(f));
        got = FileDateTime{};
        EXPECT_EQ(0, txf::GetFileDate(0, c.name, &got));
        EXPECT_EQ(Show(set), Show(got)) << c.name << " after the close";
    }
    EXPECT_EQ("hello more", readHostFile("LATER.TXT"));
}

// Reading a date by name opens, asks and closes: a failure of the close after a good
// reading fails the call too, and a failure anywhere leaves the caller's record alone.
TEST_F(DateConformance, EveryStepOfADateByNameCounts) {
    writeHostFile("A.TXT", "a");
    struct Case {
        unsigned long failingCall;  // 1 open, 2 get time, 3 close
        uint16_t code;
        unsigned long calls;  // DOS calls made: the file is closed after a failed ask
    };
    const Case cases[] = {{1, 1, 1}, {2, 1, 3}, {3, 1, 3}, {0, 0, 3}};
    for (const Case &c : cases) {
        FileDateTime got = Date(9, 9, 99, 9, 9, 9);
        txfile_host_reset_counters();
        if (c.failingCall) txfile_host_fail_dos_call_with(c.failingCall, 5);  // access denied
        EXPECT_EQ(c.code, txf::GetFileDate(0, "A.TXT", &got)) << c.failingCall;
        txfile_host_fail_dos_call(0);
        EXPECT_EQ(c.calls, txfile_host_dos_calls()) << c.failingCall;
        if (c.code) {
            EXPECT_EQ(Show(Date(9, 9, 99, 9, 9, 9)), Show(got)) << c.failingCall;
        }
    }
    // The same three steps when setting.
    const FileDateTime set = Date(7, 3, 94, 30, 5, 14);
    txfile_host_reset_counters();
    txfile_host_fail_dos_call_with(3, 5);
    EXPECT_EQ(1, txf::SetFileDate(0, "A.TXT", &set));
    txfile_host_fail_dos_call(0);
}
