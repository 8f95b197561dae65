// The double-byte block paths against the byte loops they stand in for (XlatPutByte and
// XlatGetByte for each byte): host streams of every Japanese code into Shift-JIS, and
// Shift-JIS text out to each of them, valid and damaged, cut at every offset and in
// calls of many sizes, the writer with and without a text mode below.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
#include "frame/host_config.h"
#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Host text: designations (whole, cut short, unknown), seven- and eight-bit pairs, SS2
// and SS3, line ends, stray high bytes.
std::string HostStream(unsigned seed, size_t size) {
    static const char *kPieces[] = {"\x1B$B",  "\x1B(B", "\x1B(J", "\x1B$@",   "\x1B(I",
                                    "\x1B$(D", "\x1B$",  "\x1B(",  "\x1BK",    "\x1BH",
                                    "\x1B$A",  "\x1B",   "\r\n",   "\x8E\xB1", "\x8F\xB0\xA1",
                                    "abc ",    "\x0E",   "\x0F"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        unsigned kind = rng() % 8;
        if (kind < 2) {
            s += kPieces[rng() % std::size(kPieces)];
        } else if (kind < 5) {
            for (unsigned k = rng() % 12; k; --k) {  // seven-bit pairs
                s.push_back(static_cast<char>(0x21 + rng() % 0x5E));
                s.push_back(static_cast<char>(0x21 + rng() % 0x5E));
            }
        } else if (kind < 7) {
            for (unsigned k = rng() % 12; k; --k) {  // eight-bit pairs
                s.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
                s.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
            }
        } else {
            s.push_back(static_cast<char>(rng() % 256));
        }
    }
    s.resize(size);
    return s;
}

const uint16_t kHostCodes[] = {52, 53, 54, 55, 56, 57, 73};
const uint16_t kChunks[] = {4096, 1, 2, 3, 17, 4095, 61440, 5, 4097};

class DbcsWriteBlock : public txftest::TempDrive {
  protected:
    // The file written from `data` by TXFILEWRITE (blocks) or the byte loop, in calls of
    // the sizes `cuts` gives in turn.
    // With `results`, each call's result and count (and the close's result) are kept
    // there instead of being expected to succeed.
    // With `roomAfterFailure`, the drive's limit is lifted after the first failed call, so
    // that the calls after it show the state that the failure left.
    std::string Write(const std::string &data, uint16_t source, uint16_t textFlags, bool blocks,
                      const std::vector<size_t> &cuts, std::string *results = nullptr,
                      bool roomAfterFailure = false) {
        NameBuf n("OUT.TXT");
        uint16_t h = TXFILECREATE(n.buf, 1);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, source, 51, XF_ENABLE, 0), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        size_t at = 0;
        for (size_t k = 0; at < data.size(); ++k) {
            size_t len = std::min(cuts[k % cuts.size()], data.size() - at);
            uint16_t put = 0;
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            auto count = static_cast<uint16_t>(len);
            const int16_t rc =
                blocks ? TXFILEWRITE(h, p, count, &put) : txf::XlatWriteBytes(fo, p, count, &put);
            if (results) {
                // The call's result and count, and the decoder's state where it stopped.
                const txf::XlatState *st = fo->xlat;
                *results += std::to_string(rc) + ":" + std::to_string(put) + " s" +
                            std::to_string(st->shiftState) + " c" +
                            std::to_string(st->hostHighCode) + "," +
                            std::to_string(st->hostLowCode) + " q";
                for (uint16_t i = 0; i < st->outQueue.count; ++i)
                    *results += std::to_string(st->outQueue.values[i]) + ",";
                *results += "\n";
                if (rc != 1 && roomAfterFailure) txfile_host_set_quota('C', -1);
            } else {
                EXPECT_EQ(rc, 1);
                EXPECT_EQ(put, count);
            }
            at += len;
        }
        const int16_t closed = TXFILECLOSE(h);
        if (results)
            *results += "close " + std::to_string(closed);
        else
            EXPECT_EQ(closed, 1);
        return readHostFile("OUT.TXT");
    }

    // Expects the block path, in both its forms, to write what the byte loop writes, with
    // the same result and count of every call and the same decoder state after it.
    void ExpectAlike(const std::string &in, uint16_t code, const std::vector<size_t> &cuts,
                     const std::string &what) {
        std::string want;
        const std::string wantFile = Write(in, code, 0, false, cuts, &want);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            std::string got;
            const std::string file = Write(in, code, 0, true, cuts, &got);
            txf::Host().noAvx2 = false;
            ASSERT_EQ(file, wantFile) << what << " portable " << portable;
            ASSERT_EQ(got, want) << what << " portable " << portable;
        }
    }
};

