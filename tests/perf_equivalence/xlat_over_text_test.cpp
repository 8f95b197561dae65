// Translation through Unicode stacked over text mode: the block paths (the conversion's
// steps composed with the text layer's block reader and writer) against the byte chain
// (XlatReadBytes and XlatWriteBytes, one value at a time through both layers). Text with
// line ends, tabs, spaces, Ctrl-Z and malformed sequences, for each pair of sets, text
// mode and direction, in calls of many sizes, cut at every offset, with strict mode and a
// byte-order mark, and on a drive that fills up.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/host_config.h"
#include "over_text_modes.h"
#include "streams/text_mode.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"
#include "xlat_runs.h"

namespace {

using over_text::kReadModes;
using over_text::kWriteModes;
using xlat_runs::Every;
using xlat_runs::ExpectSame;
using xlat_runs::Outcome;

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8;
constexpr uint16_t kCp1252 = 26, kCp437 = 31, kUtf16 = 47, kSjis = 51;

// Pieces of text in each source set: letters, characters the targets lack, malformed or
// cut sequences, and the bytes the text layer acts on.
const char *const kUtf8Pieces[] = {
    "abc ",         "word",         "\r\n",         "\n",
    "\r",           "\t",           "   ",          "\xC3\xA9",
    "\xC3\xBC",     "\xE2\x82\xAC", "\xE2\x94\x80", "\xCE\xB1",
    "\xE3\x81\x82", "\xE6\xBC\xA2", "\xEF\xBD\xB6", "\xF0\x9F\x98\x80",
    "\xEF\xBB\xBF", "\xC0\xAF",     "\x80",         "\xFF",
    "\xE6\xBC",     "\xC3",         "\xC3\r\n",     "\xE2\x82\t"};
const char *const kSjisPieces[] = {"abc ",     "\r\n",     "\n",       "\t",       "  ",
                                   "\x82\xA0", "\x88\x9F", "\xB1\xDE", "\x81\x40", "\x85\x40",
                                   "\x81\r",   "\xFC\xFC", "\x81"};

std::string Pieces(const char *const *pieces, size_t count, unsigned seed, size_t size,
                   bool ctrlZ) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        if (ctrlZ && rng() % 3000 == 0) s.push_back('\x1A');
        s += pieces[rng() % count];
    }
    return s;
}

// Host double-byte text: designations (whole, cut, unknown), seven- and eight-bit pairs,
// SS2 and SS3, shifts, and the bytes the text writer acts on, among them.
const char *const kHostPieces[] = {"\x1B$B",
                                   "\x1B(B",
                                   "\x1B(J",
                                   "\x1B$@",
                                   "\x1B(I",
                                   "\x1B$",
                                   "\x1BK",
                                   "\x1BH",
                                   "\x1B",
                                   "\r\n",
                                   "\n",
                                   "\t",
                                   "   ",
                                   "abc ",
                                   "\x0E",
                                   "\x0F",
                                   "\x8E\xB1",
                                   "\x8F\xB0\xA1",
                                   "\x30\x21\x30\x22",
                                   "\xB0\xA1\xC6\xFC",
                                   "\xB0\r",
                                   "\x30\n",
                                   "\xFF"};

std::string SourceText(uint16_t from, unsigned seed, size_t size, bool ctrlZ) {
    std::mt19937 rng(seed);
    switch (from) {
        case 52:
        case 53:
        case 55:
        case 57:
        case 73:
            return Pieces(kHostPieces, std::size(kHostPieces), seed, size, ctrlZ);
        case kUtf8:
            return Pieces(kUtf8Pieces, std::size(kUtf8Pieces), seed, size, ctrlZ);
        case kSjis:
            return Pieces(kSjisPieces, std::size(kSjisPieces), seed, size, ctrlZ);
        case kUtf16: {
            // Units whose bytes include CR, LF, tab and Ctrl-Z, lone surrogates, a BOM.
            static const uint16_t kUnits[] = {0x41,   0x0D,   0x0A, 0x090A, 0x0D41, 0xE9,
                                              0x20AC, 0x3042, 0x1A, 0xD83D, 0xDE00, 0xFEFF};
            std::string s;
            while (s.size() < size) {
                const uint16_t u = kUnits[rng() % std::size(kUnits)];
                if (!ctrlZ && (u == 0x1A)) continue;
                s.push_back(static_cast<char>(u & 0xFF));
                s.push_back(static_cast<char>(u >> 8));
            }
            return s;
        }
        default: {
            static const char kText[] = {'\r', '\n', '\t', ' ', ' '};
            std::string s(size, '\0');
            for (char &c : s) {
                const unsigned k = rng() % 100;
                c = k < 8    ? kText[rng() % sizeof kText]
                    : k < 85 ? static_cast<char>(0x20 + rng() % 0x5F)
                             : static_cast<char>(0x80 + rng() % 0x80);
                if (ctrlZ && rng() % 3000 == 0) c = '\x1A';
            }
            return s;
        }
    }
}

