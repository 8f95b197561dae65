// Steps of the double-byte reader's block path over Shift-JIS text going out in a host
// code: the length of a run of single bytes below 80h, and sixteen Shift-JIS pairs turned
// into their JIS rows and cells at once (the eight-bit forms with the high bit of both
// bytes set). A pair is taken only when its lead byte is 81h..9Fh or E0h..EFh (JIS rows
// 21h..7Eh, where no other step of the host conversion changes it) and its trail byte is
// 40h..7Eh or 80h..FCh. Each step reads 32 bytes at p and, where it stores, writes 32
// bytes at out, of which the caller keeps only as many as the step's count says; and
// marks of 64 bytes that give, for a whole segment at once, where the single bytes end
// and how many pairs the step takes after them. The portable forms are the reference of
// the vector forms.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_HAVE_SJIS_AVX2 1
#endif

namespace txf {

// The bytes a step reads.
constexpr unsigned kSjisStepBytes = 32;

namespace sjis_portable {

constexpr bool PairLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
constexpr bool PairTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The number of leading bytes of p[0, 32) below 80h.
inline unsigned LowRun(const uint8_t *p) {
    unsigned k = 0;
    while (k < kSjisStepBytes && p[k] < 0x80) ++k;
    return k;
}

// The number of leading pairs of p[0, 32) that the step takes (0..16); all sixteen
// converted at out, ORed with `high` (00h or 80h) in both bytes.
inline unsigned PairsToJis(const uint8_t *p, uint8_t *out, uint8_t high) {
    unsigned taken = 16;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned lead = p[2 * i], trail = p[2 * i + 1];
        if (taken == 16 && !(PairLead(lead) && PairTrail(trail))) taken = i;
        const unsigned rows = (lead >= 0xE0 ? lead - 0x40 : lead) - 0x81;
        unsigned first = rows * 2 + 0x21, second;
        if (trail >= 0x9F) {
            ++first;
            second = trail - 0x7E;
        } else {
            second = trail - (trail >= 0x80 ? 0x20 : 0x1F);
        }
        out[2 * i] = static_cast<uint8_t>(first | high);
        out[2 * i + 1] = static_cast<uint8_t>(second | high);
    }
    return taken;
}

// The sixteen pairs at p converted as PairsToJis converts them, whatever they are.
inline void ConvertPairs(const uint8_t *p, uint8_t *out, uint8_t high) { PairsToJis(p, out, high); }

// Bit i of `high` for each byte p[i] of p[0, 64) from 80h up; bit i of `pairs` for each
// pair the steps take that starts at p[i] (its trail byte within the 64).
struct Marks {
    uint64_t high, pairs;
};

inline Marks Mark(const uint8_t *p) {
    Marks m{0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        m.high |= uint64_t{p[i] >= 0x80} << i;
        if (i < 63 && PairLead(p[i]) && PairTrail(p[i + 1])) m.pairs |= uint64_t{1} << i;
    }
    return m;
}

}  // namespace sjis_portable

using sjis_portable::Marks;

// From the marks of a window, for a step at offset `at` (below 32): the single bytes
// there (at most 32) and the pairs after them (at most 16).
inline unsigned SinglesAt(const Marks &m, unsigned at) {
    return static_cast<unsigned>(__builtin_ctzll(m.high >> at | uint64_t{1} << 32));
}
inline unsigned PairsAt(const Marks &m, unsigned at) {
    const uint64_t gaps = ~(m.pairs >> at) & 0x5555555555555555u;
    return static_cast<unsigned>(__builtin_ctzll(gaps | uint64_t{1} << 32)) / 2;
}

#if defined(__SSE2__)
// SSE2, which every x86-64 processor has: the form the steps take without AVX2.
namespace sjis_vector {

inline __m128i Load(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline unsigned LowRun(const uint8_t *p) {
    const uint64_t high =
        static_cast<unsigned>(_mm_movemask_epi8(Load(p))) |
        static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Load(p + 16)))) << 16;
    return static_cast<unsigned>(__builtin_ctzll(high | uint64_t{1} << 32));
}

// In 16-bit lanes, lo <= x <= hi (x is a byte value, so the signed compare holds).
inline __m128i Within(__m128i x, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi16(x, _mm_set1_epi16(static_cast<short>(lo - 1))),
                         _mm_cmplt_epi16(x, _mm_set1_epi16(static_cast<short>(hi + 1))));
}

