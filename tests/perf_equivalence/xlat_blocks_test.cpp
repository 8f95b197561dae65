// The single-table block paths of the translating reader and writer (whole blocks in one
// DOS call, translated in place or through a small buffer, or handed translated to the
// text mode's block writer) against the byte loops: tables with fallbacks, every byte
// value, file sizes and call sizes around the 4096-byte block, text modes below the
// table, and a drive that fills up in the middle of a write.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

std::string RandomBytes(unsigned seed, size_t n) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s) c = static_cast<char>(rng() % 256);
    return s;
}

// Pairs whose tables map some bytes by fallback; 0 and 0 is no table (identity).
const uint16_t kPairs[][2] = {{26, 31}, {15, 26}, {32, 26}, {31, 15}};
const size_t kSizes[] = {0, 1, 4095, 4096, 4097, 8191, 8192, 8193, 61440, 100001};
const uint16_t kCalls[] = {61440, 8192, 8193, 4096, 12288, 1, 65535};

class XlatBlocks : public txftest::TempDrive {
  protected:
    uint16_t Open(const char *name, bool create, uint16_t source, uint16_t target,
                  uint16_t textFlags = 0) {
        NameBuf n(name);
        uint16_t h = create ? TXFILECREATE(n.buf, 1) : TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, target, XF_ENABLE, 0), 0);
        return h;
    }

    std::string Read(const std::string &data, uint16_t source, uint16_t target, bool blocks,
                     uint16_t call, uint32_t *streamRead, uint16_t textFlags = 0) {
        writeHostFile("IN.DAT", data);
        uint16_t h = Open("IN.DAT", false, source, target, textFlags);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string out;
        std::vector<uint8_t> buf(call);
        for (;;) {
            uint16_t got = 0;
            if (blocks) {
                EXPECT_EQ(TXFILEREAD(h, buf.data(), call, &got), 1);
            } else {
                for (int16_t v; got < call && (v = txf::XlatGetByte(fo)) >= 0;)
                    buf[got++] = static_cast<uint8_t>(v);
            }
            if (got == 0) break;
            out.append(reinterpret_cast<char *>(buf.data()), got);
        }
        *streamRead = TXFILEGETBYTESREAD(h, 0);
        TXFILECLOSE(h);
        return out;
    }

    // The file written and the results of the calls, one letter each (1 ok, 0 failed).
    std::string Write(const std::string &data, uint16_t source, uint16_t target, bool blocks,
                      uint16_t call, std::string *results, uint16_t textFlags = 0) {
        uint16_t h = Open("OUT.DAT", true, source, target, textFlags);
        txf::FileObject *fo = txf::LookupFile(h);
        for (size_t at = 0; at < data.size(); at += call) {
            auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            uint16_t put = 0;
            int16_t rc = blocks ? TXFILEWRITE(h, p, n, &put) : txf::XlatWriteBytes(fo, p, n, &put);
            results->push_back(static_cast<char>('0' + rc));
        }
        results->push_back(static_cast<char>('0' + TXFILECLOSE(h)));
        return readHostFile("OUT.DAT");
    }
};

TEST_F(XlatBlocks, ReadsAsTheByteLoopDoes) {
    for (const auto &pair : kPairs)
        for (size_t size : kSizes)
            for (uint16_t call : kCalls) {
                std::string in = RandomBytes(static_cast<unsigned>(size), size);
                uint32_t fastRead = 0, slowRead = 0;
                std::string a = Read(in, pair[0], pair[1], true, call, &fastRead);
                std::string b = Read(in, pair[0], pair[1], false, call, &slowRead);
                ASSERT_EQ(a, b) << pair[0] << "->" << pair[1] << " size " << size << " call "
                                << call;
                EXPECT_EQ(fastRead, slowRead);
            }
}

TEST_F(XlatBlocks, WritesAsTheByteLoopDoes) {
    for (const auto &pair : kPairs)
        for (size_t size : kSizes)
            for (uint16_t call : kCalls) {
                std::string in = RandomBytes(static_cast<unsigned>(size) + 7, size);
                std::string ra, rb;
                std::string a = Write(in, pair[0], pair[1], true, call, &ra);
                std::string b = Write(in, pair[0], pair[1], false, call, &rb);
                ASSERT_EQ(a, b) << pair[0] << "->" << pair[1] << " size " << size << " call "
                                << call;
                EXPECT_EQ(ra, rb);
            }
}

// Text: line ends, tabs, spaces and Ctrl-Z among the letters, often enough that the
// text writer acts in every block.
std::string RandomText(unsigned seed, size_t n) {
    static const char kSpecial[] = {10, 13, 9, 32, 32, 26};
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = rng() % 6 == 0 ? kSpecial[rng() % sizeof kSpecial] : static_cast<char>(rng() % 256);
    return s;
}

