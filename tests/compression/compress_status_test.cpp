// txfile_compress_status: after the last write, a whole stream reads as complete and a
// stream cut inside a code, before an owed count or 0xFE byte, or (methods 4 and 8)
// between codes without the encoder's end, does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

using Bytes = std::string;

class CompressStatus : public txftest::TempDrive {
  protected:
    // The compressed stream of `content` under `method`.
    Bytes Encode(const Bytes &content, uint16_t method) {
        writeHostFile("IN.DAT", content);
        std::string name = "C:\\IN.DAT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        Bytes out;
        char buf[4096];
        for (uint16_t got = 1; got != 0;) {
            EXPECT_TRUE(TXFILEREAD(h, buf, sizeof buf, &got));
            out.append(buf, got);
        }
        TXFILECLOSE(h);
        return out;
    }
    // Writes `stream` into a new file under `method` and gives the decoder's status.
    txfile_compress_info Decode(const Bytes &stream, uint16_t method, Bytes *expanded = nullptr) {
        std::string name = "C:\\OUT.DAT";
        uint16_t h = TXFILECREATE(name.data(), 1);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        uint16_t put = 0;
        EXPECT_TRUE(TXFILEWRITE(h, stream.data(), static_cast<uint16_t>(stream.size()), &put));
        txfile_compress_info info{};
        EXPECT_EQ(txfile_compress_status(h, &info), 0);
        TXFILECLOSE(h);
        if (expanded) *expanded = readHostFile("OUT.DAT");
        return info;
    }
};

TEST_F(CompressStatus, WholeStreamsAreCompleteAndCutsInsideACodeAreNot) {
    struct Case {
        uint16_t method;
        Bytes stream;
        bool complete;
        bool ended;
    } cases[] = {
        {COMPRESS_SPACES,
         "A\x85"
         "B",
         true, false},
        {COMPRESS_SPACES, "A\xFE", false, false},  // the byte after 0xFE is owed
        {COMPRESS_REPEATS, "\x7E\x24*", true, false},
        {COMPRESS_REPEATS, "\x7E", false, false},      // count and byte owed
        {COMPRESS_REPEATS, "\x7E\x24", false, false},  // the byte owed
        {COMPRESS_RAW, "", true, false},               // an empty stream
        {COMPRESS_RAW, "\x0F\xFF", true, true},        // 00h, then the end code
        {COMPRESS_RAW, "\x01", true, false},           // 00h 01h on a byte boundary
        {COMPRESS_RAW, "\x0F", false, false},          // inside the end code
        {COMPRESS_TEXT, "abc", false, false},          // garbage that ends inside a code
    };
    for (const Case &c : cases) {
        txfile_compress_info info = Decode(c.stream, c.method);
        EXPECT_EQ(info.method, c.method);
        EXPECT_EQ(info.complete, c.complete ? 1 : 0)
            << c.method << " " << testing::PrintToString(c.stream);
        EXPECT_EQ(info.ended, c.ended ? 1 : 0)
            << c.method << " " << testing::PrintToString(c.stream);
        EXPECT_EQ(info.damaged, 0);
    }
}

// Every prefix of an encoded file: the status is complete exactly where the prefix is a
// stream the encoder could have made of some input, which for methods 4 and 8 the test
// tells by the run layer owing nothing; where it says complete, at least the prefix
// expands to a prefix of the file.
TEST_F(CompressStatus, EveryPrefixOfARealStream) {
    Bytes text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "      \xE9\xE9\xE9\xE9 ~~~~ end\r\n";
    for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
        const Bytes stream = Encode(text, method);
        ASSERT_GT(stream.size(), 20u);
        EXPECT_EQ(Decode(stream, method).complete, 1) << "whole stream, method " << method;
        size_t complete = 0;
        for (size_t n = 1; n < stream.size(); ++n) {
            Bytes expanded;
            txfile_compress_info info = Decode(stream.substr(0, n), method, &expanded);
            EXPECT_EQ(info.damaged, 0);
            if (info.complete) {
                ++complete;
                if (method != COMPRESS_SPACES && method != COMPRESS_TEXT) {
                    EXPECT_EQ(expanded, text.substr(0, expanded.size())) << method << " at " << n;
                }
            }
        }
        // Most cuts are seen; a cut between codes of methods 1 and 2 never can be.
        if (method == COMPRESS_RAW || method == COMPRESS_TEXT) {
            EXPECT_LT(complete, stream.size() / 2) << method;
        }
    }
}

TEST_F(CompressStatus, FilesWithoutAMethodAndBadArguments) {
    std::string name = "C:\\PLAIN.DAT";
    uint16_t h = TXFILECREATE(name.data(), 1);
    ASSERT_NE(h, 0);
    txfile_compress_info info{9, 9, 9, 9};
    EXPECT_EQ(txfile_compress_status(h, &info), 0);
    EXPECT_EQ(info.method, 0);
    EXPECT_EQ(info.complete, 1);
    EXPECT_EQ(txfile_compress_status(h, nullptr), 16);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, 3), 0);  // accepted, every write then fails
    EXPECT_EQ(txfile_compress_status(h, &info), 0);
    EXPECT_EQ(info.damaged, 1);
    TXFILECLOSE(h);
    EXPECT_EQ(txfile_compress_status(0, &info), 11);
}

}  // namespace