TEST_F(DbcsWriteBlock, TheBlockPathApplies) {
    NameBuf n("OUT.TXT");
    uint16_t h = TXFILECREATE(n.buf, 1);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, 53, 51, XF_ENABLE, 0), 0);
    txf::FileObject *fo = txf::LookupFile(h);
    EXPECT_TRUE(txf::DbcsWriteFastApplies(fo, fo->xlat));
    TXFILECLOSE(h);
}

TEST_F(DbcsWriteBlock, RandomStreamsInCallsOfManySizes) {
    const std::vector<size_t> cuts(std::begin(kChunks), std::end(kChunks));
    for (uint16_t code : kHostCodes) {
        for (uint16_t text : {uint16_t{0}, uint16_t{TM_CR_BEFORE_LF | TM_SPACES_TO_TABS}}) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                std::string in = HostStream(seed * 31 + code, 40000);
                ASSERT_EQ(Write(in, code, text, true, cuts), Write(in, code, text, false, cuts))
                    << "code " << code << " text " << text << " seed " << seed;
            }
        }
    }
}

// Every cut of a short stream into two calls: pairs and designations split at each
// offset go the byte path's way.
TEST_F(DbcsWriteBlock, EveryCutOfAShortStream) {
    for (uint16_t code : kHostCodes) {
        std::string in = HostStream(code, 300);
        for (size_t cut = 1; cut < in.size(); ++cut) {
            const std::vector<size_t> cuts = {cut, in.size()};
            ASSERT_EQ(Write(in, code, 0, true, cuts), Write(in, code, 0, false, cuts))
                << "code " << code << " cut " << cut;
        }
    }
}

// Long runs as real text has them: plain bytes and pairs for thousands of bytes between
// designations, so runs cross the stream buffer's end at every parity, with a stray
// byte, a line end or an SS2 now and then.
TEST_F(DbcsWriteBlock, LongRunsAcrossTheStreamBuffer) {
    const std::vector<size_t> cuts = {61440, 4097, 7, 65535, 3};
    for (uint16_t code : kHostCodes) {
        std::mt19937 rng(code);
        std::string in;
        while (in.size() < 200000) {
            const bool eight = code == 57 || rng() % 2;
            if (!eight) in += "\x1B$B";
            for (unsigned k = rng() % 3000; k; --k) {
                const unsigned add = eight ? 0x80 : 0;
                in.push_back(static_cast<char>(add + 0x21 + rng() % 0x5E));
                in.push_back(static_cast<char>(add + 0x21 + rng() % 0x5E));
            }
            if (!eight) in += rng() % 2 ? "\x1B(B" : "\x1B(J";
            in.append(rng() % 5000, static_cast<char>('a' + rng() % 26));
            const char *extras[] = {"\r\n", "\x8E\xB1", "\x8F\xB0\xA1", "\x80", "\xFF", "x"};
            in += extras[rng() % std::size(extras)];
        }
        ASSERT_EQ(Write(in, code, 0, true, cuts), Write(in, code, 0, false, cuts))
            << "code " << code;
    }
}

// Every pair of graphic bytes, both halves and mixed, as whole runs, the seven-bit ones
// after ESC $ B and after the code's own way into its pairs (ESC $ @, ESC K): the pairs
// the block path converts by arithmetic and those it looks up (for the 1978 orderings,
// the pairs they move).
TEST_F(DbcsWriteBlock, EveryPairInRuns) {
    const std::vector<size_t> cuts = {61440, 4097, 33};
    for (uint16_t code : kHostCodes)
        for (const char *kanjiIn : {"\x1B$B", code == 54 ? "\x1B$@" : code == 73 ? "\x1BK" : ""}) {
            std::string in;
            for (unsigned form = 0; form < 4; ++form) {
                if (form == 0) in += kanjiIn;
                for (unsigned lead = 0x20; lead <= 0x7F; ++lead)
                    for (unsigned trail = 0x20; trail <= 0x7F; ++trail) {
                        in.push_back(static_cast<char>(lead | (form & 1 ? 0x80 : 0)));
                        in.push_back(static_cast<char>(trail | (form & 2 ? 0x80 : 0)));
                    }
            }
            ASSERT_EQ(Write(in, code, 0, true, cuts), Write(in, code, 0, false, cuts))
                << "code " << code << " " << kanjiIn + 1;
        }
}

