// Packing of dates into DOS's two words and back, and the ordering of dates. The
// packed format is the one zip archives store, so Python's zipfile module serves as an
// independent reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dates/date_records.h"
#include "dates/file_date.h"
#include "support/temp_drive.h"

using txf::CompareDates;
using txf::PackDosDate;
using txf::PackedDosDate;
using txf::UnpackDosDate;

using txftest::Date;
using txftest::Show;

TEST(DatePacking, FieldsAndRoundTrip) {
    struct Case {
        FileDateTime in;
        uint16_t time, date;
        FileDateTime back;
    };
    const Case cases[] = {
        // 31 December of year byte 99, 23:59:58.
        {Date(31, 12, 99, 58, 59, 23), 0xBF7D, 0x279F, Date(31, 12, 99, 58, 59, 23)},
        {Date(1, 1, 100, 2, 0, 0), 0x0001, 0x2821, Date(1, 1, 100, 2, 0, 0)},
        // An odd second is raised before halving: 59 reads back as 60, 1 as 2.
        {Date(7, 3, 94, 59, 30, 12), 0x63DE, 0x1C67, Date(7, 3, 94, 60, 30, 12)},
        {Date(7, 3, 94, 1, 30, 12), 0x63C1, 0x1C67, Date(7, 3, 94, 2, 30, 12)},
        // Year byte 79 wraps in the seven-bit field: stored as 127, read as 207.
        {Date(1, 1, 79, 0, 0, 0), 0x0000, 0xFE21, Date(1, 1, 207, 0, 0, 0)},
        {Date(1, 1, 80, 0, 0, 0), 0x0000, 0x0021, Date(1, 1, 80, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        PackedDosDate p = PackDosDate(c.in);
        EXPECT_EQ(c.time, p.time) << Show(c.in);
        EXPECT_EQ(c.date, p.date) << Show(c.in);
        FileDateTime back{};
        UnpackDosDate(p, &back);
        EXPECT_EQ(Show(c.back), Show(back)) << Show(c.in);
    }
}

// zipfile packs the same fields (it floors the second where we raise an odd one, so the
// records given to it carry even seconds) and decodes what it packed.
TEST(DatePacking, AgreesWithPythonZipfile) {
    std::vector<FileDateTime> dates;
    for (int year = 80; year <= 207; year += 7)
        for (int month = 1; month <= 12; month += 5)
            dates.push_back(Date(1 + (year * 7 + month) % 31, month, year, (year * 2) % 60,
                                 (year + month) % 60, (year * month) % 24));
    dates.push_back(Date(31, 12, 207, 58, 59, 23));
    dates.push_back(Date(1, 1, 80, 0, 0, 0));

    txftest::TempDir dir;
    std::string input = (dir.path() / "dates.txt").string();
    std::string script = (dir.path() / "pack.py").string();
    {
        std::ofstream in(input);
        for (const FileDateTime &d : dates)
            in << 1900 + d.year << ' ' << int(d.month) << ' ' << int(d.day) << ' ' << int(d.hour)
               << ' ' << int(d.minute) << ' ' << int(d.second) << '\n';
        std::ofstream py(script);
        py << R"(import io, struct, sys, zipfile
rows = [tuple(map(int, l.split())) for l in open(sys.argv[1])]
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w') as z:
    for i, r in enumerate(rows):
        z.writestr(zipfile.ZipInfo('f%d' % i, date_time=r), b'')
raw = buf.getvalue()
with zipfile.ZipFile(io.BytesIO(raw)) as z:
    for info in z.infolist():
        t, d = struct.unpack_from('<HH', raw, info.header_offset + 10)
        print(t, d, *info.date_time)
)";
    }
    FILE *p = popen(("python3 " + script + " " + input).c_str(), "r");
    ASSERT_NE(nullptr, p);
    std::string out;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, p)) out.append(chunk, n);
    ASSERT_EQ(0, pclose(p));

    std::istringstream lines(out);
    for (const FileDateTime &d : dates) {
        unsigned time = 0, date = 0, y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0;
        ASSERT_TRUE(lines >> time >> date >> y >> mo >> dd >> h >> mi >> s) << Show(d);
        PackedDosDate packed = PackDosDate(d);
        EXPECT_EQ(time, packed.time) << Show(d);
        EXPECT_EQ(date, packed.date) << Show(d);
        FileDateTime back{};
        UnpackDosDate(PackedDosDate{static_cast<uint16_t>(time), static_cast<uint16_t>(date)},
                      &back);
        EXPECT_EQ(Show(Date(dd, mo, y - 1900, s, mi, h)), Show(back));
    }
}

TEST(CompareDates, OrderOfFields) {
    struct Case {
        FileDateTime a, b;
        int expected;
    };
    const Case cases[] = {
        {Date(7, 3, 94, 10, 5, 9), Date(7, 3, 94, 10, 5, 9), 0},
        {Date(7, 3, 94, 40, 5, 9), Date(7, 3, 94, 10, 5, 9), 30},  // seconds only
        {Date(7, 3, 94, 10, 5, 9), Date(7, 3, 94, 40, 5, 9), -30},
        {Date(1, 1, 95, 0, 0, 0), Date(31, 12, 94, 59, 59, 23), 1},  // years first
        {Date(31, 1, 95, 0, 0, 0), Date(1, 3, 95, 0, 0, 0), -2},     // month before day
        {Date(2, 3, 95, 0, 0, 0), Date(1, 3, 95, 59, 59, 23), 1},    // day before hour
        {Date(1, 3, 95, 0, 59, 23), Date(1, 3, 95, 59, 0, 22), 1},   // hour before minute
        {Date(1, 3, 95, 59, 0, 5), Date(1, 3, 95, 0, 1, 5), -1},     // minute before second
        {Date(1, 1, 207, 0, 0, 0), Date(1, 1, 80, 0, 0, 0), 127},    // unsigned bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, CompareDates(&c.a, &c.b)) << Show(c.a) << " vs " << Show(c.b);
}
