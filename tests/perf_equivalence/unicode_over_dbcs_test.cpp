// A host double-byte code received into UTF-8 or UTF-16 a block at a time (the host
// decoder's block loop into Shift-JIS, then the Shift-JIS runs of the Unicode layer)
// against the byte chain (XlatWriteBytes: one host byte at a time through both layers):
// text of each host code with designations whole, cut and unknown, pairs with and without
// a character, SS2 and SS3, controls and spaces between pairs, in calls of many sizes, cut
// at every offset, with strict mode and a byte-order mark, and on a drive that fills up.
// The other way, UTF-8 read out in the host codes with shifts (XlatReadBytes the
// reference), in calls of every size and across the stream's block edges. And whole texts
// against iconv both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "frame/host_config.h"
#include "perf_equivalence/xlat_runs.h"
#include "streams/file_object.h"
#include "support/iconv_converter.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8, kUtf16 = 47;

using xlat_runs::Conversion, xlat_runs::Every, xlat_runs::Outcome, xlat_runs::SameReport,
    xlat_runs::Shown;

// Pieces of host text. Seven-bit: designations of each kind (whole, cut, unknown, the ESC
// K code's own, JIS X 0212), pairs of kana and kanji, a pair without a character, a pair
// the 1978 ordering moves, NEC's row 13, controls and a space between pairs, a lead byte
// alone, high bytes. Eight-bit and EUC: the same pairs with the high bit, SS2 kana (and a
// byte after SS2 that is none), SS3 pairs, stray bytes 80h..A0h and FFh, and the ESC | and
// ESC } shifts of the eight-bit form.
const char *const kSevenBit[] = {"\x1B$B",
                                 "\x1B(B",
                                 "\x1B(J",
                                 "\x1B$@",
                                 "\x1B(I",
                                 "\x1B$D",
                                 "\x1BK",
                                 "\x1BH",
                                 "\x1B$",
                                 "\x1B(",
                                 "\x1B",
                                 "\x1B$A",
                                 "\x1B(Z",
                                 "abc ",
                                 "word",
                                 "\r\n",
                                 "\t",
                                 " ",
                                 "\x24\x22\x24\x24",
                                 "\x30\x21\x46\x7C",
                                 "\x30\x33",
                                 "\x29\x21",
                                 "\x2D\x21",
                                 "\x74\x26",
                                 "\x74\x21",
                                 "\x7E\x7E",
                                 "\x30\r",
                                 "\x30",
                                 "\x31",
                                 "\x7F",
                                 "\xB1",
                                 "\x82\xA0",
                                 "\x21\x21",
                                 "\x36\x46"};
const char *const kEightBit[] = {"\xA4\xA2\xA4\xA4",
                                 "\xB0\xA1\xC6\xFC",
                                 "\xB0\xB3",
                                 "\xA9\xA1",
                                 "\xAD\xA1",
                                 "\xF4\xA6",
                                 "\xFE\xFE",
                                 "\xB0\r",
                                 "\xB0",
                                 "abc ",
                                 "word",
                                 "\r\n",
                                 "\t",
                                 " ",
                                 "\x8E\xB1",
                                 "\x8E\xDF",
                                 "\x8E\x41",
                                 "\x8E",
                                 "\x8F\xB0\xA1",
                                 "\x8F\xA2\xAF",
                                 "\x8F",
                                 "\x80",
                                 "\xA0",
                                 "\xFF",
                                 "\x1B|",
                                 "\x1B}",
                                 "\x1B$B",
                                 "\x30\x21",
                                 "\x1B(B",
                                 "\xB6\xC6"};

// Text of the host code: mostly clean stretches (pairs between ASCII words and the
// designations around them), broken now and then by a piece of every kind.
std::string HostText(uint16_t code, unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    const bool seven = code == 52 || code == 53 || code == 54 || code == 73;
    std::string s;
    while (s.size() < size) {
        const unsigned kind = rng() % 10;
        if (kind < 6) {
            // A clean stretch: ASCII, then pairs in the code's own form.
            s += "text ";
            if (seven) s += code == 54 ? "\x1B$@" : code == 73 ? "\x1BK" : "\x1B$B";
            for (unsigned k = 1 + rng() % 30; k; --k) {
                const unsigned row = rng() % 2 ? 0x24 : 0x30 + rng() % 0x1F;
                const unsigned cell = 0x21 + rng() % 0x5E;
                const unsigned high = seven ? 0 : 0x80;
                s.push_back(static_cast<char>(row | high));
                s.push_back(static_cast<char>(cell | high));
            }
            if (seven) s += code == 73 ? "\x1BH" : "\x1B(B";
        } else if (seven) {
            s += kSevenBit[rng() % std::size(kSevenBit)];
        } else {
            s += kEightBit[rng() % std::size(kEightBit)];
        }
    }
    return s;
}