// Host text as a terminal sends it: words of kanji and kana between ASCII words and
// line ends, in the seven-bit form of `code` (a designation before and after each run of
// pairs, katakana after ESC ( I) or in its eight-bit form (EUC with SS2 katakana and SS3
// supplementary pairs for 57). With `damaged`, now and then a control byte or space
// inside a run, a lone first byte before the run's end, a stray high byte, a sequence
// cut short or unknown, a lone SS2.
std::string HostText(uint16_t code, unsigned seed, size_t size, bool damaged) {
    const bool eight = code == 55 || code == 56 || code == 57;
    const char *kanjiIn = code == 54 ? "\x1B$@" : code == 73 ? "\x1BK" : "\x1B$B";
    const char *kanjiOut = code == 73 ? "\x1BH" : "\x1B(B";
    std::mt19937 rng(seed);
    auto pick = [&](unsigned lo, unsigned hi) {
        return static_cast<char>(lo + rng() % (hi - lo + 1));
    };
    std::string s;
    while (s.size() < size) {
        const unsigned kind = rng() % 10;
        if (kind < 5) {
            // A run of pairs, row and cell 21h..7Eh.
            if (!eight) s += rng() % 8 ? kanjiIn : "\x1B$B";
            const char add = eight ? '\x80' : 0;
            for (unsigned k = 1 + rng() % 14; k; --k) {
                s.push_back(static_cast<char>(pick(0x21, 0x7E) | add));
                s.push_back(static_cast<char>(pick(0x21, 0x7E) | add));
                if (damaged && rng() % 40 == 0) s.push_back(pick(0x00, 0x20));
            }
            if (damaged && rng() % 10 == 0) s.push_back(static_cast<char>(pick(0x21, 0x7E) | add));
            if (!eight) s += rng() % 4 ? kanjiOut : "\x1B(J";
        } else if (kind < 6) {
            // Half-width katakana.
            if (code == 57) {
                for (unsigned k = 1 + rng() % 6; k; --k)
                    s += std::string("\x8E") + pick(0xA1, 0xDF);
            } else if (!eight) {
                s += "\x1B(I";
                for (unsigned k = 1 + rng() % 6; k; --k) s.push_back(pick(0x21, 0x5F));
                s += "\x1B(B";
            }
        } else if (kind < 9) {
            for (unsigned k = 1 + rng() % 10; k; --k) s.push_back(pick('a', 'z'));
            s += rng() % 3 ? " " : "\r\n";
        } else if (code == 57 && rng() % 2) {
            s += std::string("\x8F") + pick(0xA1, 0xFE) + pick(0xA1, 0xFE);
        } else if (damaged) {
            static const char *kDamage[] = {"\x1B$A", "\x1B(", "\x1B", "\x1B$(D", "\x80",
                                            "\xA0",   "\xFF",  "\x8E", "\x7F",    "\xA4"};
            s += kDamage[rng() % std::size(kDamage)];
        }
    }
    s.resize(size);
    return s;
}

// Text of the shape real host text has, valid and damaged, behind prefixes of 0 to 17
// bytes (so runs meet the stream buffer's end and the calls' ends at every offset), in
// whole calls and in calls of sizes around the block paths' sixteen-byte steps.
TEST_F(DbcsWriteBlock, HostTextBehindEveryPrefix) {
    const std::vector<std::vector<size_t>> cutSets = {{61440}, {4097, 15, 16, 17, 33, 1, 4095}};
    for (uint16_t code : kHostCodes)
        for (bool damaged : {false, true}) {
            const std::string text = HostText(code, code * 2 + damaged, 24000, damaged);
            for (size_t prefix = 0; prefix <= 17; ++prefix) {
                const std::string in = std::string(prefix, 'p') + text;
                for (const auto &cuts : cutSets)
                    ASSERT_EQ(Write(in, code, 0, true, cuts), Write(in, code, 0, false, cuts))
                        << "code " << code << " damaged " << damaged << " prefix " << prefix
                        << " cuts " << cuts.size();
            }
        }
}