// The text modes a receive uses, and ones where the text writer holds bytes back.
const uint16_t kTextModes[] = {
    TM_CR_BEFORE_LF,
    TM_EOL_AS_CRLF | TM_CTRLZ_AT_CLOSE,
    TM_DROP_CR | TM_SPACES_TO_TABS | TM_TAB_STOPS | TM_DROP_TRAILING_SPACES,
    TM_DROP_LF | TM_EOL_AS_CR,
};

TEST_F(XlatBlocks, WritesOverTextModeAsTheByteLoopDoes) {
    for (uint16_t mode : kTextModes)
        for (const auto &pair : kPairs)
            for (size_t size : {size_t{0}, size_t{1}, size_t{4097}, size_t{40000}, size_t{100001}})
                for (uint16_t call : {uint16_t{61440}, uint16_t{4096}, uint16_t{8193}, uint16_t{1},
                                      uint16_t{65535}}) {
                    if (call == 1 && size > 4097) continue;
                    std::string in = RandomText(static_cast<unsigned>(size) + mode, size);
                    std::string ra, rb;
                    std::string a = Write(in, pair[0], pair[1], true, call, &ra, mode);
                    std::string b = Write(in, pair[0], pair[1], false, call, &rb, mode);
                    ASSERT_TRUE(a == b) << "mode " << mode << " " << pair[0] << "->" << pair[1]
                                        << " size " << size << " call " << call;
                    EXPECT_EQ(ra, rb);
                }
}

// The text modes a send uses, and ones whose reader makes line ends of its own (which
// pass the table untranslated, as FFh).
const uint16_t kReadModes[] = {
    TM_DROP_CR | TM_CTRLZ_ENDS_FILE,
    TM_TAB_STOPS | TM_DROP_LF,
    TM_CR_IS_LINE | TM_CTRLZ_ENDS_FILE,
    TM_LF_ENDS_LINE,
    TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE | TM_TAB_STOPS,
    TM_CR_ENDS_LINE | TM_DROP_LF,
};

TEST_F(XlatBlocks, ReadsOverTextModeAsTheByteLoopDoes) {
    for (uint16_t mode : kReadModes)
        for (const auto &pair : kPairs)
            for (size_t size : {size_t{0}, size_t{1}, size_t{4097}, size_t{40000}, size_t{100001}})
                for (uint16_t call : {uint16_t{61440}, uint16_t{4096}, uint16_t{8193}, uint16_t{1},
                                      uint16_t{65535}}) {
                    if (call == 1 && size > 4097) continue;
                    std::string in = RandomText(static_cast<unsigned>(size) + mode + 3, size);
                    uint32_t fastRead = 0, slowRead = 0;
                    std::string a = Read(in, pair[0], pair[1], true, call, &fastRead, mode);
                    std::string b = Read(in, pair[0], pair[1], false, call, &slowRead, mode);
                    ASSERT_TRUE(a == b) << "mode " << mode << " " << pair[0] << "->" << pair[1]
                                        << " size " << size << " call " << call;
                    EXPECT_EQ(fastRead, slowRead);
                }
}

// A drive that fills up keeps the same bytes and the same failures.
TEST_F(XlatBlocks, AFullDriveStopsBothAlike) {
    std::string in = RandomBytes(5, 200000);
    for (int64_t quota : {0, 100, 4096, 10000, 70000}) {
        std::string files[2], results[2];
        for (int blocks = 0; blocks < 2; ++blocks) {
            std::remove(host("OUT.DAT").c_str());
            ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
            files[blocks] = Write(in, 26, 31, blocks, 61440, &results[blocks]);
            ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
        }
        EXPECT_EQ(files[0], files[1]) << "quota " << quota;
        EXPECT_EQ(results[0], results[1]) << "quota " << quota;
        EXPECT_NE(results[0].find('0'), std::string::npos) << "quota " << quota << ": no failure";
    }
    // And so over a text mode.
    in = RandomText(6, 200000);
    for (int64_t quota : {0, 100, 4096, 10000, 70000}) {
        std::string files[2], results[2];
        for (int blocks = 0; blocks < 2; ++blocks) {
            std::remove(host("OUT.DAT").c_str());
            ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
            files[blocks] = Write(in, 26, 31, blocks, 61440, &results[blocks], TM_CR_BEFORE_LF);
            ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
        }
        EXPECT_EQ(files[0], files[1]) << "text, quota " << quota;
        EXPECT_EQ(results[0], results[1]) << "text, quota " << quota;
    }
}

}  // namespace