class UnicodeOverDbcs : public xlat_runs::XlatRuns {
  protected:
    UnicodeOverDbcs() : XlatRuns(true) {}

    // Writes data in the pieces the cuts give through the block path or the byte chain,
    // noting after each call the host decoder's whole state (the codes in effect and the
    // bytes it holds too).
    Outcome WriteNoting(const Conversion &c, const std::string &data, bool blocks,
                        const std::vector<size_t> &cuts) {
        const uint16_t h = Open(true, c);
        txf::FileObject *fo = txf::LookupFile(h);
        Outcome out;
        xlat_runs::WritePieces(h, data, cuts, blocks, [&](int16_t rc, uint16_t put) {
            txfile_xlat_report r{};
            txfile_get_xlat_report(h, &r);
            out.reports.push_back(r);
            const txf::XlatState *st = fo->xlat;
            out.calls += std::to_string(rc) + ":" + std::to_string(put) + ":" +
                         std::to_string(st->shiftState) + "/" + std::to_string(st->hostLowCode) +
                         "/" + std::to_string(st->hostHighCode) + "/" +
                         std::to_string(st->outQueue.count) + " ";
        });
        out.calls += "close " + std::to_string(TXFILECLOSE(h));
        out.bytes = readHostFile("OUT.DAT");
        return out;
    }

    // The block path, with its AVX2 loops and in its portable form, against the chain:
    // written (every report alike), or read (the reader converts a stretch of Unicode
    // ahead without strict mode, so the reports agree at the end).
    void Compare(const std::string &data, uint16_t from, uint16_t to, uint16_t options,
                 const std::vector<size_t> &cuts, const std::string &what) {
        const Conversion c{from, to, options};
        const Outcome chain = WriteNoting(c, data, false, cuts);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const Outcome fast = WriteNoting(c, data, true, cuts);
            txf::Host().noAvx2 = false;
            xlat_runs::ExpectSame(fast, chain, what + (portable ? " portable" : ""));
        }
    }

    void CompareReads(const std::string &data, uint16_t to, uint16_t options, uint16_t call,
                      const std::string &what) {
        const Conversion c{kUtf8, to, options};
        const Outcome chain = Read(c, data, false, call);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const Outcome fast = Read(c, data, true, call);
            txf::Host().noAvx2 = false;
            xlat_runs::ExpectSame(
                fast, chain, what + " call " + std::to_string(call) + (portable ? " portable" : ""),
                !(options & TXFILE_XLAT_STRICT));
        }
    }
};

const uint16_t kCodes[] = {57, 53, 52, 54, 73, 55, 56};
const uint16_t kShiftCodes[] = {53, 52, 54, 73};

// UTF-8 text as the stretches see it: runs of kana and kanji (dozens of characters, and
// now and then hundreds) between ASCII words and line ends, broken by characters the
// stretches leave to the chain (half-width katakana, NEC's row 13, characters the host
// codes lack or give by a fallback, ones outside the BMP) and, when damaged, malformed
// sequences; a byte-order mark first now and then.
std::string Utf8Japanese(unsigned seed, size_t size, bool damaged) {
    static const char *const kBreaks[] = {"\xEF\xBD\xB6", "\xE2\x91\xA0", "\xC3\xA9",
                                          "\xE2\x88\xA5", "\xEF\xBD\x9E", "\xF0\x9F\x98\x80",
                                          "\xE3\x80\x80", "\xC2\xA5",     "\xEF\xBF\xA2"};
    static const char *const kDamage[] = {"\xE3\x81", "\xED\xA0\x80", "\xC0\xAF", "\x80", "\xFF"};
    std::mt19937 rng(seed);
    std::string s = rng() % 2 ? "\xEF\xBB\xBF" : "";
    auto put = [&](uint32_t cp) {
        s.push_back(static_cast<char>(0xE0 | cp >> 12));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    };
    while (s.size() < size) {
        const unsigned length = rng() % 10 == 0 ? 100 + rng() % 300 : 1 + rng() % 40;
        for (unsigned k = 0; k < length; ++k)
            put(rng() % 2 ? 0x3041 + rng() % 0x52 : 0x4E00 + rng() % 0x2000);
        const unsigned kind = rng() % 10;
        if (kind < 6)
            s += kind < 2 ? "\r\n" : " word ";
        else if (kind < 9 || !damaged)
            s += kBreaks[rng() % std::size(kBreaks)];
        else
            s += kDamage[rng() % std::size(kDamage)];
    }
    return s;
}

