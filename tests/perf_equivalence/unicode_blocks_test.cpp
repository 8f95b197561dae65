// The Unicode layer's block paths (whole characters by table, reads and writes of many
// blocks at once, the direct run into a host code) against the byte chain they stand in
// for (XlatReadBytes and XlatWriteBytes: one value at a time through the same layer):
// text with every kind of character and malformed sequence, cut at every offset, across
// the stream's block edges, in calls of many sizes, with and without strict mode and a
// byte-order mark, and on a drive that fills up.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/host_config.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"
#include "xlat_runs.h"

namespace {

using xlat_runs::Every;
using xlat_runs::ExpectSame;
using xlat_runs::Outcome;

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8;

// Pieces of UTF-8 text: ASCII, Latin, CP1252's own, Greek and Cyrillic, kana and kanji,
// half-width katakana, NEC and IBM extensions, the bytes 80h and A0h of Shift-JIS
// (which a host code takes as they are, a loss), characters outside the BMP, and
// malformed sequences of each kind.
const char *const kUtf8Pieces[] = {"abc ",
                                   "word",
                                   "\r\n",
                                   "\t",
                                   "\xC3\xA9",
                                   "\xC3\xBC\xC3\x9F",
                                   "\xE2\x82\xAC",
                                   "\xE2\x80\x9C",
                                   "\xE2\x80\x93",
                                   "\xCE\xB1\xCE\xB2",
                                   "\xD0\x96",
                                   "\xC6\x92",
                                   "\xE3\x81\x82\xE3\x81\x84",
                                   "\xE3\x82\xAB\xE3\x83\x8A",
                                   "\xE6\xBC\xA2\xE5\xAD\x97",
                                   "\xEF\xBD\xB6\xEF\xBE\x9E",
                                   "\xEF\xBC\xA1",
                                   "\xE2\x91\xA0",
                                   "\xE2\x85\xB0",
                                   "\xE7\xBA\x8A",
                                   "\xE4\xB8\x82",
                                   "\xE2\x94\x80",
                                   "\xC2\x80",
                                   "\xEF\xA3\xB0",
                                   "\xEF\xBF\xA4",
                                   "\xF0\xA0\x80\x8B",
                                   "\xF0\x9F\x98\x80",
                                   "\xEF\xBB\xBF",
                                   "\xC0\xAF",
                                   "\xE0\x80\x80",
                                   "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80",
                                   "\x80",
                                   "\xFF",
                                   "\xE6\xBC",
                                   "\xF0\x9F\x98",
                                   "\xC3",
                                   "\xEE\x80\x80",
                                   "\xEF\xBF\xBD"};

std::string Utf8Text(unsigned seed, size_t size, bool clean) {
    std::mt19937 rng(seed);
    std::string s;
    if (rng() % 2) s = "\xEF\xBB\xBF";  // a byte-order mark first, now and then
    const size_t pieces = std::size(kUtf8Pieces) - (clean ? 14 : 0);
    while (s.size() < size) s += kUtf8Pieces[rng() % pieces];
    return s;
}

// Western text in UTF-8 as the window loops of the single-byte sets see it: ASCII runs of
// every length between two-byte letters (dense or sparse, some the targets lack), now and
// then a three-byte character (one the targets hold, one they lack), a four-byte one, or a
// malformed form: a lead byte before ASCII, a stray continuation byte, an overlong form, a
// three-byte form cut short. damaged = 0 gives none of the last kinds.
std::string WesternUtf8(unsigned seed, size_t size, unsigned damaged) {
    std::mt19937 rng(seed);
    static const char *const kLetters[] = {
        "\xC3\xA9", "\xC3\xBC", "\xC3\x9F", "\xC2\xA0", "\xC2\xB5", "\xC3\x80",
        "\xC3\xBF", "\xC2\xAB", "\xC6\x92", "\xC5\x93", "\xC5\xA0", "\xCE\xB1",
        "\xD0\x96", "\xD7\x90", "\xC2\x80", "\xC2\x9F", "\xDF\xBF", "\xC4\x80"};
    static const char *const kOthers[] = {"\xE2\x82\xAC", "\xE2\x80\x9C", "\xE2\x94\x80",
                                          "\xE6\xBC\xA2", "\xF0\x9F\x98\x80"};
    static const char *const kDamage[] = {
        "\xC3"
        "a",
        "\x80",
        "\xC0\xAF",
        "\xE2\x82"
        "b",
        "\xC3\xC3",
        "\xED\xA0\x80",
        "\xFF",
        "\xC1\xBF"};
    std::string s;
    while (s.size() < size) {
        const unsigned run = rng() % 4 == 0 ? rng() % 3 : rng() % 40;
        for (unsigned k = 0; k < run; ++k) s.push_back(static_cast<char>(0x20 + rng() % 0x5F));
        if (rng() % 16 == 0) s += "\r\n";
        const unsigned kind = rng() % 100;
        if (kind < 4)
            s += kOthers[rng() % std::size(kOthers)];
        else if (kind < 4 + damaged)
            s += kDamage[rng() % std::size(kDamage)];
        else
            s += kLetters[rng() % std::size(kLetters)];
    }
    return s;
}

// Single-byte text of the same shape: ASCII runs of every length between high bytes.
std::string WesternSingle(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        const unsigned run = rng() % 4 == 0 ? rng() % 3 : rng() % 40;
        for (unsigned k = 0; k < run; ++k) s.push_back(static_cast<char>(0x20 + rng() % 0x5F));
        s.push_back(static_cast<char>(0x80 + rng() % 0x80));
    }
    return s;
}

