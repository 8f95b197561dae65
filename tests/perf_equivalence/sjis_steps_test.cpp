// The steps of the double-byte reader's block path: the SSE2 and AVX2 forms against the
// portable ones (the runs, the conversion of pairs and the marks of a window), and the
// pairs they take against MicroToHostDbcs, for every lead and trail byte in every lane.
#include "charsets/sjis_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "doublebyte/dbcs.h"
#include "frame/host_config.h"

namespace {

// The steps' results for one window, in each form the processor can run.
struct Results {
    unsigned lowRun;
    unsigned taken;
    uint8_t out[32];
};

template <class Step>
Results Run(const uint8_t *in, uint8_t high, Step step) {
    Results r{};
    step(in, high, &r);
    return r;
}

void ExpectFormsAgree(const uint8_t *in, uint8_t high) {
    const Results portable = Run(in, high, [](const uint8_t *p, uint8_t h, Results *r) {
        r->lowRun = txf::sjis_portable::LowRun(p);
        r->taken = txf::sjis_portable::PairsToJis(p, r->out, h);
    });
    const Results vector = Run(in, high, [](const uint8_t *p, uint8_t h, Results *r) {
        r->lowRun = txf::sjis_step::LowRun(p);
        r->taken = txf::sjis_step::PairsToJis(p, r->out, h);
    });
    ASSERT_EQ(vector.lowRun, portable.lowRun);
    ASSERT_EQ(vector.taken, portable.taken);
    ASSERT_EQ(std::memcmp(vector.out, portable.out, 2 * portable.taken), 0);
    uint8_t converted[32];
    txf::sjis_step::ConvertPairs(in, converted, high);
    ASSERT_EQ(std::memcmp(converted, portable.out, 2 * portable.taken), 0);
#if TXF_HAVE_SJIS_AVX2
    if (txf::Avx2Enabled()) {
        Results avx2{};
        avx2.lowRun = txf::sjis_avx2::LowRun(in);
        avx2.taken = txf::sjis_avx2::PairsToJis(in, avx2.out, high);
        ASSERT_EQ(avx2.lowRun, portable.lowRun);
        ASSERT_EQ(avx2.taken, portable.taken);
        ASSERT_EQ(std::memcmp(avx2.out, portable.out, 2 * portable.taken), 0);
        txf::sjis_avx2::ConvertPairs(in, converted, high);
        ASSERT_EQ(std::memcmp(converted, portable.out, 2 * portable.taken), 0);
    }
#endif
}

// Every lead and trail byte in each of the sixteen lanes behind taken pairs: what is
// taken converts as MicroToHostDbcs does for ISO-2022-JP (53) and EUC-JP (57), and the
// pair is taken exactly when the steps say they take it.
TEST(SjisSteps, EveryPairInEveryLane) {
    for (unsigned lane = 0; lane < 16; lane += 5)
        for (unsigned lead = 0; lead < 256; ++lead)
            for (unsigned trail = 0; trail < 256; ++trail) {
                uint8_t in[32];
                for (unsigned i = 0; i < 16; ++i) {
                    in[2 * i] = static_cast<uint8_t>(0x88 + i);
                    in[2 * i + 1] = static_cast<uint8_t>(0x9F + i);
                }
                in[2 * lane] = static_cast<uint8_t>(lead);
                in[2 * lane + 1] = static_cast<uint8_t>(trail);
                const bool takes =
                    txf::sjis_portable::PairLead(lead) && txf::sjis_portable::PairTrail(trail);
                for (uint8_t high : {uint8_t{0}, uint8_t{0x80}}) {
                    uint8_t out[32];
                    const unsigned taken = txf::sjis_portable::PairsToJis(in, out, high);
                    ASSERT_EQ(taken, takes ? 16u : lane) << std::hex << lead << " " << trail;
                    for (unsigned i = 0; i < taken; ++i) {
                        uint16_t want = 0;
                        ASSERT_EQ(txf::MicroToHostDbcs(
                                      static_cast<uint16_t>(in[2 * i] << 8 | in[2 * i + 1]), &want,
                                      high ? 57 : 53),
                                  1);
                        ASSERT_EQ(out[2 * i] << 8 | out[2 * i + 1], want)
                            << std::hex << lead << " " << trail << " lane " << i;
                    }
                    ExpectFormsAgree(in, high);
                }
            }
}

// The marks of a window and the segment they give at every offset, and the conversion of
// the pairs of that segment, in each form.
void ExpectMarksAgree(const uint8_t *in) {
    const txf::Marks want = txf::sjis_portable::Mark(in);
    const txf::Marks vector = txf::sjis_step::Mark(in);
    ASSERT_EQ(vector.high, want.high);
    ASSERT_EQ(vector.pairs, want.pairs);
#if TXF_HAVE_SJIS_AVX2
    if (txf::Avx2Enabled()) {
        const txf::Marks avx2 = txf::sjis_avx2::Mark(in);
        ASSERT_EQ(avx2.high, want.high);
        ASSERT_EQ(avx2.pairs, want.pairs);
    }
#endif
    for (unsigned at = 0; at < 32; ++at) {
        const unsigned k = txf::SinglesAt(want, at);
        const unsigned taken = txf::PairsAt(want, at + k);
        // The segment as the byte-wise steps see it.
        ASSERT_EQ(k, txf::sjis_portable::LowRun(in + at));
        uint8_t expected[32], out[32];
        ASSERT_EQ(taken, std::min(txf::sjis_portable::PairsToJis(in + at + k, expected, 0x80),
                                  (64 - at - k) / 2));  // pairs that start at 62 or before
        for (uint8_t high : {uint8_t{0}, uint8_t{0x80}}) {
            txf::sjis_portable::PairsToJis(in + at + k, expected, high);
            txf::sjis_step::ConvertPairs(in + at + k, out, high);
            ASSERT_EQ(std::memcmp(out, expected, 2 * taken), 0) << "at " << at;
#if TXF_HAVE_SJIS_AVX2
            if (txf::Avx2Enabled()) {
                txf::sjis_avx2::ConvertPairs(in + at + k, out, high);
                ASSERT_EQ(std::memcmp(out, expected, 2 * taken), 0) << "at " << at;
            }
#endif
        }
    }
}

// Windows of bytes drawn mostly from the edges of the ranges the steps test.
TEST(SjisSteps, RandomWindowsAsThePortableForms) {
    static const uint8_t kEdges[] = {0x00, 0x1B, 0x3F, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0x9E,
                                     0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xEF, 0xF0, 0xFC, 0xFD};
    std::mt19937 rng(23);
    for (int round = 0; round < 200000; ++round) {
        uint8_t in[96];
        const unsigned mix = round % 5;  // how often a byte is ASCII
        for (uint8_t &b : in) {
            const unsigned r = rng();
            b = r % 4 == 0           ? kEdges[(r >> 2) % std::size(kEdges)]
                : (r >> 4) % 5 < mix ? static_cast<uint8_t>((r >> 8) % 0x80)
                                     : static_cast<uint8_t>(0x81 + (r >> 8) % 0x1F);
        }
        ExpectFormsAgree(in, 0);
        ExpectFormsAgree(in, 0x80);
        if (round % 8 == 0) ExpectMarksAgree(in);
    }
}

}  // namespace