const uint16_t kOptions[] = {0, TXFILE_XLAT_STRICT, TXFILE_XLAT_BOM};

std::string Name(uint16_t code, uint16_t to, uint16_t options) {
    return std::to_string(code) + "->" + std::to_string(to) + " options " + std::to_string(options);
}

// Long text in calls of fifteen blocks, of a block and a byte, of the largest size, and
// of a few bytes (on the first part only).
TEST_F(UnicodeOverDbcs, WritesAsTheByteChainDoes) {
    for (uint16_t code : kCodes)
        for (uint16_t to : {kUtf8, kUtf16})
            for (uint16_t options : kOptions) {
                if (to == kUtf16 && options == TXFILE_XLAT_STRICT) continue;
                const std::string data = HostText(code, code + options, 70000);
                for (size_t call : {61440, 4097, 65535, 8000, 3}) {
                    const std::string text = call < 16 ? data.substr(0, 6000) : data;
                    Compare(text, code, to, options, Every(text.size(), call),
                            Name(code, to, options) + " call " + std::to_string(call));
                }
            }
}

// A short text cut in two at every offset, so that every sequence and pair is cut by a
// call's end.
TEST_F(UnicodeOverDbcs, CutAtEveryOffset) {
    for (uint16_t code : kCodes)
        for (uint16_t options : kOptions) {
            const std::string data = HostText(code, 100 + code, 200);
            for (size_t cut = 0; cut <= data.size(); ++cut)
                Compare(data, code, kUtf8, options, {cut},
                        Name(code, kUtf8, options) + " cut " + std::to_string(cut));
        }
}

// A drive that fills up stops both alike: the same bytes in the file, the same results.
TEST_F(UnicodeOverDbcs, AFullDriveStopsBothAlike) {
    for (uint16_t code : {uint16_t{57}, uint16_t{53}}) {
        const std::string data = HostText(code, 7, 300000);
        for (int64_t quota : {0, 100, 4096, 10000, 70000, 200000}) {
            Outcome runs[2];
            for (int blocks = 0; blocks < 2; ++blocks) {
                std::remove(host("OUT.DAT").c_str());
                ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
                runs[blocks] =
                    WriteNoting({code, kUtf8, 0}, data, blocks, Every(data.size(), 61440));
                ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
            }
            const std::string what = std::to_string(code) + " quota " + std::to_string(quota);
            EXPECT_TRUE(runs[1].bytes == runs[0].bytes) << what;
            EXPECT_EQ(runs[1].calls, runs[0].calls) << what;
            EXPECT_NE(runs[0].calls.find("0:0"), std::string::npos) << what << ": no failure";
            for (size_t k = 0; k < runs[0].reports.size(); ++k)
                EXPECT_TRUE(SameReport(runs[1].reports[k], runs[0].reports[k]))
                    << what << " call " << k << ": " << Shown(runs[1].reports[k]) << " against "
                    << Shown(runs[0].reports[k]);
        }
    }
}