// Bytes of a PC double-byte code: ASCII, pairs with any trail, stray high bytes.
std::string DoubleByteText(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        unsigned kind = rng() % 10;
        if (kind < 3) {
            s += "abc \r\n";
        } else if (kind < 8) {
            for (unsigned k = rng() % 10; k; --k) {
                s.push_back(static_cast<char>(0x81 + rng() % 0x7E));
                s.push_back(static_cast<char>(0x40 + rng() % 0xBF));
            }
        } else {
            s.push_back(static_cast<char>(rng() % 256));
        }
    }
    return s;
}

std::string RandomBytes(unsigned seed, size_t size, unsigned asciiShare) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char &c : s)
        c = static_cast<char>(rng() % 100 < asciiShare ? 0x20 + rng() % 0x5F : rng() % 256);
    return s;
}

// UTF-16LE: BMP units, surrogate pairs, lone surrogates, a byte-order mark.
std::string Utf16Text(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s = rng() % 2 ? "\xFF\xFE" : "";
    while (s.size() < size) {
        static const uint16_t kUnits[] = {0x41,   0x0D,   0x0A,   0xE9,   0x20AC, 0x3042, 0x6F22,
                                          0xD83D, 0xDE00, 0xDC00, 0xFEFF, 0xFFFD, 0x7F};
        const uint16_t u = kUnits[rng() % std::size(kUnits)];
        s.push_back(static_cast<char>(u & 0xFF));
        s.push_back(static_cast<char>(u >> 8));
    }
    if (rng() % 3 == 0) s.push_back('\x41');  // an odd byte at the end
    return s;
}

std::string SourceText(uint16_t from, unsigned seed, size_t size, bool clean = false) {
    switch (from) {
        case kUtf8:
            return Utf8Text(seed, size, clean);
        case 47:
            return Utf16Text(seed, size);
        case 51:
        case 61:
        case 62:
            return DoubleByteText(seed, size);
        default:
            return RandomBytes(seed, size, 85);
    }
}

// Each call's note carries the shift state after it.
class UnicodeBlocks : public xlat_runs::XlatRuns {
  protected:
    UnicodeBlocks() : XlatRuns(true) {}

    // The pairs of sets with AVX2 loops of their own: UTF-8 and a double-byte code, UTF-8
    // and a single-byte set.
    static bool Vector(uint16_t from, uint16_t to) {
        const auto dbcs = [](uint16_t id) {
            return id == 51 || id == 53 || id == 55 || id == 57 || id == 59 || id == 61 || id == 62;
        };
        const auto single = [&](uint16_t id) { return id != kUtf8 && id != 47 && !dbcs(id); };
        return (from == kUtf8 && (dbcs(to) || single(to))) ||
               ((dbcs(from) || single(from)) && to == kUtf8);
    }