// Host text cut at every offset into two calls, then the rest in small calls: each call
// stops where the byte loop would, a pair or a sequence cut by the call's end held alike.
TEST_F(DbcsWriteBlock, HostTextCutAtEveryOffset) {
    for (uint16_t code : kHostCodes)
        for (bool damaged : {false, true}) {
            const std::string in = HostText(code, code * 5 + damaged, 240, damaged);
            for (size_t cut = 1; cut < in.size(); ++cut)
                ExpectAlike(in, code, {cut, 97, 33, 1},
                            "code " + std::to_string(code) + " damaged " + std::to_string(damaged) +
                                " cut " + std::to_string(cut));
        }
}

// The host pairs that the 1978 orderings and the eight-bit forms convert otherwise than by
// the JIS arithmetic (the exchanged pairs, the codes of row 74h and those moved there, the
// box-drawing row and FEh with its bytes in 56), back to back, one among kana, and sixteen
// between plain bytes, behind prefixes that put them at every place of a step: each is
// converted where it stands.
TEST_F(DbcsWriteBlock, MovedPairsInEveryPlaceOfAStep) {
    std::vector<uint16_t> moved = {0x3033, 0x724D, 0x3229, 0x7274, 0x3342, 0x695A, 0x3349, 0x5978,
                                   0x3376, 0x635E, 0x3443, 0x5E75, 0x3452, 0x6B5D, 0x375B, 0x7074,
                                   0x395C, 0x6268, 0x3C49, 0x6922, 0x3F59, 0x7057, 0x4128, 0x6C4D,
                                   0x445B, 0x5464, 0x4557, 0x626A, 0x456E, 0x5B6D, 0x4573, 0x5E39,
                                   0x4676, 0x6D6E, 0x4768, 0x6A24, 0x4930, 0x5B58, 0x4B79, 0x5056,
                                   0x4C79, 0x692E, 0x4F36, 0x6446, 0x3646, 0x4B6A, 0x4D5A, 0x6076,
                                   0x3465, 0x352B, 0x3540, 0x3622, 0x362A, 0x364F, 0x7E7E, 0x2121};
    for (uint16_t cell = 0x21; cell <= 0x2B; ++cell) moved.push_back(0x7400 | cell);
    for (uint16_t cell = 0x21; cell <= 0x40; ++cell) moved.push_back(0x2800 | cell);
    for (uint16_t code : {uint16_t{54}, uint16_t{73}, uint16_t{55}, uint16_t{56}}) {
        const bool eight = code == 55 || code == 56;
        const std::string into = code == 54 ? "\x1B$@" : code == 73 ? "\x1BK" : "";
        const std::string back = code == 54 ? "\x1B(J" : code == 73 ? "\x1BH" : "";
        const auto pair = [&](uint16_t jis) {
            const char add = eight ? '\x80' : 0;
            return std::string{static_cast<char>((jis >> 8) | add),
                               static_cast<char>((jis & 0xFF) | add)};
        };
        std::string backToBack = into, amongKana = into, sixteens = into;
        for (size_t i = 0; i < moved.size(); ++i) {
            backToBack += pair(moved[i]);
            amongKana += pair(static_cast<uint16_t>(0x2422 + i % 80)) + pair(moved[i]);
            if (i % 3 == 2) amongKana += back + std::string(i % 5, 'k') + into;
            sixteens += pair(moved[i]);
            if (i % 16 == 15) sixteens += back + "ab" + into;
        }
        // The box-drawing characters of 56: FEh and one byte.
        if (code == 56)
            for (char b : std::string("&+#\"!$'*()%"))
                backToBack += std::string("\xFE") + b + pair(0x3021);
        backToBack += back + "\r\n";
        amongKana += back + "\r\n";
        sixteens += back + "\r\n";
        for (const std::string &body : {backToBack, amongKana, sixteens})
            for (size_t prefix : {0, 1, 2, 5, 31, 33, 47})
                ExpectAlike(std::string(prefix, 'p') + body + body + body, code,
                            {61440, 4097, 37, 80, 1},
                            "code " + std::to_string(code) + " prefix " + std::to_string(prefix));
    }
}

