// ANSI and OEM conversion, upper case, lead bytes and the OEM names on the host, checked
// against iconv where a conversion has a published counterpart.
#include "frame/code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/windows.h"
#include "support/iconv_converter.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace {

// iconv's conversion of one byte, or -1 when it has none (no transliteration).
int IconvByte(const char *to, const char *from, uint8_t b) {
    // The converter takes its pages source first, the reverse of this function's parameters. A
    // pair iconv does not know gives -2, so the caller can tell a missing converter from a
    // character that has no single-byte counterpart, which gives -1.
    txftest::IconvConverter convert(from, to);
    if (!convert.ok()) return -2;
    std::string out = convert(std::string(1, static_cast<char>(b)));
    return out.size() == 1 ? static_cast<uint8_t>(out[0]) : -1;
}

std::string IconvToUtf8(const char *from, uint8_t b) {
    txftest::IconvConverter convert(from, "UTF-8");
    return convert.ok() ? convert(std::string(1, static_cast<char>(b))) : std::string();
}

class CodePages : public txftest::FreshHost {};

TEST_F(CodePages, ConversionsAgreeWithIconvWhereACharacterExistsOnBothSides) {
    struct {
        uint16_t oem;
        const char *name;
    } pages[] = {{437, "IBM437"}, {850, "IBM850"}};
    for (auto p : pages) {
        ASSERT_EQ(0, txfile_host_set_code_pages(1252, p.oem));
        EXPECT_EQ(p.oem, txf::GetKBCodePage());
        // Byte 0 is left out because it would end the input string. One value of b serves twice,
        // first as an ANSI byte and then as an OEM byte.
        for (int b = 1; b < 256; ++b) {
            char in[2] = {static_cast<char>(b), 0}, out[2];
            txf::AnsiToOem(in, out);
            int want = IconvByte(p.name, "CP1252", static_cast<uint8_t>(b));
            ASSERT_NE(-2, want);
            if (want >= 0) {
                EXPECT_EQ(want, static_cast<uint8_t>(out[0])) << p.oem << " ansi " << b;
            }
            txf::OemToAnsi(in, out);
            want = IconvByte("CP1252", p.name, static_cast<uint8_t>(b));
            if (want >= 0) {
                EXPECT_EQ(want, static_cast<uint8_t>(out[0])) << p.oem << " oem " << b;
            }
            // No byte is skipped here: from 1 to 255, the UTF-8 form must be the one iconv gives.
            EXPECT_EQ(IconvToUtf8(p.name, static_cast<uint8_t>(b)),
                      txf::OemToUtf8(std::string(1, in[0])))
                << p.oem << " oem " << b;
        }
    }
}

TEST_F(CodePages, MissingCharactersTakeTheirBaseLetter) {
    char s[] = "\xC0\xC3\xD5";  // A-grave, A-tilde, O-tilde: not in 437
    txf::AnsiToOem(s, s);       // in place
    EXPECT_STREQ("AAO", s);
    char buf[4] = {};
    // The length of 3 counts the NUL in the middle, so both sides are compared as strings of
    // explicit length; a plain C string would end after the first byte.
    txf::AnsiToOemBuff("\xE9\x00\xE9", buf, 3);  // the buffer form passes NULs
    EXPECT_EQ(std::string("\x82\x00\x82", 3), std::string(buf, 3));
    txf::OemToAnsiBuff(buf, buf, 3);
    EXPECT_EQ(std::string("\xE9\x00\xE9", 3), std::string(buf, 3));
}

TEST_F(CodePages, UpperCaseAndComparison) {
    // In 1252 the capital of 0xFF lies at 0x9F and that of 0x9A at 0x8A, so subtracting 0x20 would
    // not do for them. 0xF7 is a division sign and 0xDF a sharp s; both stay as they are.
    char s[] = "abc\xE4\xE9\xFF\x9A\xF7\xDF";
    EXPECT_EQ(s, txf::AnsiUpper(s));
    EXPECT_STREQ("ABC\xC4\xC9\x9F\x8A\xF7\xDF", s);
    EXPECT_EQ(0, txf::lstrcmpi("Readme.\xE4", "README.\xC4"));
    EXPECT_LT(txf::lstrcmpi("A", "b"), 0);
    EXPECT_GT(txf::lstrcmpi("abc", "AB"), 0);
    EXPECT_EQ(nullptr, txf::AnsiUpper(nullptr));
}

