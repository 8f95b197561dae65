// The double-byte stream against the system's iconv: a Shift-JIS text holding every JIS
// X 0208 character, read through translating files to ISO-2022-JP and EUC-JP, and the
// host texts iconv makes of it written back, in pieces of many sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/iconv_converter.h"
#include "support/temp_drive.h"
#include "txfile.h"

namespace {

using Bytes = std::string;

// Lines of Shift-JIS text: every character that iconv's SHIFT_JIS takes, between ASCII
// words (no backslash or tilde: JIS X 0201 readers show them as yen and overline).
Bytes SampleText() {
    txftest::IconvConverter check("SHIFT_JIS", "UTF-8");
    Bytes text;
    int onLine = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            Bytes ch{static_cast<char>(lead), static_cast<char>(trail)};
            if (trail == 0x7F || check(ch).empty()) continue;
            text += ch;
            if (++onLine % 7 == 0) text += " word ";
            if (onLine % 40 == 0) text += "\n";
        }
    }
    return text + "end\n";
}

class DbcsReference : public txftest::TempDrive {
  protected:
    Bytes Read(const Bytes &file, uint16_t target, size_t piece) {
        writeHostFile("IN.TXT", file);
        char name[TXFILE_NAME_MAX] = "IN.TXT";
        uint16_t h = TXFILEOPEN(name, 0);
        EXPECT_NE(h, 0);
        if (!h) return "";
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, 51, target, XF_ENABLE, 0), 0);
        Bytes out;
        std::vector<char> buf(piece);
        for (uint16_t n = 1; n != 0;) {
            EXPECT_EQ(TXFILEREAD(h, buf.data(), static_cast<uint16_t>(piece), &n), 1);
            out.append(buf.data(), n);
        }
        TXFILECLOSE(h);
        return out;
    }

    Bytes Write(const Bytes &stream, uint16_t source, size_t piece) {
        char name[TXFILE_NAME_MAX] = "OUT.TXT";
        uint16_t h = TXFILECREATE(name, 1);
        EXPECT_NE(h, 0);
        if (!h) return "";
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, 51, XF_ENABLE, 0), 0);
        for (size_t at = 0; at < stream.size(); at += piece) {
            Bytes part = stream.substr(at, piece);
            uint16_t n = 0;
            EXPECT_EQ(TXFILEWRITE(h, part.data(), static_cast<uint16_t>(part.size()), &n), 1);
        }
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.TXT");
    }

    const Bytes sjis_ = SampleText();
};

constexpr size_t kPieces[] = {1, 2, 3, 5, 7, 64, 1000, 4096};

TEST_F(DbcsReference, ReadingGivesWhatIconvReads) {
    txftest::IconvConverter fromSjis("SHIFT_JIS", "UTF-8"), fromIso("ISO-2022-JP", "UTF-8"),
        toEuc("SHIFT_JIS", "EUC-JP");
    const Bytes text = fromSjis(sjis_);
    ASSERT_GT(text.size(), 20000u);
    const Bytes euc = toEuc(sjis_);
    ASSERT_FALSE(euc.empty());
    for (size_t piece : kPieces) {
        Bytes iso = Read(sjis_, 53, piece);
        EXPECT_EQ(fromIso(iso), text) << "ISO-2022-JP, piece " << piece;
        EXPECT_EQ(Read(sjis_, 57, piece), euc) << "EUC-JP, piece " << piece;
    }
}

TEST_F(DbcsReference, WritingIconvsOutputGivesTheShiftJisBack) {
    txftest::IconvConverter toIso("SHIFT_JIS", "ISO-2022-JP"), toEuc("SHIFT_JIS", "EUC-JP");
    const Bytes iso = toIso(sjis_), euc = toEuc(sjis_);
    ASSERT_FALSE(iso.empty());
    ASSERT_FALSE(euc.empty());
    ASSERT_NE(iso.find("\x1b(B"), Bytes::npos);  // iconv ends its runs with ESC ( B
    for (size_t piece : kPieces) {
        EXPECT_TRUE(Write(iso, 53, piece) == sjis_) << "ISO-2022-JP, piece " << piece;
        EXPECT_TRUE(Write(euc, 57, piece) == sjis_) << "EUC-JP, piece " << piece;
    }
}

}  // namespace