// A sequence that is no designation (ESC ( and a byte), released where a batched write
// of the call fails: the byte loop writes the held bytes and clears them, so the block
// path leaves nothing queued either.
TEST_F(DbcsWriteBlock, AReleasedSequenceAtAFailedWrite) {
    for (uint16_t code : {uint16_t{53}, uint16_t{54}, uint16_t{73}})
        for (size_t filler = 4090; filler <= 4100; ++filler)
            for (const char *sequence : {"\x1B(\xCD", "\x1B$\xCD", "\x1B\xCD"}) {
                std::string in(filler, 'a');
                in += sequence;
                in += std::string(9000, 'b');
                std::string results[2], files[2];
                for (int blocks = 0; blocks < 2; ++blocks) {
                    std::remove(host("OUT.TXT").c_str());
                    ASSERT_EQ(txfile_host_set_quota('C', 4095), 0);
                    files[blocks] = Write(in, code, 0, blocks, {12288}, &results[blocks]);
                    ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
                }
                const std::string what =
                    "code " + std::to_string(code) + " filler " + std::to_string(filler);
                EXPECT_EQ(files[0], files[1]) << what;
                EXPECT_EQ(results[0], results[1]) << what;
            }
}

// A drive that fills up part way: the same bytes reach the file, and every call and the
// close give the same results, block path or byte loop (whose calls of 61440 bytes go to
// DOS in writes of many blocks).
TEST_F(DbcsWriteBlock, AFullDriveStopsBothAlike) {
    const std::vector<size_t> cuts = {61440, 4097, 33};
    for (uint16_t code :
         {uint16_t{53}, uint16_t{57}, uint16_t{54}, uint16_t{55}, uint16_t{56}, uint16_t{73}}) {
        const std::string in = HostText(code, code, 150000, true);
        // Within and at the ends of the blocks of a call's batched writes, too.
        for (int64_t quota : {0, 100, 4096, 8191, 8192, 10000, 40961, 61439, 70000, 90000}) {
            for (bool roomAfter : {false, true}) {
                std::string files[2], results[2];
                for (int blocks = 0; blocks < 2; ++blocks) {
                    std::remove(host("OUT.TXT").c_str());
                    ASSERT_EQ(txfile_host_set_quota('C', quota), 0);
                    files[blocks] = Write(in, code, 0, blocks, cuts, &results[blocks], roomAfter);
                    ASSERT_EQ(txfile_host_set_quota('C', -1), 0);
                }
                const std::string what = "code " + std::to_string(code) + " quota " +
                                         std::to_string(quota) + " room after " +
                                         std::to_string(roomAfter);
                EXPECT_EQ(files[0], files[1]) << what;
                EXPECT_EQ(results[0], results[1]) << what;
                EXPECT_NE(results[0].find("0:0"), std::string::npos) << what << ": no failure";
            }
        }
    }
}

}  // namespace

namespace {

// Shift-JIS text: pairs of every lead range (some without a host form), half-width
// katakana, lone lead bytes, line ends, ASCII.
std::string ShiftJisStream(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        unsigned kind = rng() % 10;
        if (kind < 4) {
            s.push_back(static_cast<char>(0x81 + rng() % 0x1F));  // leads 81..9F
            s.push_back(static_cast<char>(0x40 + rng() % 0xBD));
        } else if (kind < 5) {
            s.push_back(static_cast<char>(0xE0 + rng() % 0x1D));  // leads E0..FC
            s.push_back(static_cast<char>(0x40 + rng() % 0xBD));
        } else if (kind < 6) {
            s.push_back(static_cast<char>(0xA1 + rng() % 0x3F));  // half-width katakana
        } else if (kind < 7) {
            s.push_back(static_cast<char>(rng() % 256));
        } else {
            s.append(rng() % 6, static_cast<char>('a' + rng() % 26));
            if (rng() % 4 == 0) s += "\r\n";
        }
    }
    s.resize(size);
    return s;
}

const uint16_t kHostTargets[] = {52, 53, 54, 55, 56, 57, 73};