TEST_F(CodePages, LeadBytesOnlyForDoubleByteAnsiPages) {
    EXPECT_EQ(1252, txf::GetAnsiCodePage());
    EXPECT_FALSE(txf::IsDBCSLeadByte(0x81));
    // The literal is split because \xA0b would be read as one hex escape. Under 1252 the step from
    // 0x82 is one byte; under 932 0x82 leads a pair with 0xA0, and the step is two.
    const char text[] =
        "a\x82\xA0"
        "b";
    EXPECT_EQ(text + 2, txf::AnsiNext(text + 1));
    ASSERT_EQ(0, txfile_host_set_code_pages(932, 437));
    struct {
        uint8_t b;
        bool lead;
    } cases[] = {{0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false}, {0xDF, false},
                 {0xE0, true},  {0xFC, true}, {0xFD, false}, {'a', false}};
    for (auto c : cases) EXPECT_EQ(c.lead, txf::IsDBCSLeadByte(c.b)) << int(c.b);
    EXPECT_EQ(text + 3, txf::AnsiNext(text + 1));
    EXPECT_EQ(text + 1, txf::AnsiPrev(text, text + 3));
    EXPECT_EQ(text, txf::AnsiPrev(text, text));
    char upper[] =
        "a\x82"
        "a";  // the trail byte of a pair is not upper-cased
    txf::AnsiUpper(upper);
    EXPECT_STREQ(
        "A\x82"
        "a",
        upper);
    // The lead byte range depends on the page: 0xFE leads a pair in 936, while 932 stops at 0xFC.
    ASSERT_EQ(0, txfile_host_set_code_pages(936, 437));
    EXPECT_TRUE(txf::IsDBCSLeadByte(0xFE));
}

TEST_F(CodePages, InstalledTablesReplaceTheBuiltInOnesUntilTheCodePagesChange) {
    uint8_t a2o[256], o2a[256];
    // The reversed tables turn 0x01 into 0xFE, a result that shows the installed table was used.
    for (int i = 0; i < 256; ++i) a2o[i] = o2a[i] = static_cast<uint8_t>(255 - i);
    txf::SetAnsiOemTables(a2o, o2a, nullptr);
    char s[] = "\x01";
    txf::AnsiToOem(s, s);
    EXPECT_EQ('\xFE', s[0]);
    txfile_host_set_code_pages(1252, 850);
    txf::AnsiToOem("\xE9", s);
    EXPECT_EQ('\x82', s[0]);
    uint16_t uni[256];
    // 0x80 maps to 0x400 + 0x80 = 0x480, which is D2 80 in UTF-8. With the table taken away, page
    // 850 applies again and gives U+00C7, or C3 87.
    for (int i = 0; i < 256; ++i) uni[i] = static_cast<uint16_t>(i < 128 ? i : 0x400 + i);
    txf::SetOemUnicodeTable(uni);
    EXPECT_EQ("\xD2\x80", txf::OemToUtf8("\x80"));
    txf::SetOemUnicodeTable(nullptr);
    EXPECT_EQ("\xC3\x87", txf::OemToUtf8("\x80"));
}

TEST_F(CodePages, TheSystemFontCharacterSet) {
    uint8_t cs = 77;
    EXPECT_FALSE(txf::GetSystemFontCharSet(&cs));
    ASSERT_EQ(0, txfile_host_set_font_charset(128));
    EXPECT_TRUE(txf::GetSystemFontCharSet(&cs));
    EXPECT_EQ(128, cs);
    EXPECT_EQ(-1, txfile_host_set_font_charset(256));
    ASSERT_EQ(0, txfile_host_set_font_charset(-1));
    EXPECT_FALSE(txf::GetSystemFontCharSet(&cs));
}

TEST(HostEnvironment, SettingsAreReadOnReset) {
    setenv("TXFILE_FONT_CHARSET", "2", 1);
    setenv("TXFILE_OEM_CP", "850", 1);
    setenv("TXFILE_LOCAL_HEAP", "123456", 1);
    setenv("TXFILE_FILES", "7", 1);
    txfile_host_reset();
    uint8_t cs = 0;
    EXPECT_TRUE(txf::GetSystemFontCharSet(&cs));
    EXPECT_EQ(2, cs);
    EXPECT_EQ(850, txf::GetKBCodePage());
    // One byte more than the configured heap size must give the null handle.
    EXPECT_EQ(0, txf::LocalAlloc(txf::HeapKind::Buffer, 123457));
    // The variables outlive the test, so they are removed and the host is reset again; otherwise
    // later tests in this process would start with these settings.
    unsetenv("TXFILE_FONT_CHARSET");
    unsetenv("TXFILE_OEM_CP");
    unsetenv("TXFILE_LOCAL_HEAP");
    unsetenv("TXFILE_FILES");
    txfile_host_reset();
    EXPECT_FALSE(txf::GetSystemFontCharSet(&cs));
    EXPECT_EQ(437, txf::GetKBCodePage());
}

}  // namespace
