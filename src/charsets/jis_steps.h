// Sixteen-byte steps of the double-byte writer's block path over seven-bit JIS and EUC
// text: copying a run of bytes that stand for themselves, measuring a run of graphic
// bytes, and turning eight JIS pairs into Shift-JIS at once; and masks of 48 bytes that
// mark the ESC, high and graphic bytes of a whole segment. Each step reads sixteen bytes
// at p (a mask 48) and, where it stores, writes sixteen bytes at out, of which the
// caller keeps only as many as the step's count says. The portable forms are the
// reference of the vector forms and stand in for them where the processor has none.
#pragma once

#include <cstdint>
#include <cstring>

#include "doublebyte/dbcs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txf {

// The masks below cover this many bytes.
constexpr unsigned kMaskBytes = 48;

namespace jis_portable {

// Stores p[0, 16) at out; gives the number of bytes before the first ESC (16 if none).
inline unsigned CopyUntilEsc(const uint8_t *p, uint8_t *out) {
    std::memcpy(out, p, 16);
    unsigned k = 0;
    while (k < 16 && p[k] != 0x1B) ++k;
    return k;
}

// Stores p[0, 16) at out; gives the number of bytes before the first with the high bit.
inline unsigned CopyUntilHigh(const uint8_t *p, uint8_t *out) {
    std::memcpy(out, p, 16);
    unsigned k = 0;
    while (k < 16 && p[k] < 0x80) ++k;
    return k;
}

// Stores p[0, 16) at out; gives the number of bytes before the first ESC or byte with the
// high bit.
inline unsigned CopyUntilHighOrEsc(const uint8_t *p, uint8_t *out) {
    std::memcpy(out, p, 16);
    unsigned k = 0;
    while (k < 16 && p[k] < 0x80 && p[k] != 0x1B) ++k;
    return k;
}

// The number of leading bytes of p[0, 16) that are graphic in the half `half` (00h:
// 21h..7Eh, 80h: A1h..FEh).
inline unsigned GraphicPrefix(const uint8_t *p, uint8_t half) {
    unsigned k = 0;
    while (k < 16) {
        const unsigned b = p[k] ^ half;
        if (b < 0x21 || b > 0x7E) break;
        ++k;
    }
    return k;
}

// The eight pairs at p, graphic bytes of either half taken as their JIS row and cell,
// in Shift-JIS at out.
inline void PairsToShiftJis(const uint8_t *p, uint8_t *out) {
    for (unsigned i = 0; i < 16; i += 2) {
        const uint16_t sjis =
            JisToSjis(static_cast<uint16_t>((p[i] & 0x7F) << 8 | (p[i + 1] & 0x7F)));
        out[i] = static_cast<uint8_t>(sjis >> 8);
        out[i + 1] = static_cast<uint8_t>(sjis);
    }
}

// The first `pairs` of the N pairs at p as little-endian words without their high bits,
// at keys; the others as 0.
template <unsigned N>
inline void PairKeys(const uint8_t *p, unsigned pairs, uint16_t *keys) {
    for (unsigned i = 0; i < N; ++i)
        keys[i] = i < pairs ? static_cast<uint16_t>((p[2 * i] | p[2 * i + 1] << 8) & 0x7F7F) : 0;
}

// Bit i set for each byte p[i] of p[0, 48) that is ESC, that has the high bit, or that is
// graphic in the half `half`.
inline uint64_t EscMask(const uint8_t *p) {
    uint64_t m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i) m |= uint64_t{p[i] == 0x1B} << i;
    return m;
}

inline uint64_t HighMask(const uint8_t *p) {
    uint64_t m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i) m |= uint64_t{p[i] >= 0x80} << i;
    return m;
}

inline uint64_t GraphicMask(const uint8_t *p, uint8_t half) {
    uint64_t m = 0;
    for (unsigned i = 0; i < kMaskBytes; ++i) {
        const unsigned b = p[i] ^ half;
        m |= uint64_t{b >= 0x21 && b <= 0x7E} << i;
    }
    return m;
}

}  // namespace jis_portable

#if defined(__SSE2__)
namespace jis_vector {

inline __m128i Load(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline unsigned CopyUntilEsc(const uint8_t *p, uint8_t *out) {
    const __m128i x = Load(p);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
    const unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(0x1B))));
    return static_cast<unsigned>(__builtin_ctz(hits | 0x10000u));
}