class DbcsReadBlock : public txftest::TempDrive {
  protected:
    // The file read through TXFILEREAD (blocks) or the byte loop, in calls of the sizes
    // `calls` gives in turn.
    std::string Read(const std::string &data, uint16_t target, bool blocks,
                     const std::vector<uint16_t> &calls) {
        writeHostFile("IN.TXT", data);
        NameBuf n("IN.TXT");
        uint16_t h = TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, 51, target, XF_ENABLE, 0), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string out;
        std::vector<uint8_t> buf(65536);
        for (size_t k = 0;; ++k) {
            uint16_t want = calls[k % calls.size()], got = 0;
            int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                : txf::XlatReadBytes(fo, buf.data(), want, &got);
            EXPECT_EQ(rc, 1);
            if (rc != 1 || got == 0) break;
            out.append(reinterpret_cast<char *>(buf.data()), got);
        }
        TXFILECLOSE(h);
        return out;
    }
};

TEST_F(DbcsReadBlock, TheBlockPathApplies) {
    writeHostFile("IN.TXT", "x");
    NameBuf n("IN.TXT");
    uint16_t h = TXFILEOPEN(n.buf, 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, 51, 53, XF_ENABLE, 0), 0);
    txf::FileObject *fo = txf::LookupFile(h);
    EXPECT_TRUE(txf::DbcsReadFastApplies(fo, fo->xlat));
    TXFILECLOSE(h);
}

TEST_F(DbcsReadBlock, RandomTextInCallsOfManySizes) {
    const std::vector<uint16_t> calls = {4096, 1, 2, 3, 17, 4095, 61440, 5, 4097};
    for (uint16_t target : kHostTargets)
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::string in = ShiftJisStream(seed * 17 + target, 40000);
            ASSERT_EQ(Read(in, target, true, calls), Read(in, target, false, calls))
                << "target " << target << " seed " << seed;
        }
}

// Every cut of a short text by the first call: pairs split by the block's end.
TEST_F(DbcsReadBlock, EveryCutOfAShortText) {
    for (uint16_t target : kHostTargets) {
        std::string in = ShiftJisStream(target, 300);
        for (uint16_t cut = 1; cut < 320; ++cut) {
            const std::vector<uint16_t> calls = {cut, 4096};
            ASSERT_EQ(Read(in, target, true, calls), Read(in, target, false, calls))
                << "target " << target << " cut " << cut;
        }
    }
}

// Japanese text as a PC file holds it: long runs of kanji and kana of every common lead
// byte, now and then a pair of leads F0h and up or with a trail the steps leave to the
// byte path (7Fh, FDh, a control), half-width katakana, ASCII words, line ends; with
// `damaged`, lone lead bytes and stray bytes too.
std::string JapaneseText(unsigned seed, size_t size, bool damaged) {
    std::mt19937 rng(seed);
    std::string s;
    const auto pair = [&](unsigned lead, unsigned trail) {
        s.push_back(static_cast<char>(lead));
        s.push_back(static_cast<char>(trail));
    };
    while (s.size() < size) {
        const unsigned kind = rng() % 16;
        if (kind < 7) {
            for (unsigned k = 1 + rng() % 40; k; --k) {
                const unsigned lead = rng() % 4 ? 0x81 + rng() % 0x1F : 0xE0 + rng() % 0x10;
                unsigned trail = 0x40 + rng() % 0xBD;
                if (trail == 0x7F) trail = 0x80;
                pair(lead, trail);
            }
        } else if (kind < 8) {
            const unsigned odd[] = {0x7F, 0xFD, 0xFE, 0xFF, 0x0A, 0x3F, 0x40, 0x7E, 0x80, 0xFC};
            pair(0xF0 + rng() % 0x0D, odd[rng() % std::size(odd)]);
            pair(0x81 + rng() % 0x1F, odd[rng() % std::size(odd)]);
        } else if (kind < 9) {
            for (unsigned k = 1 + rng() % 6; k; --k)
                s.push_back(static_cast<char>(0xA1 + rng() % 0x3F));
        } else if (kind < 15) {
            s.append(1 + rng() % 12, static_cast<char>('a' + rng() % 26));
            if (rng() % 3 == 0) s += "\r\n";
        } else if (damaged) {
            const char stray[] = {'\x80', '\xA0', '\xFD', '\x81', '\xE5', '\x1B', '\0'};
            s.push_back(stray[rng() % std::size(stray)]);
        }
    }
    s.resize(size);
    return s;
}

