// Buffer and file-name translation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "txfile.h"

namespace {

constexpr uint16_t kLatin1 = 15, kCp1252 = 26, kCp437 = 31, kRoman8 = 6, kSjis = 51;

// Translates `src` (its bytes, not NUL-terminated) with room dstSize; gives the string
// left in the destination, which must end with a NUL within dstSize bytes.
std::string Translate(std::string src, int16_t dstSize, uint16_t s, uint16_t t, uint16_t flags,
                      uint16_t variant, int16_t *result = nullptr) {
    std::string dst(static_cast<size_t>(dstSize > 0 ? dstSize : 0) + 8, '\x7F');
    int16_t r = TXFILETRANSLATEBUFFEREXT(src.data(), static_cast<int16_t>(src.size()), dst.data(),
                                         dstSize, s, t, flags, variant);
    if (result) *result = r;
    EXPECT_EQ(r, 0);
    // Nothing is written past the room.
    for (size_t i = static_cast<size_t>(dstSize > 0 ? dstSize : 0); i < dst.size(); ++i)
        EXPECT_EQ(dst[i], '\x7F') << "byte " << i << " written past dstSize";
    if (dstSize <= 0) return dst.substr(0, 1);
    size_t n = dst.find('\0');
    EXPECT_NE(n, std::string::npos);
    EXPECT_LT(n, static_cast<size_t>(dstSize));
    return dst.substr(0, n);
}

struct BufferCase {
    const char *what;
    std::string src;
    int16_t dstSize;
    uint16_t s, t, flags, variant;
    std::string expected;
};

class XlatBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(XlatBuffer, Translates) {
    const BufferCase &c = GetParam();
    EXPECT_EQ(Translate(c.src, c.dstSize, c.s, c.t, c.flags, c.variant), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XlatBuffer,
    ::testing::Values(
        BufferCase{"1252 to 437", "caf\xE9", 64, kCp1252, kCp437, XF_ENABLE, 0, "caf\x82"},
        BufferCase{"flags 0 copies", "caf\xE9", 64, kCp1252, kCp437, 0, 0, "caf\xE9"},
        BufferCase{"dstSize 3 holds two bytes", "caf\xE9", 3, kCp1252, kCp437, XF_ENABLE, 0, "ca"},
        BufferCase{"dstSize 1 holds the NUL alone", "caf\xE9", 1, kCp1252, kCp437, XF_ENABLE, 0,
                   ""},
        BufferCase{"OEM out after the table", "\xE9", 64, kCp1252, kCp1252, XF_ENABLE | XF_OEM_OUT,
                   0, "\x82"},
        BufferCase{"national target through the reader", "\xE2x", 64, kCp1252, kRoman8,
                   XF_ENABLE | XF_NATIONAL_OUT, 5, "^ax"},
        BufferCase{"the reader stops at dstSize - 1", "\xE2\xE2", 4, kCp1252, kRoman8,
                   XF_ENABLE | XF_NATIONAL_OUT, 5, "^a^"},
        BufferCase{"national source through the writer", "^ax^", 64, kRoman8, kCp1252,
                   XF_ENABLE | XF_NATIONAL_IN, 5, "\xE2x"},
        BufferCase{"the writer stops when full", "abcdef", 4, kRoman8, kCp1252,
                   XF_ENABLE | XF_NATIONAL_IN, 5, "abc"},
        BufferCase{"German variant on the target side", "\xC4rger \xDF", 64, kCp1252, kLatin1,
                   XF_ENABLE | XF_NATIONAL_OUT, 9, "[rger ~"},
        BufferCase{"a variant with flags 0 and one set copies", "[a]", 64, kLatin1, kLatin1, 0, 9,
                   "[a]"}));

TEST(XlatBufferCalls, OemInChangesTheSource) {
    std::string src = "\x82t\x82";
    char dst[16];
    ASSERT_EQ(TXFILETRANSLATEBUFFEREXT(src.data(), -1, dst, sizeof dst, kCp1252, kCp437,
                                       XF_ENABLE | XF_OEM_IN, 0),
              0);
    EXPECT_EQ(src, "\xE9t\xE9");     // the caller's buffer is now ANSI
    EXPECT_STREQ(dst, "\x82t\x82");  // and then through the 1252 to 437 table
}

TEST(XlatBufferCalls, NullPointersAndNoRoom) {
    char buf[8] = "abc";
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILETRANSLATEBUFFEREXT(nullptr, 3, buf, 8, kCp1252, kCp437, XF_ENABLE, 0), 16);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILETRANSLATEBUFFEREXT(buf, 3, nullptr, 8, kCp1252, kCp437, XF_ENABLE, 0), 16);
    EXPECT_EQ(TXFILEERRORVAL(), 16);
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILETRANSLATEFILENAMEEXT(nullptr, buf, kCp1252, kCp437, 0), 16);
    EXPECT_EQ(TXFILEERRORVAL(), 16);

    // No room at all: nothing is written, not even the NUL.
    char dst[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(TXFILETRANSLATEBUFFEREXT(buf, 3, dst, 0, kCp1252, kCp437, XF_ENABLE, 0), 0);
    EXPECT_EQ(
        TXFILETRANSLATEBUFFEREXT(buf, 3, dst, 0, kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5),
        0);
    EXPECT_EQ(dst[0], 'x');
}