class XlatOverText : public xlat_runs::XlatRuns {
  protected:
    XlatOverText() : XlatRuns(false) {}

    void CompareReads(const std::string &data, uint16_t from, uint16_t to, uint16_t mode,
                      uint16_t options, uint16_t call, const std::string &what) {
        ExpectSame(Read({from, to, options, mode}, data, true, call),
                   Read({from, to, options, mode}, data, false, call),
                   what + " read call " + std::to_string(call));
    }

    void CompareWrites(const std::string &data, uint16_t from, uint16_t to, uint16_t mode,
                       uint16_t options, const std::vector<size_t> &cuts, const std::string &what) {
        ExpectSame(Write({from, to, options, mode}, data, true, cuts),
                   Write({from, to, options, mode}, data, false, cuts), what + " write");
    }
};

struct Pair {
    uint16_t from, to;
};
// Sending reads the local file through both layers; receiving writes it.
const Pair kPairs[] = {{kUtf8, kCp437}, {kUtf8, kCp1252}, {kCp437, kUtf8}, {kSjis, kUtf8},
                       {kUtf8, kSjis},  {kUtf8, kUtf16},  {kUtf16, kUtf8}, {kUtf8, kUtf8}};
// Receiving a host code into Shift-JIS: the decoder's block path over the text writer.
const Pair kHostPairs[] = {{57, kSjis}, {53, kSjis}, {55, kSjis}, {52, kSjis}, {73, kSjis}};
const uint16_t kOptions[] = {0, TXFILE_XLAT_STRICT, TXFILE_XLAT_BOM | TXFILE_XLAT_COUNT};
// Calls around the reader's room for a piece (64 bytes), a block, fifteen blocks.
const uint16_t kCalls[] = {61440, 65535, 4097, 100, 65, 64, 7, 1};

std::string Name(const Pair &p, uint16_t mode, uint16_t options) {
    return std::to_string(p.from) + "->" + std::to_string(p.to) + " mode " + std::to_string(mode) +
           " options " + std::to_string(options);
}

// Strict mode reads by the chain alone (StrictFailuresAtTheSameOffset).
TEST_F(XlatOverText, ReadsAsTheByteChainDoes) {
    for (const Pair &p : kPairs)
        for (uint16_t mode : kReadModes)
            for (uint16_t options : {kOptions[0], kOptions[2]})
                for (bool ctrlZ : {false, true}) {
                    const std::string data =
                        SourceText(p.from, mode + options + ctrlZ, 70000, ctrlZ);
                    for (uint16_t call : kCalls)
                        CompareReads(call < 128 ? data.substr(0, 6000) : data, p.from, p.to, mode,
                                     options, call, Name(p, mode, options));
                }
}

std::vector<Pair> WritePairs() {
    std::vector<Pair> pairs(std::begin(kPairs), std::end(kPairs));
    pairs.insert(pairs.end(), std::begin(kHostPairs), std::end(kHostPairs));
    return pairs;
}

TEST_F(XlatOverText, WritesAsTheByteChainDoes) {
    for (const Pair &p : WritePairs())
        for (uint16_t mode : kWriteModes)
            for (uint16_t options : kOptions) {
                const std::string data = SourceText(p.from, mode + options + 5, 70000, true);
                for (uint16_t call : kCalls) {
                    const std::string d = call < 128 ? data.substr(0, 6000) : data;
                    CompareWrites(d, p.from, p.to, mode, options, Every(d.size(), call),
                                  Name(p, mode, options) + " call " + std::to_string(call));
                }
            }
}

// A short text of each source, with a cut sequence before a line end and one at its end:
// cut in two at every offset when written, read in calls of every size, and placed across
// the stream's block edge at every offset.
std::string ShortText(uint16_t from) {
    if (from == kUtf8)
        return "A\xC3\xA9\t\xE2\x82\xAC\r\n\xE6\xBC\xA2\xF0\x9F\x98\x80  \xC0\xAF\xE6\xBC\r\n"
               "\xE3\x81\x82\xC3\n\xEF\xBB\xBFz\r\xC3";
    if (from == kSjis) return "A\x82\xA0\t\x88\x9F\r\n\xB1\xDE\x81\r\n\xFC\xFC  \x85\x40\x81";
    if (from != kCp437 && from != kUtf16)  // a host code: a pair and a designation cut
        return "a\x1B$B\x30\x21\t\x30\r\n\x1B(Bb  \x1B$\r\n\xB0\xA1\x8E\xB1\x8F\xB0\xA1\x1B";
    return SourceText(from, 9, 40, false);
}

