// TXFILEGETACP in each of its branches, with WIN.INI files the test writes.
#include "charsets/system_charset.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace txf {
namespace {

// The answer is kept for the whole process once computed, so it is reset on both sides of each
// test to stop one test's answer from reaching the next.
class SystemCharSetTest : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        ResetSystemCharSet();
    }
    void TearDown() override {
        ResetSystemCharSet();
        TempDrive::TearDown();
    }
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is handed over. A failed assertion here only leaves this helper; the calling test goes
    // on.
    void WinIni(const std::string &text) {
        std::string path = (root() / "WIN.INI").string();
        std::ofstream(path) << text;
        ASSERT_EQ(txfile_host_set_winini(path.c_str()), 0);
    }
};

struct Branch {
    const char *what;
    int font;  // -1: no device context
    // Null means no WIN.INI at all, while an empty string still writes an empty file.
    const char *winIni;
    uint16_t oemCodePage;
    uint16_t expected;
};

// The rows follow the order in which the sources are consulted: font, BaseCodePage, iCountry, then
// the OEM code page. A source that settles nothing passes on to the next: BaseCodePage 1252 gives
// way to iCountry 48 and so 238, and iCountry 1 gives way to code page 866 and so 204.
TEST_F(SystemCharSetTest, EachBranch) {
    const Branch branches[] = {
        {"Japanese font, WIN.INI not read", 128, "[windows]\nBaseCodePage=1256\n", 437, 128},
        {"font 238", 238, "", 437, 238},
        {"no device context, BaseCodePage 1256", -1, "[windows]\nBaseCodePage=1256\n", 437, 178},
        {"Western font, BaseCodePage 1255", 0, "[Windows]\nbasecodepage = 1255\n", 437, 177},
        {"BaseCodePage 1252 falls through to iCountry", 0,
         "[windows]\nBaseCodePage=1252\n[intl]\niCountry=48\n", 437, 238},
        {"iCountry 7", 0, "[intl]\niCountry=7\n", 437, 204},
        {"iCountry 30", 0, "[intl]\niCountry=30\n", 437, 161},
        {"iCountry 36", 0, "[intl]\niCountry=36\n", 437, 238},
        {"iCountry 38", 0, "[intl]\niCountry=38\n", 437, 238},
        {"iCountry 42", 0, "[intl]\niCountry=42\n", 437, 238},
        {"iCountry 66", 0, "[intl]\niCountry=66\n", 437, 222},
        {"iCountry 90", 0, "[intl]\niCountry=90\n", 437, 162},
        {"iCountry 1, keyboard 866", 0, "[intl]\niCountry=1\n", 866, 204},
        {"keyboard 437", 0, "[intl]\niCountry=1\n", 437, 0},
        {"keyboard 1000: no row, row 31", 0, "[intl]\niCountry=1\n", 1000, 0},
        {"no WIN.INI, keyboard 852", 0, nullptr, 852, 238},
        {"keyboard 864", 0, nullptr, 864, 178},
        {"keyboard 869", 0, nullptr, 869, 161},
        {"keyboard 857", 0, nullptr, 857, 162},
        {"keyboard 862", 0, nullptr, 862, 177},
        {"keyboard 932", 0, nullptr, 932, 128},
        {"keyboard 949", 0, nullptr, 949, 129},
        {"keyboard 936", 0, nullptr, 936, 134},
        {"keyboard 950", 0, nullptr, 950, 136},
        {"keyboard 1041", 0, nullptr, 1041, 128},
        {"keyboard 1200", 0, nullptr, 1200, 0},
    };
    for (const Branch &b : branches) {
        SCOPED_TRACE(b.what);
        // Without this, the first row's 128 would be returned for all the later rows.
        ResetSystemCharSet();
        ASSERT_EQ(txfile_host_set_font_charset(b.font), 0);
        // A row without text has to unset the path, or the file from an earlier row would still be
        // in force.
        if (b.winIni)
            WinIni(b.winIni);
        else
            ASSERT_EQ(txfile_host_set_winini(nullptr), 0);
        ASSERT_EQ(txfile_host_set_code_pages(1252, b.oemCodePage), 0);
        EXPECT_EQ(TXFILEGETACP(), b.expected);
    }
}

// After a reset, the second setup would give 128 from the font; the kept 238 shows that neither
// the font nor the file is consulted again.
TEST_F(SystemCharSetTest, TheFirstAnswerIsKept) {
    ASSERT_EQ(txfile_host_set_font_charset(0), 0);
    WinIni("[intl]\niCountry=48\n");
    EXPECT_EQ(TXFILEGETACP(), 238);
    WinIni("[intl]\niCountry=7\n");
    ASSERT_EQ(txfile_host_set_font_charset(128), 0);
    EXPECT_EQ(TXFILEGETACP(), 238);
}

// Zero has to count as an answer and not as "not yet computed": otherwise the second call would
// look again and find 178 from BaseCodePage 1256.
TEST_F(SystemCharSetTest, AnAnswerOfZeroIsKeptToo) {
    ASSERT_EQ(txfile_host_set_font_charset(-1), 0);
    ASSERT_EQ(txfile_host_set_code_pages(1252, 437), 0);
    EXPECT_EQ(TXFILEGETACP(), 0);
    ASSERT_EQ(txfile_host_set_code_pages(1252, 866), 0);
    WinIni("[windows]\nBaseCodePage=1256\n");
    EXPECT_EQ(TXFILEGETACP(), 0);
}

}  // namespace
}  // namespace txf
