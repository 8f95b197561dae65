// The WIN.INI profile: read afresh on each call, sections and keys without regard to
// case, values trimmed, integers from their leading digits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "frame/windows.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace {

// Reads strings, integers and key lists from a WIN.INI written into a temporary directory. SetUp
// resets the host, writes the file and only then hands over its path; the tests query that text or
// replace it between calls. TearDown resets the host while the directory still exists, since the
// fixture's members are destroyed later.
class Profile : public ::testing::Test {
  protected:
    void SetUp() override {
        txfile_host_reset();
        ini_ = dir_.path() / "win.ini";
        // The text mixes both line endings, blanks around names and values, a line without an
        // equals sign and a second section whose name differs from the first only in case, so that
        // each parsing rule has an entry to act on.
        write(
            "; a comment\r\n"
            "[Intl]\r\n"
            "sDate = .\r\n"
            "iDate=1\r\n"
            "  sShortDate =  dd.MM.yyyy  \r\n"
            "iTime=abc\r\n"
            "[ windows ]\n"
            "Number = 42abc\n"
            "Neg=-17\n"
            "Empty=\n"
            "NoEquals\n"
            "Big=99999\n"
            "[intl]\n"
            "late=ignored\n");
        txfile_host_set_winini(ini_.c_str());
    }
    void TearDown() override { txfile_host_reset(); }
    // The temporary stream truncates the old text and closes at the end of the statement, so the
    // next profile call sees the complete new file. Binary mode keeps the line endings exactly as
    // written.
    void write(const std::string &text) { std::ofstream(ini_, std::ios::binary) << text; }

    txftest::TempDir dir_;
    std::filesystem::path ini_;
};

TEST_F(Profile, Strings) {
    struct {
        const char *section, *key, *def, *value;
    } cases[] = {
        {"intl", "sdate", "x", "."},
        {"INTL", "sShortDate", "x", "dd.MM.yyyy"},
        {"Windows", "number", "x", "42abc"},
        {"windows", "Empty", "x", ""},
        {"windows", "NoEquals", "dflt", "dflt"},
        {"windows", "missing", " padded ", " padded"},  // trailing blanks only
        {"nosection", "sDate", "d", "d"},
        {"intl", "late", "d", "d"},  // only the first section of a name counts
        {"intl", "sDate", nullptr, "."},
        {"intl", "missing", nullptr, ""},
    };
    // The return value is the length copied without the NUL. A key with an empty value counts as
    // found and yields "", whereas a line without an equals sign falls back to the default. A null
    // default acts as "".
    for (auto c : cases) {
        char buf[64];
        uint16_t n = txf::GetProfileString(c.section, c.key, c.def, buf, sizeof buf);
        EXPECT_STREQ(c.value, buf) << c.section << "/" << c.key;
        EXPECT_EQ(std::strlen(c.value), n);
    }
    char small[4];
    // Four bytes hold three characters and the NUL, so "dd.MM.yyyy" is cut to "dd." and 3 is
    // returned.
    EXPECT_EQ(3, txf::GetProfileString("intl", "sShortDate", "", small, sizeof small));
    EXPECT_STREQ("dd.", small);
}

// The default serves only for a missing key or section; a value without leading digits, even an
// empty one, gives 0. Big keeps its low 16 bits: 99999 - 65536 = 34463, which reads as -31073 when
// signed.
TEST_F(Profile, Integers) {
    struct {
        const char *section, *key;
        int16_t def, value;
    } cases[] = {
        {"intl", "iDate", 7, 1},    {"windows", "Number", 7, 42},
        {"windows", "Neg", 7, -17}, {"intl", "iTime", 7, 0},
        {"windows", "Empty", 7, 0}, {"intl", "missing", 7, 7},
        {"none", "iDate", -3, -3},  {"windows", "Big", 0, static_cast<int16_t>(99999)},
    };
    for (auto c : cases) EXPECT_EQ(c.value, txf::GetProfileInt(c.section, c.key, c.def)) << c.key;
}

TEST_F(Profile, ReadAfreshOnEveryCall) {
    EXPECT_EQ(1, txf::GetProfileInt("intl", "iDate", 0));
    write("[intl]\niDate=2\n");
    EXPECT_EQ(2, txf::GetProfileInt("intl", "iDate", 0));
    // A missing file behaves like a missing key and gives the default, and so does a null path
    // below.
    std::filesystem::remove(ini_);
    EXPECT_EQ(9, txf::GetProfileInt("intl", "iDate", 9));
    txfile_host_set_winini(nullptr);
    char buf[8];
    txf::GetProfileString("intl", "sDate", "def", buf, sizeof buf);
    EXPECT_STREQ("def", buf);
}

TEST_F(Profile, KeysOfASection) {
    char buf[64];
    uint16_t n = txf::GetProfileString("intl", nullptr, "", buf, sizeof buf);
    std::string all(buf, n);
    // A null key lists the key names, each followed by a NUL: 5 + 5 + 10 + 5 letters and 4 NULs
    // make 29. The explicit length keeps the embedded NULs in the expected string. The second
    // section's "late" does not appear.
    EXPECT_EQ(std::string("sDate\0iDate\0sShortDate\0iTime\0", 29), all);
    EXPECT_EQ('\0', buf[n]);
}

}  // namespace