    // The block path with its AVX2 loops and in its portable form against the chain.
    void CompareReads(const std::string &data, uint16_t from, uint16_t to, uint16_t options,
                      uint16_t call, const std::string &what) {
        const Outcome chain = Read({from, to, options}, data, false, call);
        const bool shifts = to == 52 || to == 53 || to == 54 || to == 73;
        for (bool portable : {false, true}) {
            if (portable && !Vector(from, to)) continue;
            txf::Host().noAvx2 = portable;
            const Outcome fast = Read({from, to, options}, data, true, call);
            txf::Host().noAvx2 = false;
            ExpectSame(fast, chain,
                       what + " read call " + std::to_string(call) + (portable ? " portable" : ""),
                       shifts && !(options & TXFILE_XLAT_STRICT));
        }
    }

    void CompareWrites(const std::string &data, uint16_t from, uint16_t to, uint16_t options,
                       const std::vector<size_t> &cuts, const std::string &what) {
        const Outcome chain = Write({from, to, options}, data, false, cuts);
        for (bool portable : {false, true}) {
            if (portable && !Vector(from, to)) continue;
            txf::Host().noAvx2 = portable;
            const Outcome fast = Write({from, to, options}, data, true, cuts);
            txf::Host().noAvx2 = false;
            ExpectSame(fast, chain, what + (portable ? " portable" : ""));
        }
    }
};

struct Pair {
    uint16_t from, to;
};
// Reading (sending): UTF-8 to single-byte sets, to Shift-JIS, to host codes with and
// without shifts (EUC-JP 57, the locking-shift code 55, JIS 53), to UTF-16; and into
// UTF-8 from single-byte, double-byte and UTF-16 text.
const Pair kReadPairs[] = {{kUtf8, 26}, {kUtf8, 31}, {kUtf8, 51}, {kUtf8, 57},    {kUtf8, 55},
                           {kUtf8, 53}, {kUtf8, 61}, {kUtf8, 47}, {kUtf8, kUtf8}, {31, kUtf8},
                           {44, kUtf8}, {51, kUtf8}, {61, kUtf8}, {62, kUtf8},    {47, kUtf8},
                           {26, 47},    {51, 31}};
// Writing (receiving): the same conversions the other way, and a host code into UTF-8.
const Pair kWritePairs[] = {{31, kUtf8},    {26, kUtf8}, {51, kUtf8}, {59, kUtf8}, {62, kUtf8},
                            {kUtf8, 26},    {kUtf8, 31}, {kUtf8, 51}, {kUtf8, 47}, {47, kUtf8},
                            {kUtf8, kUtf8}, {57, kUtf8}, {51, 26}};
const uint16_t kOptions[] = {0, TXFILE_XLAT_STRICT, TXFILE_XLAT_BOM};
const uint16_t kCalls[] = {61440, 4097, 1, 7, 65535, 12288};

std::string Name(const Pair &p, uint16_t options) {
    return std::to_string(p.from) + "->" + std::to_string(p.to) + " options " +
           std::to_string(options);
}

TEST_F(UnicodeBlocks, ReadsAsTheByteChainDoes) {
    for (const Pair &p : kReadPairs)
        for (uint16_t options : kOptions)
            for (unsigned seed : {1u, 2u}) {
                // Clean text runs far before strict mode stops it; damaged text stops soon.
                const std::string data = SourceText(p.from, seed, 70000, seed == 1);
                for (uint16_t call : kCalls)  // small calls on the first part only
                    CompareReads(call < 16 ? data.substr(0, 9000) : data, p.from, p.to, options,
                                 call, Name(p, options) + " seed " + std::to_string(seed));
            }
}

TEST_F(UnicodeBlocks, WritesAsTheByteChainDoes) {
    for (const Pair &p : kWritePairs)
        for (uint16_t options : kOptions)
            for (unsigned seed : {3u, 4u}) {
                const std::string data = SourceText(p.from, seed, 70000, seed == 3);
                for (uint16_t call : kCalls)
                    CompareWrites(call < 16 ? data.substr(0, 9000) : data, p.from, p.to, options,
                                  Every(call < 16 ? 9000 : data.size(), call),
                                  Name(p, options) + " seed " + std::to_string(seed) + " call " +
                                      std::to_string(call));
            }
}