TEST_F(XlatOverText, WrittenCutAtEveryOffset) {
    for (const Pair &p : WritePairs()) {
        const std::string data = ShortText(p.from);
        for (uint16_t options : kOptions)
            for (uint16_t mode : kWriteModes)
                for (size_t cut = 0; cut <= data.size(); ++cut)
                    CompareWrites(data, p.from, p.to, mode, options, {cut},
                                  Name(p, mode, options) + " cut " + std::to_string(cut));
    }
}

// Strict mode reads by the chain alone (StrictFailuresAtTheSameOffset).
TEST_F(XlatOverText, ReadInCallsOfEverySize) {
    for (const Pair &p : kPairs) {
        const std::string data = ShortText(p.from);
        for (uint16_t options : {kOptions[0], kOptions[2]})
            for (uint16_t mode : kReadModes)
                for (uint16_t call = 1; call <= data.size() + 70; ++call)
                    CompareReads(data, p.from, p.to, mode, options, call, Name(p, mode, options));
    }
}

TEST_F(XlatOverText, ReadAcrossTheBlockEdge) {
    for (const Pair &p : kPairs) {
        const std::string data = ShortText(p.from);
        for (uint16_t options : {kOptions[0], kOptions[2]})
            for (uint16_t mode : {kReadModes[0], kReadModes[2]})
                for (size_t back = 0; back <= data.size(); ++back) {
                    const std::string padded = std::string(4096 - back, 'x') + data + "tail";
                    CompareReads(padded, p.from, p.to, mode, options, 61440,
                                 Name(p, mode, options) + " edge back " + std::to_string(back));
                }
    }
}

// Strict mode stops both at the same character, with the same offset in the report.
TEST_F(XlatOverText, StrictFailuresAtTheSameOffset) {
    // The offsets count what reaches the translation: the reader drops the CRs first,
    // the writer adds its CRs after.
    struct Case {
        Pair pair;
        std::string text;
        uint32_t readOffset, writeOffset;
    };
    const Case cases[] = {
        {{kUtf8, kCp437}, std::string(5000, 'a') + "\r\n\xE2\x82\xAC", 5001, 5002},  // no euro
        {{kUtf8, kCp1252}, "ab\r\n\xC0\xAF", 3, 4},                                  // overlong
        {{kUtf8, kCp1252}, std::string(70000, 'b') + "\xE6\xBC\r\n", 70000, 70000},  // cut
        {{kSjis, kUtf8}, "x\t\x81\r\n", 2, 2},                                       // cut pair
    };
    for (const Case &c : cases)
        for (uint16_t call : {uint16_t{61440}, uint16_t{100}, uint16_t{1}}) {
            const std::string what = Name(c.pair, TM_DROP_CR, TXFILE_XLAT_STRICT);
            const xlat_runs::Conversion read{c.pair.from, c.pair.to, TXFILE_XLAT_STRICT,
                                             TM_DROP_CR | TM_CTRLZ_ENDS_FILE};
            const Outcome chain = Read(read, c.text, false, call);
            ExpectSame(Read(read, c.text, true, call), chain, what);
            ASSERT_EQ(chain.reports.back().failed == 0, false) << what;
            EXPECT_EQ(chain.reports.back().offset, c.readOffset) << what;
            const Outcome written =
                Write({c.pair.from, c.pair.to, TXFILE_XLAT_STRICT, TM_CR_BEFORE_LF}, c.text, false,
                      Every(c.text.size(), call));
            CompareWrites(c.text, c.pair.from, c.pair.to, TM_CR_BEFORE_LF, TXFILE_XLAT_STRICT,
                          Every(c.text.size(), call), what);
            EXPECT_EQ(written.reports.back().offset, c.writeOffset) << what;
        }
}

// A drive that fills up stops both alike: the same bytes in the file, the same results.
TEST_F(XlatOverText, AFullDriveStopsBothAlike) {
    for (const Pair &p :
         {Pair{kCp437, kUtf8}, Pair{kUtf8, kCp437}, Pair{kSjis, kUtf8}, Pair{57, kSjis}}) {
        const std::string data = SourceText(p.from, 11, 300000, false);
        for (int64_t quota : {0, 100, 4096, 10000, 70000, 150000}) {
            Outcome runs[2];
            for (int blocks = 0; blocks < 2; ++blocks) {
                std::remove(host("OUT.DAT").c_str());
                ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
                runs[blocks] = Write({p.from, p.to, 0, TM_CR_BEFORE_LF}, data, blocks,
                                     Every(data.size(), 61440));
                ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
            }
            const std::string what =
                Name(p, TM_CR_BEFORE_LF, 0) + " quota " + std::to_string(quota);
            EXPECT_TRUE(runs[1].bytes == runs[0].bytes) << what;
            EXPECT_EQ(runs[1].calls, runs[0].calls) << what;
            EXPECT_NE(runs[0].calls.find("0:0"), std::string::npos) << what << ": no failure";
        }
    }
}