// Eight pairs, the lead byte low in each lane: the JIS pairs at out, and the lanes taken.
inline __m128i EightPairs(const uint8_t *p, uint8_t *out, __m128i high) {
    const __m128i x = Load(p);
    const __m128i lead = _mm_and_si128(x, _mm_set1_epi16(0xFF));
    const __m128i trail = _mm_srli_epi16(x, 8);
    const __m128i ok =
        _mm_and_si128(_mm_or_si128(Within(lead, 0x81, 0x9F), Within(lead, 0xE0, 0xEF)),
                      _mm_or_si128(Within(trail, 0x40, 0x7E), Within(trail, 0x80, 0xFC)));
    // rows = lead - 81h (- 40h from E0h on); first = 2 rows + 21h (+ 1 from trail 9Fh on);
    // second = trail - 1Fh (- 1 from 80h on, - 5Eh more from 9Fh on).
    const __m128i late = _mm_cmpgt_epi16(lead, _mm_set1_epi16(0xDF));
    const __m128i from80 = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7F));
    const __m128i from9F = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x9E));
    const __m128i rows = _mm_sub_epi16(_mm_sub_epi16(lead, _mm_set1_epi16(0x81)),
                                       _mm_and_si128(late, _mm_set1_epi16(0x40)));
    const __m128i first =
        _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(rows, rows), _mm_set1_epi16(0x21)), from9F);
    const __m128i second =
        _mm_sub_epi16(_mm_add_epi16(_mm_sub_epi16(trail, _mm_set1_epi16(0x1F)), from80),
                      _mm_and_si128(from9F, _mm_set1_epi16(0x5E)));
    const __m128i pair =
        _mm_or_si128(_mm_and_si128(first, _mm_set1_epi16(0xFF)), _mm_slli_epi16(second, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_or_si128(pair, high));
    return ok;
}

inline unsigned PairsToJis(const uint8_t *p, uint8_t *out, uint8_t high) {
    const __m128i h = _mm_set1_epi8(static_cast<char>(high));
    const __m128i a = EightPairs(p, out, h), b = EightPairs(p + 16, out + 16, h);
    const unsigned ok = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    return static_cast<unsigned>(__builtin_ctz(~ok));  // bit 16 of ~ok is set
}

// Sixteen bytes of pairs in the byte lanes, mod 256: the first byte 2 lead + 1Fh (+ 80h
// from lead E0h on, + 1 from trail 9Fh on), the second trail - 1Fh (- 1 from 80h on,
// - 5Eh more from 9Fh on).
inline __m128i PairBytes(__m128i x, __m128i high) {
    const __m128i evens = _mm_set1_epi16(0x00FF);
    const __m128i doubled = _mm_add_epi8(x, _mm_and_si128(x, evens));
    const __m128i from =
        _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi16(static_cast<short>(0x9FE0))), x);
    const __m128i shifted =
        _mm_add_epi8(_mm_add_epi8(doubled, _mm_set1_epi16(static_cast<short>(0xE11F))),
                     _mm_and_si128(from, _mm_set1_epi16(static_cast<short>(0xA280))));
    const __m128i from80 = _mm_andnot_si128(evens, _mm_cmpgt_epi8(_mm_setzero_si128(), x));
    return _mm_or_si128(_mm_add_epi8(_mm_sub_epi8(shifted, _mm_srli_epi16(from, 8)), from80), high);
}

inline void ConvertPairs(const uint8_t *p, uint8_t *out, uint8_t high) {
    const __m128i h = _mm_set1_epi8(static_cast<char>(high));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), PairBytes(Load(p), h));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), PairBytes(Load(p + 16), h));
}

// Lead bytes 81h..9Fh and E0h..EFh, and trail bytes 40h..FCh but 7Fh, of 16 bytes.
inline void LeadsTrails(__m128i x, __m128i *lead, __m128i *trail) {
    const __m128i s = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));  // signed
    const __m128i lo = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_setzero_si128()),
                                     _mm_cmplt_epi8(s, _mm_set1_epi8(0x20)));
    const __m128i hi = _mm_and_si128(_mm_cmpgt_epi8(s, _mm_set1_epi8(0x5F)),
                                     _mm_cmplt_epi8(s, _mm_set1_epi8(0x70)));
    *lead = _mm_or_si128(lo, hi);
    const __m128i within =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(0x40)), x),
                      _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(0xFC))), x));
    *trail = _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)), within);
}

inline Marks Mark(const uint8_t *p) {
    uint64_t high = 0, lead = 0, trail = 0;
    for (unsigned i = 0; i < 64; i += 16) {
        const __m128i x = Load(p + i);
        __m128i l, t;
        LeadsTrails(x, &l, &t);
        high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))) << i;
        lead |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(l))) << i;
        trail |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(t))) << i;
    }
    return Marks{high, lead & (trail >> 1)};
}

}  // namespace sjis_vector
namespace sjis_step = sjis_vector;
#else
namespace sjis_step = sjis_portable;
#endif

