// Time and date text under WIN.INI files that each case writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

class IntlStrings : public ::testing::Test {
  protected:
    void TearDown() override { txfile_host_set_winini(nullptr); }

    // Writes an [intl] section with the given lines ("" for no WIN.INI file at all).
    void UseIntl(const std::string &lines) {
        if (lines.empty()) {
            txfile_host_set_winini(nullptr);
            return;
        }
        std::string path = (dir_.path() / "WIN.INI").string();
        std::ofstream(path) << "[windows]\nBaseCodePage=1252\n\n[intl]\n" << lines;
        ASSERT_EQ(0, txfile_host_set_winini(path.c_str()));
    }

    txftest::TempDir dir_;
};

std::string Time(int hour, int minute, int length = 31) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    TXFILEBUILDINTLTIMESTRSHORTFORMAT(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                                      buf, static_cast<int16_t>(length));
    return buf;
}

std::string Date(int year, int month, int day, int length = 31) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    TXFILEBUILDINTLDATESTRSHORTFORMAT(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                                      static_cast<uint16_t>(day), buf,
                                      static_cast<int16_t>(length));
    return buf;
}

}  // namespace

TEST_F(IntlStrings, Times) {
    struct Case {
        const char *ini;
        int hour, minute;
        const char *expected;
    };
    const Case cases[] = {
        {"", 9, 5, "9:05 AM"},
        {"", 0, 5, "0:05 AM"},
        {"", 12, 30, "12:30 PM"},
        {"", 23, 59, "11:59 PM"},
        {"", 13, 0, "1:00 PM"},
        {"iTime=0\n", 9, 5, "9:05 AM"},
        {"iTime=1\niTLZero=1\n", 7, 3, "07:03"},
        {"iTime=1\niTLZero=1\ns2359=h\n", 7, 3, "07:03 h"},
        {"iTime=1\n", 7, 3, "7:03"},
        {"iTime=1\n", 23, 59, "23:59"},
        {"iTime=2\n", 23, 59, "11:59 PM"},  // only 1 selects the 24-hour clock
        {"s1159=\n", 9, 5, "9:05"},
        {"s1159=vorm.\ns2359=nachm.\n", 15, 45, "3:45 nachm."},
        {"iTLZero=1\n", 9, 5, "09:05 AM"},
        {"sTime=.\n", 9, 5, "9.05 AM"},
        {"sTime=\n", 9, 5, "9"},  // an empty separator ends the text
        {"iTime=1\nsTime=h\n", 18, 7, "18h07"},
        // Only the first two digits of a value of 10 or more are written.
        {"iTime=1\n", 123, 59, "12:59"},
        // Only the low byte of each number counts.
        {"iTime=1\n", 0x10A, 0x205, "10:05"},
        {"s2359=ABCDEFGHIJKLMN\n", 14, 0, "2:00 ABCDEFGHIJK"},  // eleven characters kept
    };
    for (const Case &c : cases) {
        UseIntl(c.ini);
        EXPECT_EQ(c.expected, Time(c.hour, c.minute)) << c.ini << c.hour << ":" << c.minute;
    }
}

TEST_F(IntlStrings, Dates) {
    struct Case {
        const char *ini;
        int year, month, day;
        const char *expected;
    };
    const Case cases[] = {
        {"", 94, 3, 7, "3/7/94"},
        {"sShortDate=\n", 94, 3, 7, "3/7/94"},  // an empty picture is the default
        {"sShortDate=dd.MM.yyyy\nsDate=.\n", 94, 3, 7, "07.03.1994"},
        {"sShortDate=yy-MM-dd\nsDate=-\n", 101, 12, 25, "1-12-25"},
        {"sShortDate=yy-MM-dd\nsDate=-\n", 100, 12, 25, "0-12-25"},
        {"sShortDate=yy-MM-dd\nsDate=-\n", 105, 12, 25, "5-12-25"},
        {"sShortDate=ddd/MM/yy\n", 94, 3, 7, "7/03/94"},  // three d: no leading zero
        {"sShortDate=yyyy-MM-dd\nsDate=-\n", 126, 1, 9, "2026-01-09"},
        {"sShortDate=MM/dd/yy\n", 99, 12, 31, "12/31/99"},
        // The separator is always sDate's first character, never the picture's.
        {"sShortDate=dd.MM.yy\n", 94, 3, 7, "07/03/94"},
        {"sShortDate=d.M.yy\nsDate=.-\n", 94, 3, 7, "7.3.94"},
        {"sShortDate=dd.MM.yy\nsDate=\n", 94, 3, 7, "07"},  // empty separator ends it
        {"sShortDate=X/d/yy\n", 94, 3, 7, ""},              // unknown first letter
        {"sShortDate=Md\n", 94, 3, 7, "3/7/94"},            // one y: short year
    };
    for (const Case &c : cases) {
        UseIntl(c.ini);
        EXPECT_EQ(c.expected, Date(c.year, c.month, c.day))
            << c.ini << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(IntlStrings, LengthBoundsTheCopy) {
    UseIntl("");
    EXPECT_EQ("12:30", Time(12, 30, 5));
    EXPECT_EQ("", Time(12, 30, 0));
    EXPECT_EQ("", Time(12, 30, -3));
    EXPECT_EQ("3/7", Date(94, 3, 7, 3));

    // Exactly length characters and the NUL: the byte after stays as it was.
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    TXFILEBUILDINTLTIMESTRSHORTFORMAT(12, 30, buf, 5);
    EXPECT_EQ(0, std::memcmp(buf, "12:30\0xx", 8));

    // A null buffer is left alone.
    EXPECT_EQ(0, TXFILEBUILDINTLTIMESTRSHORTFORMAT(12, 30, nullptr, 5) & 0xFF);
    EXPECT_EQ(0, TXFILEBUILDINTLDATESTRSHORTFORMAT(94, 3, 7, nullptr, 5) & 0xFF);
}