// A host code received over a text mode on a drive that fills part way: after the failed
// call, with room again or still none, each later call (the last of one byte) gives what
// the byte chain gives, and so do the decoder's and the text layer's states after it.
class HostOverTextAfterAFailure : public xlat_runs::XlatRuns {
  protected:
    HostOverTextAfterAFailure() : XlatRuns(false) {}

    struct Run {
        uint16_t from, mode;
        int64_t quota;
        bool roomAfter;
    };

    std::string WriteAll(const Run &r, const std::string &data, const std::vector<size_t> &cuts,
                         bool blocks) {
        std::remove(host("OUT.DAT").c_str());
        TXFILEERRORCLEAR();
        const uint16_t h = Open(true, {r.from, kSjis, 0, r.mode});
        txf::FileObject *fo = txf::LookupFile(h);
        EXPECT_EQ(txfile_host_set_quota('C', r.quota), 0);
        std::string notes;
        xlat_runs::WritePieces(h, data, cuts, blocks, [&](int16_t rc, uint16_t put) {
            if (rc != 1 && r.roomAfter) {
                EXPECT_EQ(txfile_host_set_quota('C', -1), 0);
            }
            const txf::XlatState *st = fo->xlat;
            const txf::TextState *ts = fo->text;
            notes += std::to_string(rc) + ":" + std::to_string(put) + " e" +
                     std::to_string(TXFILEERRORVAL()) + " s" + std::to_string(st->shiftState) +
                     " c" + std::to_string(st->hostHighCode) + "," +
                     std::to_string(st->hostLowCode) + " q";
            for (uint16_t i = 0; i < st->outQueue.count; ++i)
                notes += std::to_string(st->outQueue.values[i]) + ",";
            notes += " t" + std::to_string(ts->state) + "," + std::to_string(ts->pending) + "," +
                     std::to_string(ts->column) + "," + std::to_string(ts->linesWritten) + "," +
                     std::to_string(TXFILEGETBYTESWRITTEN(h, BW_FILE)) + "\n";
        });
        EXPECT_EQ(txfile_host_set_quota('C', -1), 0);
        notes += "close " + std::to_string(TXFILECLOSE(h));
        return notes + "|" + readHostFile("OUT.DAT");
    }
};

TEST_F(HostOverTextAfterAFailure, LaterCallsGiveWhatTheChainGives) {
    // Line ends made into CR LF, and spaces held and packed into tabs.
    const uint16_t modes[] = {TM_LF_ENDS_LINE | TM_EOL_AS_CRLF, kWriteModes[2], kWriteModes[3]};
    int failures = 0;
    for (const Pair &p : kHostPairs)
        for (uint16_t mode : modes)
            for (uint16_t call : {uint16_t{16}, uint16_t{1}, uint16_t{4097}, uint16_t{61440}}) {
                const std::string data =
                    SourceText(p.from, mode + call, call == 1 ? 3001 : 12001, false);
                // Calls of `call` bytes, the last of one byte.
                std::vector<size_t> cuts = Every(data.size() - 1, call);
                cuts.push_back(data.size() - 1);
                for (int64_t quota : {0, 100, 2500, 4096, 8000})
                    for (bool roomAfter : {true, false}) {
                        const Run r{p.from, mode, quota, roomAfter};
                        const std::string want = WriteAll(r, data, cuts, false);
                        if (want.find("0:0") == std::string::npos) continue;  // room enough
                        ++failures;
                        for (bool portable : {false, true}) {
                            txf::Host().noAvx2 = portable;
                            const std::string got = WriteAll(r, data, cuts, true);
                            txf::Host().noAvx2 = false;
                            size_t at = 0;
                            while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
                            at = at < 300 ? 0 : at - 300;
                            ASSERT_TRUE(got == want)
                                << Name(p, mode, 0) << " call " << call << " quota " << quota
                                << " room after " << roomAfter << " portable " << portable
                                << " from " << at << "\n"
                                << got.substr(at, 600) << "\nagainst\n"
                                << want.substr(at, 600);
                        }
                    }
            }
    EXPECT_GT(failures, 300);  // most runs meet a full drive
}

}  // namespace