#if TXF_HAVE_SJIS_AVX2
// The same steps on 32-byte vectors: sixteen pairs in one set of operations. Only for
// code compiled for AVX2 and run where the processor has it.
namespace sjis_avx2 {

#define TXF_AVX2 __attribute__((target("avx2"))) inline

TXF_AVX2 __m256i Load(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

TXF_AVX2 unsigned LowRun(const uint8_t *p) {
    return static_cast<unsigned>(
        __builtin_ctzll(static_cast<unsigned>(_mm256_movemask_epi8(Load(p))) | uint64_t{1} << 32));
}

TXF_AVX2 __m256i Within(__m256i x, int lo, int hi) {
    return _mm256_and_si256(_mm256_cmpgt_epi16(x, _mm256_set1_epi16(static_cast<short>(lo - 1))),
                            _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(hi + 1)), x));
}

TXF_AVX2 unsigned PairsToJis(const uint8_t *p, uint8_t *out, uint8_t high) {
    const __m256i x = Load(p);
    const __m256i lead = _mm256_and_si256(x, _mm256_set1_epi16(0xFF));
    const __m256i trail = _mm256_srli_epi16(x, 8);
    const __m256i ok =
        _mm256_and_si256(_mm256_or_si256(Within(lead, 0x81, 0x9F), Within(lead, 0xE0, 0xEF)),
                         _mm256_or_si256(Within(trail, 0x40, 0x7E), Within(trail, 0x80, 0xFC)));
    const __m256i late = _mm256_cmpgt_epi16(lead, _mm256_set1_epi16(0xDF));
    const __m256i from80 = _mm256_cmpgt_epi16(trail, _mm256_set1_epi16(0x7F));
    const __m256i from9F = _mm256_cmpgt_epi16(trail, _mm256_set1_epi16(0x9E));
    const __m256i rows = _mm256_sub_epi16(_mm256_sub_epi16(lead, _mm256_set1_epi16(0x81)),
                                          _mm256_and_si256(late, _mm256_set1_epi16(0x40)));
    const __m256i first = _mm256_sub_epi16(
        _mm256_add_epi16(_mm256_add_epi16(rows, rows), _mm256_set1_epi16(0x21)), from9F);
    const __m256i second =
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_sub_epi16(trail, _mm256_set1_epi16(0x1F)), from80),
                         _mm256_and_si256(from9F, _mm256_set1_epi16(0x5E)));
    const __m256i pair = _mm256_or_si256(_mm256_and_si256(first, _mm256_set1_epi16(0xFF)),
                                         _mm256_slli_epi16(second, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_or_si256(pair, _mm256_set1_epi8(static_cast<char>(high))));
    // Two mask bits a lane: the pairs taken are half the leading set bits.
    const unsigned taken = static_cast<unsigned>(_mm256_movemask_epi8(ok));
    return static_cast<unsigned>(__builtin_ctzll(~static_cast<uint64_t>(taken))) / 2;
}

TXF_AVX2 void ConvertPairs(const uint8_t *p, uint8_t *out, uint8_t high) {
    const __m256i x = Load(p);
    const __m256i evens = _mm256_set1_epi16(0x00FF);
    const __m256i doubled = _mm256_add_epi8(x, _mm256_and_si256(x, evens));
    const __m256i from =
        _mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi16(static_cast<short>(0x9FE0))), x);
    const __m256i shifted =
        _mm256_add_epi8(_mm256_add_epi8(doubled, _mm256_set1_epi16(static_cast<short>(0xE11F))),
                        _mm256_and_si256(from, _mm256_set1_epi16(static_cast<short>(0xA280))));
    const __m256i from80 = _mm256_andnot_si256(evens, _mm256_cmpgt_epi8(_mm256_setzero_si256(), x));
    const __m256i pairs =
        _mm256_add_epi8(_mm256_sub_epi8(shifted, _mm256_srli_epi16(from, 8)), from80);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_or_si256(pairs, _mm256_set1_epi8(static_cast<char>(high))));
}

TXF_AVX2 Marks Mark(const uint8_t *p) {
    const __m256i leadNibbles = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, -1, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, -1, 0);
    uint64_t high = 0, lead = 0, trail = 0;
    for (unsigned i = 0; i < 64; i += 32) {
        const __m256i x = Load(p + i);
        // Leads: high nibble 8, 9 or E, but not 80h; trails: 40h..FCh, but not 7Fh.
        const __m256i nibble = _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
        const __m256i l =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(0x80))),
                                _mm256_shuffle_epi8(leadNibbles, nibble));
        const __m256i within = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi8(0x40)), x),
            _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(static_cast<char>(0xFC))), x));
        const __m256i t = _mm256_andnot_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F)), within);
        high |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(x))) << i;
        lead |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(l))) << i;
        trail |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(t))) << i;
    }
    return Marks{high, lead & (trail >> 1)};
}

#undef TXF_AVX2

}  // namespace sjis_avx2
#endif

}  // namespace txf
