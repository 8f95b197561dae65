// Helpers of the translation tests.
#include "xlat_support.h"

#include <gtest/gtest.h>

#include "support/iconv_converter.h"
#include "txfile.h"

namespace xlattest {

// An unknown character set name and refused text both give nullopt. Empty input is the one case in
// which an empty result counts as a success.
std::optional<std::string> Iconv(const std::string &from, const std::string &to,
                                 const std::string &bytes) {
    txftest::IconvConverter convert(from.c_str(), to.c_str());
    if (!convert.ok()) return std::nullopt;
    std::string out = convert(bytes);
    if (out.empty() && !bytes.empty()) return std::nullopt;  // refused
    return out;
}

std::string ReadTranslated(const char *name, uint16_t source, uint16_t target, uint16_t flags,
                           uint16_t variant, uint16_t chunk) {
    std::string dos = name;
    uint16_t h = TXFILEOPEN(dos.data(), 0);
    // A function that returns a value can't use ASSERT, so the failure is recorded here and the
    // next line leaves by hand.
    EXPECT_NE(h, 0) << name;
    if (!h) return {};
    EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, variant), 0);
    std::string out;
    std::string buf(chunk, '\0');
    for (;;) {
        uint16_t got = 0;
        EXPECT_EQ(TXFILEREAD(h, buf.data(), chunk, &got), 1);
        if (got == 0) break;
        out.append(buf.data(), got);
    }
    EXPECT_EQ(TXFILECLOSE(h), 1);
    return out;
}

void WriteTranslated(const char *name, const std::string &bytes, uint16_t source, uint16_t target,
                     uint16_t flags, uint16_t variant) {
    std::string dos = name;
    uint16_t h = TXFILECREATE(dos.data(), 1);
    ASSERT_NE(h, 0) << name;
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, source, target, flags, variant), 0);
    uint16_t put = 0;
    // One call writes the whole text, so `bytes` must fit in 16 bits. With 65537 bytes the cast
    // would ask for 1, and the check of `put` against the full size would fail.
    EXPECT_EQ(TXFILEWRITE(h, bytes.data(), static_cast<uint16_t>(bytes.size()), &put), 1);
    EXPECT_EQ(put, bytes.size());
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

}  // namespace xlattest