inline unsigned CopyUntilHigh(const uint8_t *p, uint8_t *out) {
    const __m128i x = Load(p);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
    return static_cast<unsigned>(
        __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(x)) | 0x10000u));
}

inline unsigned CopyUntilHighOrEsc(const uint8_t *p, uint8_t *out) {
    const __m128i x = Load(p);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), x);
    const unsigned hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_set1_epi8(0x1B)))));
    return static_cast<unsigned>(__builtin_ctz(hits | 0x10000u));
}

inline unsigned GraphicPrefix(const uint8_t *p, uint8_t half) {
    // With the half's bit flipped the graphic bytes are 21h..7Eh, positive as signed bytes.
    const __m128i x = _mm_xor_si128(Load(p), _mm_set1_epi8(static_cast<char>(half)));
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)),
                                     _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
    const unsigned graphic = static_cast<unsigned>(_mm_movemask_epi8(in));
    return static_cast<unsigned>(__builtin_ctz(~graphic));  // bit 16 of ~graphic is set
}

// JisToSjis on eight 16-bit lanes (the lead byte low): the row r gives the lead
// (r + 1) / 2 + 70h, or + B0h from row 5Fh on; the cell c gives the trail c + 7Eh in
// an even row, c + 1Fh (from cell 60h on, c + 20h) in an odd one.
inline void PairsToShiftJis(const uint8_t *p, uint8_t *out) {
    const __m128i x = Load(p);
    const __m128i seven = _mm_set1_epi16(0x7F);
    const __m128i row = _mm_and_si128(x, seven);
    const __m128i cell = _mm_and_si128(_mm_srli_epi16(x, 8), seven);
    const __m128i leadAdd = _mm_add_epi16(
        _mm_set1_epi16(0x70),
        _mm_and_si128(_mm_cmpgt_epi16(row, _mm_set1_epi16(0x5E)), _mm_set1_epi16(0x40)));
    const __m128i lead =
        _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(row, _mm_set1_epi16(1)), 1), leadAdd);
    const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(row, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    const __m128i oddAdd =
        _mm_sub_epi16(_mm_set1_epi16(0x1F), _mm_cmpgt_epi16(cell, _mm_set1_epi16(0x5F)));
    const __m128i trailAdd =
        _mm_or_si128(_mm_and_si128(odd, oddAdd), _mm_andnot_si128(odd, _mm_set1_epi16(0x7E)));
    const __m128i trail = _mm_add_epi16(cell, trailAdd);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_or_si128(lead, _mm_slli_epi16(trail, 8)));
}

template <unsigned N>
inline void PairKeys(const uint8_t *p, unsigned pairs, uint16_t *keys) {
    static_assert(N % 8 == 0);
    const __m128i seven = _mm_set1_epi8(0x7F);
    for (unsigned i = 0; i < N; i += 8) {
        // Lanes i.. below `pairs` keep their key.
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i keep = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(pairs - i)), lane);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(keys + i),
                         _mm_and_si128(_mm_and_si128(Load(p + 2 * i), seven), keep));
    }
}

inline uint64_t Mask48(__m128i a, __m128i b, __m128i c) {
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
           static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32;
}

inline uint64_t EscMask(const uint8_t *p) {
    const __m128i esc = _mm_set1_epi8(0x1B);
    return Mask48(_mm_cmpeq_epi8(Load(p), esc), _mm_cmpeq_epi8(Load(p + 16), esc),
                  _mm_cmpeq_epi8(Load(p + 32), esc));
}

inline uint64_t HighMask(const uint8_t *p) { return Mask48(Load(p), Load(p + 16), Load(p + 32)); }

inline __m128i Graphic(const uint8_t *p, __m128i half) {
    const __m128i x = _mm_xor_si128(Load(p), half);
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
}

inline uint64_t GraphicMask(const uint8_t *p, uint8_t half) {
    const __m128i h = _mm_set1_epi8(static_cast<char>(half));
    return Mask48(Graphic(p, h), Graphic(p + 16, h), Graphic(p + 32, h));
}

}  // namespace jis_vector
namespace jis_step = jis_vector;
#else
namespace jis_step = jis_portable;
#endif

}  // namespace txf