// A short text with a character of each kind, of UTF-8 or of a double-byte code.
const std::string kSample =
    "A\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2\xF0\x9F\x98\x80\xEF\xBD\xB6\xC0\xAF\xE0\x80\x80"
    "\xED\xA0\x80\xE6\xBC \xE3\x81\x82\xE2\x91\xA0\xE7\xBA\x8A\r\n\xC3";
const std::string kDoubleByteSample = "A\x82\xA0\x88\x9F\xB1\xDE\x81\x40\xFC\xFC\x85\x40\x81";

std::string Sample(uint16_t from) {
    if (from == kUtf8) return kSample;
    if (from == 51 || from == 59 || from == 61 || from == 62) return kDoubleByteSample;
    return SourceText(from, 9, 40);
}

// The sample cut in two at every offset when written, and read in calls of every size.
TEST_F(UnicodeBlocks, CutAtEveryOffset) {
    for (uint16_t options : kOptions) {
        for (const Pair &p : kWritePairs) {
            const std::string data = Sample(p.from);
            for (size_t cut = 0; cut <= data.size(); ++cut)
                CompareWrites(data, p.from, p.to, options, {cut},
                              Name(p, options) + " cut " + std::to_string(cut));
        }
        for (const Pair &p : kReadPairs) {
            const std::string data = Sample(p.from);
            for (uint16_t call = 1; call <= data.size() + 4; ++call)
                CompareReads(data, p.from, p.to, options, call, Name(p, options));
        }
    }
}

// The sample placed across the edge of the stream's block and of a read of fifteen
// blocks, at every offset (the second edge at every seventh), for the sources whose
// characters take more than one byte.
TEST_F(UnicodeBlocks, AcrossBlockEdges) {
    for (uint16_t options : {uint16_t{0}, uint16_t{TXFILE_XLAT_STRICT}})
        for (const Pair &p : kReadPairs) {
            if (p.from != kUtf8 && p.from != 47 && p.from != 51 && p.from != 61) continue;
            const std::string data = Sample(p.from);
            for (size_t edge : {size_t{4096}, size_t{61440}})
                for (size_t back = 0; back <= data.size(); back += edge == 4096 ? 1 : 7) {
                    const std::string padded = std::string(edge - back, 'x') + data + "tail";
                    const std::string what = Name(p, options) + " edge " + std::to_string(edge) +
                                             " back " + std::to_string(back);
                    CompareReads(padded, p.from, p.to, options, 61440, what);
                    if (edge == 4096 && back < 8)
                        CompareReads(padded, p.from, p.to, options, 4096, what);
                }
        }
}

// The window loops of the single-byte sets (UTF-8 into Latin, Greek, Cyrillic and Hebrew
// sets and PC code pages, and those sets into UTF-8): Western text with its characters at
// every place in a window, clean and damaged, in calls of fifteen blocks, of a block and a
// byte and of seven bytes, and cut at every offset of a sample a few windows long (each in
// the AVX2 form and the portable one).
const uint16_t kWesternSets[] = {26, 31, 25, 27, 29, 67};
const uint16_t kWesternCalls[] = {61440, 4097, 7};

TEST_F(UnicodeBlocks, WesternTextAsTheByteChainDoes) {
    for (uint16_t set : kWesternSets)
        for (uint16_t options : kOptions)
            for (unsigned damaged : {0u, 3u}) {
                const std::string utf8 = WesternUtf8(set + damaged, 70000, damaged);
                const std::string single = WesternSingle(set + damaged, 70000);
                for (uint16_t call : kWesternCalls) {
                    const std::string what =
                        std::to_string(set) + " options " + std::to_string(options) + " damaged " +
                        std::to_string(damaged) + " call " + std::to_string(call);
                    const std::string u = call < 16 ? utf8.substr(0, 9000) : utf8;
                    const std::string b = call < 16 ? single.substr(0, 9000) : single;
                    CompareReads(u, kUtf8, set, options, call, "UTF-8->" + what);
                    CompareReads(b, set, kUtf8, options, call, "->UTF-8 " + what);
                    CompareWrites(u, kUtf8, set, options, Every(u.size(), call), "UTF-8->" + what);
                    CompareWrites(b, set, kUtf8, options, Every(b.size(), call), "->UTF-8 " + what);
                }
            }
}