std::string Name(const std::string &src, uint16_t s, uint16_t t, uint16_t flags,
                 const std::string &prefill = std::string(127, 'x')) {
    char dst[128 + 16];
    std::memset(dst, 0x7F, sizeof dst);
    std::memcpy(dst, prefill.c_str(), prefill.size() + 1);
    std::string in = src;
    EXPECT_EQ(TXFILETRANSLATEFILENAMEEXT(in.data(), dst, s, t, flags), 0);
    for (size_t i = 128; i < sizeof dst; ++i) EXPECT_EQ(dst[i], 0x7F) << "past 128 bytes";
    return dst;
}

TEST(XlatFileName, Escapes) {
    EXPECT_EQ(Name("A\xE9", kSjis, kCp1252, XF_NAME_ESCAPE), "A__E9");
    EXPECT_EQ(Name("A__e9", kCp1252, kSjis, XF_NAME_ESCAPE), "A\xE9");
    EXPECT_EQ(Name("A__E9", kCp1252, kSjis, XF_NAME_ESCAPE), "A\xE9");
    EXPECT_EQ(Name("A__4", kCp1252, kSjis, XF_NAME_ESCAPE), "A__4");
    EXPECT_EQ(Name("A__G9_B", kCp1252, kSjis, XF_NAME_ESCAPE), "A__G9_B");
    EXPECT_EQ(Name("___41", kCp1252, kSjis, XF_NAME_ESCAPE), "_A");
    // Neither side double-byte: a plain translation of at most 127 bytes.
    EXPECT_EQ(Name("caf\xE9", kCp1252, kCp437, XF_NAME_ESCAPE | XF_ENABLE), "caf\x82");
}

TEST(XlatFileName, EscapesAreBoundedAt128Bytes) {
    // 40 escapes need 160 bytes: 31 whole ones fit in 127 after the "A".
    std::string out = Name(std::string("A").append(40, '\xE9'), kSjis, kCp1252, XF_NAME_ESCAPE);
    EXPECT_EQ(out.size(), 1u + 31 * 4);
    EXPECT_EQ(out.substr(out.size() - 4), "__E9");
    // Plain bytes fill all 127.
    EXPECT_EQ(Name(std::string(200, 'a'), kSjis, kCp1252, XF_NAME_ESCAPE), std::string(127, 'a'));
    // Two plain bytes then escapes: the cut falls before the escape that does not fit.
    out = Name(std::string("ab").append(40, '\xE9'), kSjis, kCp1252, XF_NAME_ESCAPE);
    EXPECT_EQ(out.size(), 2u + 31 * 4);
    // Reading escapes back is bounded too.
    EXPECT_EQ(Name(std::string(300, 'b'), kCp1252, kSjis, XF_NAME_ESCAPE), std::string(127, 'b'));
}

TEST(XlatFileName, PlainTranslationTakesTheRoomOfTheDestinationString) {
    EXPECT_EQ(Name("caf\xE9", kCp1252, kCp437, XF_ENABLE), "caf\x82");
    // The caller left a string of 2 bytes in the destination: room for 2 and the NUL.
    EXPECT_EQ(Name("caf\xE9", kCp1252, kCp437, XF_ENABLE, "zz"), "ca");
}

}  // namespace