class DbcsReadSteps : public txftest::TempDrive {
  protected:
    // Reads `data` in calls of the sizes `calls` gives in turn, through TXFILEREAD
    // (blocks) or the byte loop; gives everything read, and in `trace` each call's result
    // and count and the state it leaves: the shift state, the queued values, the bytes
    // left in the stream buffer and the bytes read from the file.
    std::string Read(const std::string &data, uint16_t target, bool blocks,
                     const std::vector<uint16_t> &calls, std::string *trace,
                     unsigned long failDosCall = 0) {
        writeHostFile("IN.TXT", data);
        NameBuf n("IN.TXT");
        const uint16_t h = TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, 51, target, XF_ENABLE, 0), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        if (failDosCall) txfile_host_fail_dos_call(failDosCall);
        std::string out;
        std::vector<uint8_t> buf(65536);
        for (size_t k = 0; k < 100000; ++k) {
            const uint16_t want = calls[k % calls.size()];
            uint16_t got = 0;
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                      : txf::XlatReadBytes(fo, buf.data(), want, &got);
            const txf::XlatState *st = fo->xlat;
            *trace += std::to_string(rc) + ":" + std::to_string(got) + " s" +
                      std::to_string(st->shiftState) + " q";
            for (uint16_t i = 0; i < st->outQueue.count; ++i)
                *trace += std::to_string(st->outQueue.values[i]) + ",";
            *trace += " b" + std::to_string(fo->stream->count) + " r" +
                      std::to_string(fo->stream->readTotal) + "\n";
            out.append(reinterpret_cast<char *>(buf.data()), got);
            if (rc != 1 || got == 0) break;
        }
        txfile_host_fail_dos_call(0);
        TXFILECLOSE(h);
        return out;
    }

    // Expects the block path, with AVX2 and in its portable form, to read what the byte
    // loop reads and to leave the same state after every call.
    void ExpectAlike(const std::string &in, uint16_t target, const std::vector<uint16_t> &calls,
                     const std::string &what, unsigned long failDosCall = 0) {
        std::string wantTrace;
        const std::string want = Read(in, target, false, calls, &wantTrace, failDosCall);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            std::string trace;
            const std::string got = Read(in, target, true, calls, &trace, failDosCall);
            txf::Host().noAvx2 = false;
            ASSERT_EQ(got, want) << what << " portable " << portable;
            ASSERT_EQ(trace, wantTrace) << what << " portable " << portable;
        }
    }
};

// Text behind prefixes of 0 to 40 bytes, so that the runs meet the stream buffer's end,
// the calls' ends and the steps' windows at every offset, in whole calls and in calls of
// sizes around the steps' room (38 and 80 bytes).
TEST_F(DbcsReadSteps, JapaneseTextBehindEveryPrefix) {
    const std::vector<std::vector<uint16_t>> callSets = {
        {61440}, {4097, 37, 38, 39, 79, 80, 81, 1, 2, 4095}};
    for (uint16_t target : kHostTargets)
        for (bool damaged : {false, true}) {
            const std::string text = JapaneseText(target * 2 + damaged, 20000, damaged);
            for (size_t prefix = 0; prefix <= 40; prefix += (target == 53 || target == 57) ? 1 : 7)
                for (const auto &calls : callSets)
                    ExpectAlike(std::string(prefix, 'p') + text, target, calls,
                                "target " + std::to_string(target) + " damaged " +
                                    std::to_string(damaged) + " prefix " + std::to_string(prefix));
        }
}

// The shift states the runs start from: text that begins with half-width katakana, a
// pair or a byte after a call that stopped in each of them.
TEST_F(DbcsReadSteps, RunsStartFromEveryShiftState) {
    const std::string pairs = std::string(40, '\x88') + std::string(40, '\x9F');
    const std::string starts[] = {"\xB1\xB2", "\x88\x9F", "ab", "\xF0\x40", "\x81\x7F"};
    for (uint16_t target : kHostTargets)
        for (const std::string &start : starts)
            for (const std::string &body : {pairs, std::string(100, 'x'), pairs + "abc" + pairs})
                for (uint16_t first : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{7}})
                    ExpectAlike(start + body + start + body, target, {first, 61440},
                                "target " + std::to_string(target) + " first call " +
                                    std::to_string(first));
}