// Writes cut in two at every offset; reads in calls of every size up to a window and a
// half, then every seventh.
TEST_F(UnicodeBlocks, WesternSampleCutAtEveryOffset) {
    for (uint16_t set : {uint16_t{26}, uint16_t{31}})
        for (uint16_t options : kOptions) {
            const std::string utf8 = WesternUtf8(11, 150, 3);
            const std::string single = WesternSingle(11, 150);
            const std::string what = std::to_string(set) + " options " + std::to_string(options);
            for (size_t cut = 0; cut <= utf8.size(); ++cut)
                CompareWrites(utf8, kUtf8, set, options, {cut},
                              "UTF-8->" + what + " cut " + std::to_string(cut));
            for (size_t cut = 0; cut <= single.size(); ++cut)
                CompareWrites(single, set, kUtf8, options, {cut},
                              what + "->UTF-8 cut " + std::to_string(cut));
            for (uint16_t call = 1; call <= utf8.size() + 4; call += call < 48 ? 1 : 7) {
                CompareReads(utf8, kUtf8, set, options, call, "UTF-8->" + what);
                CompareReads(single, set, kUtf8, options, call, what + "->UTF-8");
            }
        }
}

// Japanese text as it comes: runs of 1 to 20 kana and kanji between ASCII words, broken now
// and then by a character the vector loops leave to the scalar step (a two-byte form,
// half-width katakana, fallbacks of one byte and of two, one the target lacks) or, when
// damaged, by a malformed sequence, so that the eight-character steps stop at every lane.
template <size_t B, size_t D, typename Character>
std::string JapaneseText(unsigned seed, size_t size, bool damaged, const char *const (&breaks)[B],
                         const char *const (&damage)[D], Character character) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        const unsigned kind = rng() % 20;
        if (kind < 14) {
            for (unsigned k = 1 + rng() % 20; k; --k) character(rng, s);
        } else if (kind < 19 || !damaged) {
            s += breaks[rng() % B];
        } else {
            s += damage[rng() % D];
        }
    }
    return s;
}

// In UTF-8: hiragana U+3041..3093 and kanji U+4E00..6FFF.
std::string JapaneseUtf8(unsigned seed, size_t size, bool damaged) {
    static const char *const kBreaks[] = {"\xC2\xA7",     "\xC3\x97",
                                          "\xEF\xBD\xB6", "\xE2\x91\xA0",
                                          "\xE3\x80\x80", "\xE2\x82\xAC",
                                          "\xC3\xA9",     "\xEF\xBD\x9E",
                                          "\xEA\xB0\x80", "\xE2\x95\x90",
                                          "\xE2\x95\x94", "word ",
                                          "\r\n",         "x"};
    // cut, a surrogate, overlong forms of '/', of U+00A7 and of U+03B1 (both pairs in
    // Shift-JIS), a stray continuation byte
    static const char *const kDamage[] = {"\xE3\x81",     "\xED\xA0\x80", "\xE0\x80\xAF",
                                          "\xE0\x82\xA7", "\xE0\x8E\xB1", "\x80"};
    return JapaneseText(
        seed, size, damaged, kBreaks, kDamage, [](std::mt19937 &rng, std::string &s) {
            const uint32_t cp = rng() % 2 ? 0x3041 + rng() % 0x53 : 0x4E00 + rng() % 0x2200;
            s.push_back(static_cast<char>(0xE0 | cp >> 12));
            s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        });
}