// Japanese text (kana, level-1 kanji, full-width letters, ASCII words and line ends) in
// EUC-JP, of characters that every table gives alike.
std::string JapaneseEuc(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string euc;
    auto pair = [&](unsigned row, unsigned cell) {
        euc.push_back(static_cast<char>(row));
        euc.push_back(static_cast<char>(cell));
    };
    while (euc.size() < size) {
        for (unsigned k = rng() % 12; k; --k) pair(0xA4, 0xA1 + rng() % 0x53);  // hiragana
        for (unsigned k = rng() % 12; k; --k) pair(0xA5, 0xA1 + rng() % 0x56);  // katakana
        for (unsigned k = rng() % 8; k; --k) pair(0xB0 + rng() % 0x1F, 0xA1 + rng() % 0x5E);
        for (unsigned k = rng() % 3; k; --k) pair(0xA3, 0xC1 + rng() % 0x1A);  // full-width
        euc += rng() % 4 ? " word " : "\r\n";
    }
    return euc;
}

// That text with its UTF-8 and ISO-2022-JP from iconv, received into UTF-8 in calls of
// several sizes: iconv's UTF-8.
TEST_F(UnicodeOverDbcs, ReceivesWhatIconvGives) {
    const std::string euc = JapaneseEuc(5, 200000);
    txftest::IconvConverter toUtf8("EUC-JP", "UTF-8"), toJis("UTF-8", "ISO-2022-JP");
    ASSERT_TRUE(toUtf8.ok() && toJis.ok());
    const std::string utf8 = toUtf8(euc);
    ASSERT_FALSE(utf8.empty());
    const std::string jis = toJis(utf8);
    ASSERT_FALSE(jis.empty());
    for (const auto &[code, text] : {std::pair<uint16_t, std::string>{57, euc}, {53, jis}})
        for (size_t call : {61440, 4097, 777}) {
            const Outcome got = WriteNoting({code, kUtf8, 0}, text, true, Every(text.size(), call));
            EXPECT_TRUE(got.bytes == utf8) << code << " call " << call;
            EXPECT_EQ(got.reports.back().fallbacks, 0u) << code;
        }
}

// UTF-8 read out in the codes with shifts: clean and damaged text in calls of fifteen
// blocks, of a block and a byte, of the largest size and of a few bytes (on a part).
TEST_F(UnicodeOverDbcs, ReadsAsTheByteChainDoes) {
    for (uint16_t to : kShiftCodes)
        for (uint16_t options : {uint16_t{0}, uint16_t{TXFILE_XLAT_STRICT}})
            for (bool damaged : {false, true}) {
                const std::string data = Utf8Japanese(to + damaged, 90000, damaged);
                for (uint16_t call : {61440, 4097, 65535, 33, 7})
                    CompareReads(call < 16 ? data.substr(0, 8000) : data, to, options, call,
                                 "UTF-8->" + std::to_string(to) + " options " +
                                     std::to_string(options) + (damaged ? " damaged" : ""));
            }
}

// A sample a few stretches long read in calls of every size, and placed across the edge of
// the stream's block at every offset.
TEST_F(UnicodeOverDbcs, ReadsInCallsOfEverySizeAndAcrossBlockEdges) {
    const std::string sample = Utf8Japanese(3, 160, true);
    for (uint16_t to : kShiftCodes) {
        const std::string what = "UTF-8->" + std::to_string(to);
        for (uint16_t call = 1; call <= sample.size() + 8; ++call)
            CompareReads(sample, to, 0, call, what);
        for (size_t back = 0; back <= sample.size(); ++back)
            CompareReads(std::string(4096 - back, 'x') + sample + "tail", to, 0, 4096,
                         what + " back " + std::to_string(back));
    }
}

// The same text in UTF-8 sent in ISO-2022-JP: iconv reads it back as the same text.
TEST_F(UnicodeOverDbcs, SendsWhatIconvReadsBack) {
    txftest::IconvConverter toUtf8("EUC-JP", "UTF-8");
    ASSERT_TRUE(toUtf8.ok());
    const std::string utf8 = toUtf8(JapaneseEuc(9, 200000));
    ASSERT_FALSE(utf8.empty());
    txftest::IconvConverter back("ISO-2022-JP", "UTF-8");
    ASSERT_TRUE(back.ok());
    for (uint16_t call : {61440, 4097, 777}) {
        const Outcome sent = Read({kUtf8, 53, 0}, utf8, true, call);
        EXPECT_TRUE(back(sent.bytes) == utf8) << "call " << call;
        EXPECT_EQ(sent.reports.back().fallbacks, 0u) << "call " << call;
    }
}

}  // namespace