// Every pair of JIS rows and cells 21h..7Eh in Shift-JIS, in runs of 1 to 23 pairs between
// ASCII words: the pairs that the 1978 orderings move (54, 56, 73) meet the steps at every
// place in a run.
TEST_F(DbcsReadSteps, EveryCommonPairInRuns) {
    std::string in;
    unsigned run = 0, length = 1;
    for (unsigned row = 0x21; row <= 0x7E; ++row)
        for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
            const uint16_t sjis = txf::JisToSjis(static_cast<uint16_t>(row << 8 | cell));
            in.push_back(static_cast<char>(sjis >> 8));
            in.push_back(static_cast<char>(sjis & 0xFF));
            if (++run == length) {
                in += "ab";
                run = 0;
                length = length % 23 + 1;
            }
        }
    for (uint16_t target : kHostTargets)
        ExpectAlike(in, target, {61440, 4097, 37}, "target " + std::to_string(target));
}

// The pairs the 1978 orderings move (the exchanged pairs, row 74h and the codes that go
// there, the box-drawing row of the eight-bit form) back to back, one to a step among
// kana, and sixteen to a step: a step swaps each where it stands, whatever its place.
TEST_F(DbcsReadSteps, MovedPairsInEveryPlaceOfAStep) {
    std::vector<uint16_t> moved = {0x3033, 0x724D, 0x3229, 0x7274, 0x3342, 0x695A, 0x3349, 0x5978,
                                   0x3376, 0x635E, 0x3443, 0x5E75, 0x3452, 0x6B5D, 0x375B, 0x7074,
                                   0x395C, 0x6268, 0x3C49, 0x6922, 0x3F59, 0x7057, 0x4128, 0x6C4D,
                                   0x445B, 0x5464, 0x4557, 0x626A, 0x456E, 0x5B6D, 0x4573, 0x5E39,
                                   0x4676, 0x6D6E, 0x4768, 0x6A24, 0x4930, 0x5B58, 0x4B79, 0x5056,
                                   0x4C79, 0x692E, 0x4F36, 0x6446, 0x3465, 0x352B, 0x3540, 0x3622};
    for (uint16_t cell = 0x21; cell <= 0x26; ++cell) moved.push_back(0x7400 | cell);
    for (uint16_t cell = 0x21; cell <= 0x40; ++cell) moved.push_back(0x2800 | cell);
    const auto sjis = [](uint16_t jis) {
        const uint16_t c = txf::JisToSjis(jis);
        return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    };
    std::string backToBack, amongKana, sixteens;
    for (size_t i = 0; i < moved.size(); ++i) {
        backToBack += sjis(moved[i]);
        amongKana +=
            sjis(static_cast<uint16_t>(0x2422 + i % 80)) + sjis(moved[i]) + std::string(i % 3, 'k');
        sixteens += sjis(moved[i]);
        if (i % 16 == 15) sixteens += "ab";
    }
    for (uint16_t target : {uint16_t{54}, uint16_t{56}, uint16_t{73}})
        for (const std::string &body : {backToBack, amongKana, sixteens})
            for (size_t prefix : {0, 1, 2, 5, 31, 33})
                ExpectAlike(
                    std::string(prefix, 'p') + body + body + body, target, {61440, 4097, 37, 80, 1},
                    "target " + std::to_string(target) + " prefix " + std::to_string(prefix));
}

// A read of the file that fails part way: the same calls fail, after the same bytes.
TEST_F(DbcsReadSteps, AFailingReadStopsBothAlike) {
    const std::string in = JapaneseText(5, 70000, false);
    for (uint16_t target :
         {uint16_t{53}, uint16_t{57}, uint16_t{52}, uint16_t{54}, uint16_t{56}, uint16_t{73}})
        for (unsigned long nth : {1ul, 2ul, 3ul, 9ul, 17ul})
            ExpectAlike(in, target, {61440, 4097, 33},
                        "target " + std::to_string(target) + " failing call " + std::to_string(nth),
                        nth);
}

}  // namespace
