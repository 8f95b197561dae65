// The text detector (txfile_detect_*): short Japanese texts in each code, marks and
// escape sequences, text it must not claim, and the same answer however the bytes come.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "txfile_ext.h"

namespace {

std::vector<std::string> Lines(const char *name) {
    std::ifstream f(std::string(TXFILE_SOURCE_DIR) + "/tests/data/detect/" + name,
                    std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

bool Utf8IsASet() {
    txfile_charset set;
    return txfile_charset_find(TXFILE_CHARSET_UTF8, &set) == 1;
}

// Feeds the text in pieces of `piece` bytes; the set found.
uint16_t DetectInPieces(const std::string &text, size_t piece) {
    txfile_detector *d = txfile_detect_new();
    EXPECT_NE(d, nullptr);
    for (size_t at = 0; at < text.size(); at += piece)
        if (txfile_detect_feed(d, text.data() + at, std::min(piece, text.size() - at))) break;
    uint16_t set = txfile_detect_finish(d);
    txfile_detect_free(d);
    return set;
}

// 600 one-line texts of 10 to 40 characters from the Japanese manual pages, each code
// on its own (tools/gen_detect_fixture.py). The detector finds every one; the XF_DETECT
// rule of the library, kept as it is, is measured beside it.
TEST(TextDetect, ShortJapaneseLinesInEachCode) {
    struct Code {
        const char *file;
        uint16_t set;
        bool partRule;  // measure the XF_DETECT rule too
    };
    const Code codes[] = {
        {"ipsum.eucjp", 57, true},
        {"ipsum.sjis", 51, true},
        {"ipsum.jis", 53, true},
        {"ipsum.utf8", static_cast<uint16_t>(Utf8IsASet() ? TXFILE_CHARSET_UTF8 : 0), false},
    };
    for (const Code &c : codes) {
        std::vector<std::string> lines = Lines(c.file);
        ASSERT_EQ(lines.size(), 600u) << c.file;
        size_t hits = 0, partHits = 0;
        for (const std::string &line : lines) {
            txfile_detector *d = txfile_detect_new();
            txfile_detect_feed(d, line.data(), line.size());
            uint16_t got = txfile_detect_finish(d);
            // Without a UTF-8 set, UTF-8 is still what is found, and said so.
            bool hit = got == c.set && (c.set != 0 || std::strcmp(txfile_detect_evidence(d),
                                                                  "a code this build has no "
                                                                  "set for") == 0);
            txfile_detect_free(d);
            hits += hit;
            EXPECT_TRUE(hit) << c.file << ": " << line << " gives " << got;
            const uint16_t part = txf::DetectJapaneseCode(
                reinterpret_cast<const uint8_t *>(line.data()), static_cast<uint16_t>(line.size()));
            partHits += part == c.set || (c.set == 53 && part == 52);
        }
        std::printf("[ hit rate ] %-12s detector %zu/600", c.file, hits);
        if (c.partRule) std::printf(", XF_DETECT rule %zu/600", partHits);
        std::printf("\n");
    }
}

// UTF-8 Japanese and UTF-8 of other scripts: found as UTF-8 when the registry has the set,
// and in either case never taken for EUC-JP or Shift-JIS.
TEST(TextDetect, Utf8IsNotTakenForAJapaneseCode) {
    const uint16_t want = Utf8IsASet() ? TXFILE_CHARSET_UTF8 : 0;
    for (const char *text : {"naïve café au lait", "Grüße aus Köln", "Ελληνικά κείμενα",
                             "日本語のテキストです。", "エラーが発生しました"}) {
        txfile_detector *d = txfile_detect_new();
        txfile_detect_feed(d, text, std::strlen(text));
        EXPECT_EQ(txfile_detect_finish(d), want) << text;
        if (!want) {
            EXPECT_STREQ(txfile_detect_evidence(d), "a code this build has no set for");
        }
        txfile_detect_free(d);
    }
}

TEST(TextDetect, MarksEscapesAndTextWithoutEvidence) {
    struct Case {
        const char *name;
        std::string bytes;
        uint16_t set;
    };
    const uint16_t utf8 = Utf8IsASet() ? TXFILE_CHARSET_UTF8 : 0;
    const Case cases[] = {
        {"UTF-16LE mark",
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         47},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "abc",
         utf8},
        {"ESC $ B", "abc\x1B$B0!\x1B(Bdef", 53},
        {"ESC $ @", "\x1B$@0!", 54},
        {"ESC & @ ESC $ B", "\x1B&@\x1B$B0!", 52},
        {"ESC $ ( D", "\x1B$(D0!", 53},
        {"ESC ( I: half-width katakana in seven-bit JIS", "\x1B(I1234\x1B(B", 53},
        {"ESC ( J", "\x1B(Jabc", 53},
        {"ESC K", "\x1BK0!\x1BH", 73},
        {"ESC }", "\x1B}123", 55},
        {"EUC-JP half-width katakana", "\x8E\xB1\x8E\xB2\x8E\xB3\x8E\xB4 \xA4\xA2\xA4\xA4", 57},
        {"ESC ( B alone, as terminals end their output", "\x1B[1mbold\x1B(B\x1B[m", 0},
        {"ASCII", "just seven-bit text\r\n", 0},
        {"empty", "", 0},
        {"Latin-1",
         "caf\xE9 cr\xE8me br\xFB"
         "l\xE9"
         "e",
         0},
        {"bytes valid in no code", "\x80\x80\xFF\xFF", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(txfile_detect_text(c.bytes.data(), c.bytes.size()), c.set) << c.name;
        EXPECT_EQ(DetectInPieces(c.bytes, 1), c.set) << c.name << " a byte at a time";
    }
}

// The decision does not depend on how the text is cut: the same set a byte at a time,
// in odd pieces and whole, also behind 70,000 bytes of ASCII; and a long text is
// decided before its end.
TEST(TextDetect, SameAnswerHoweverTheBytesCome) {
    for (const char *file : {"ipsum.eucjp", "ipsum.sjis", "ipsum.jis"}) {
        std::vector<std::string> lines = Lines(file);
        for (size_t i = 0; i < lines.size(); i += 37) {
            uint16_t whole = txfile_detect_text(lines[i].data(), lines[i].size());
            EXPECT_EQ(DetectInPieces(lines[i], 1), whole) << file << ": " << lines[i];
            EXPECT_EQ(DetectInPieces(lines[i], 3), whole) << file << ": " << lines[i];
        }
        std::string all;
        for (const std::string &line : lines) all += line + "\n";
        const std::string late = std::string(70000, 'a') + "\n" + lines[5];
        uint16_t want = txfile_detect_text(lines[5].data(), lines[5].size());
        EXPECT_NE(want, 0) << file;
        EXPECT_EQ(DetectInPieces(late, 4096), want) << file;
        EXPECT_EQ(DetectInPieces(late, 1), want) << file;

        txfile_detector *d = txfile_detect_new();
        size_t fed = 0;
        while (fed < all.size() && !txfile_detect_feed(d, all.data() + fed, 64)) fed += 64;
        EXPECT_LT(fed, all.size() / 4) << file << ": decided only late";
        EXPECT_EQ(txfile_detect_result(d), want) << file;
        EXPECT_STRNE(txfile_detect_evidence(d), "");
        EXPECT_EQ(txfile_detect_finish(d), want);
        txfile_detect_free(d);
    }
}

TEST(TextDetect, NullArguments) {
    EXPECT_EQ(txfile_detect_feed(nullptr, "a", 1), 0);
    EXPECT_EQ(txfile_detect_finish(nullptr), 0);
    EXPECT_EQ(txfile_detect_result(nullptr), 0);
    EXPECT_STREQ(txfile_detect_evidence(nullptr), "");
    EXPECT_EQ(txfile_detect_text(nullptr, 5), 0);
    txfile_detect_free(nullptr);
    txfile_detector *d = txfile_detect_new();
    EXPECT_EQ(txfile_detect_feed(d, nullptr, 5), 0);
    EXPECT_EQ(txfile_detect_result(d), 0);
    EXPECT_STREQ(txfile_detect_evidence(d), "");
    txfile_detect_free(d);
}

}  // namespace