// In Shift-JIS: hiragana and level-1 kanji (rows 89h..97h); pairs that give two UTF-8
// bytes, NEC's row 13, half-width katakana; damaged, pairs without a character and stray
// bytes.
std::string JapaneseSjis(unsigned seed, size_t size, bool damaged) {
    static const char *const kBreaks[] = {"\x81\x98", "\x81\x7E", "\xB6", "\x87\x40",
                                          "\x81\x40", "word ",    "\r\n", "x"};
    static const char *const kDamage[] = {"\x85\x40", "\xFC\xFC", "\x80", "\xA0", "\x82"};
    return JapaneseText(seed, size, damaged, kBreaks, kDamage,
                        [](std::mt19937 &rng, std::string &s) {
                            if (rng() % 2) {
                                s += '\x82';
                                s.push_back(static_cast<char>(0x9F + rng() % 0x53));
                            } else {
                                s.push_back(static_cast<char>(0x89 + rng() % 0x0F));
                                const unsigned t = 0x40 + rng() % 0xBC;
                                s.push_back(static_cast<char>(t == 0x7F ? 0x80 : t));
                            }
                        });
}

// UTF-8 toward Shift-JIS, EUC-JP, the locking-shift code 55 and the other PC double-byte
// codes; Shift-JIS toward UTF-8, read and written.
TEST_F(UnicodeBlocks, JapaneseRunsAsTheByteChainDoes) {
    for (uint16_t options : {uint16_t{0}, uint16_t{TXFILE_XLAT_STRICT}})
        for (bool damaged : {false, true}) {
            const std::string utf8 = JapaneseUtf8(damaged ? 7 : 8, 40000, damaged);
            const std::string sjis = JapaneseSjis(damaged ? 9 : 10, 40000, damaged);
            const std::string what =
                " options " + std::to_string(options) + (damaged ? " damaged" : " clean");
            for (uint16_t call : {uint16_t{61440}, uint16_t{4097}, uint16_t{33}}) {
                for (uint16_t to : {51, 57, 55, 61, 59, 62})
                    CompareReads(utf8, kUtf8, to, options, call,
                                 "UTF-8->" + std::to_string(to) + what);
                CompareReads(sjis, 51, kUtf8, options, call, "51->UTF-8" + what);
                CompareWrites(sjis, 51, kUtf8, options, Every(sjis.size(), call),
                              "51->UTF-8 write call " + std::to_string(call) + what);
                CompareWrites(utf8, kUtf8, 51, options, Every(utf8.size(), call),
                              "UTF-8->51 write call " + std::to_string(call) + what);
            }
        }
}

// A drive that fills up stops both paths alike: the same bytes in the file and the same
// results of the calls.
TEST_F(UnicodeBlocks, AFullDriveStopsBothAlike) {
    // The first four on the mixed text, the last four on Western text (the window loops).
    const Pair pairs[] = {{51, kUtf8}, {31, kUtf8}, {kUtf8, 26}, {kUtf8, 51},
                          {31, kUtf8}, {kUtf8, 31}, {26, kUtf8}, {kUtf8, 26}};
    for (size_t k = 0; k < std::size(pairs); ++k) {
        const Pair &p = pairs[k];
        const std::string data = k < 4             ? SourceText(p.from, 5, 300000, true)
                                 : p.from == kUtf8 ? WesternUtf8(5, 300000, 0)
                                                   : WesternSingle(5, 300000);
        // 61439 to 61441 and 126975: the drive fills up at the edge of the write of a
        // converted chunk, or just past it.
        for (int64_t quota : {0, 100, 4096, 10000, 61439, 61440, 61441, 70000, 126975, 200000}) {
            Outcome runs[2];
            for (int blocks = 0; blocks < 2; ++blocks) {
                std::remove(host("OUT.DAT").c_str());
                ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
                runs[blocks] = Write({p.from, p.to, 0}, data, blocks, Every(data.size(), 61440));
                ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
            }
            const std::string what = Name(p, 0) + " quota " + std::to_string(quota);
            EXPECT_EQ(runs[1].bytes.size(), runs[0].bytes.size()) << what;
            EXPECT_TRUE(runs[1].bytes == runs[0].bytes) << what;
            EXPECT_EQ(runs[1].calls, runs[0].calls) << what;
            EXPECT_NE(runs[0].calls.find("0:0"), std::string::npos) << what << ": no failure";
        }
    }
}

}  // namespace
