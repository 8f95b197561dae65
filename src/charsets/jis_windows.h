// Windows of 64 bytes for the double-byte writer's segment steps over seven-bit JIS and
// the eight-bit forms: masks that mark the ESC, high and graphic bytes of a whole window
// (bit i for byte p[i]), so that the steps that start in its first half find their
// lengths by bit operations alone, and sixteen JIS pairs turned into Shift-JIS at once
// (32 bytes read at p and stored at out). In an SSE2 form (the portable form of the
// block paths) and an AVX2 form, which give the same results.
#pragma once

#include <cstdint>

#include "charsets/jis_steps.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_HAVE_JIS_AVX2 1
#endif

namespace txf {

// The bytes a window's masks cover.
constexpr unsigned kWindowBytes = 64;

// The SSE2 (or portable) form, as a set of steps for the loops that take either form.
struct jis_window_base {
    static uint64_t EscMask(const uint8_t *p) {
        return jis_step::EscMask(p) | jis_step::EscMask(p + 16) << 16;
    }
    static uint64_t HighMask(const uint8_t *p) {
        return jis_step::HighMask(p) | jis_step::HighMask(p + 16) << 16;
    }
    static uint64_t GraphicMask(const uint8_t *p, uint8_t half) {
        return jis_step::GraphicMask(p, half) | jis_step::GraphicMask(p + 16, half) << 16;
    }
    static void PairsToShiftJis(const uint8_t *p, uint8_t *out) {
        jis_step::PairsToShiftJis(p, out);
        jis_step::PairsToShiftJis(p + 16, out + 16);
    }
};

#if TXF_HAVE_JIS_AVX2
// Only for code compiled for AVX2 and run where the processor has it.
namespace jis_window_avx2 {

#define TXF_JIS_AVX2 __attribute__((target("avx2"))) inline

TXF_JIS_AVX2 __m256i Load(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

TXF_JIS_AVX2 uint64_t Mask64(__m256i a, __m256i b) {
    return static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(b))) << 32;
}

TXF_JIS_AVX2 uint64_t EscMask(const uint8_t *p) {
    const __m256i esc = _mm256_set1_epi8(0x1B);
    return Mask64(_mm256_cmpeq_epi8(Load(p), esc), _mm256_cmpeq_epi8(Load(p + 32), esc));
}

TXF_JIS_AVX2 uint64_t HighMask(const uint8_t *p) { return Mask64(Load(p), Load(p + 32)); }

TXF_JIS_AVX2 __m256i Graphic(const uint8_t *p, __m256i half) {
    // With the half's bit flipped the graphic bytes are 21h..7Eh, positive as signed bytes.
    const __m256i x = _mm256_xor_si256(Load(p), half);
    return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x20)),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), x));
}

TXF_JIS_AVX2 uint64_t GraphicMask(const uint8_t *p, uint8_t half) {
    const __m256i h = _mm256_set1_epi8(static_cast<char>(half));
    return Mask64(Graphic(p, h), Graphic(p + 32, h));
}

// JisToSjis on sixteen 16-bit lanes (the lead byte low), as jis_vector::PairsToShiftJis.
TXF_JIS_AVX2 void PairsToShiftJis(const uint8_t *p, uint8_t *out) {
    const __m256i x = Load(p);
    const __m256i seven = _mm256_set1_epi16(0x7F);
    const __m256i row = _mm256_and_si256(x, seven);
    const __m256i cell = _mm256_and_si256(_mm256_srli_epi16(x, 8), seven);
    const __m256i leadAdd = _mm256_add_epi16(
        _mm256_set1_epi16(0x70), _mm256_and_si256(_mm256_cmpgt_epi16(row, _mm256_set1_epi16(0x5E)),
                                                  _mm256_set1_epi16(0x40)));
    const __m256i lead = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_add_epi16(row, _mm256_set1_epi16(1)), 1), leadAdd);
    const __m256i odd =
        _mm256_cmpeq_epi16(_mm256_and_si256(row, _mm256_set1_epi16(1)), _mm256_set1_epi16(1));
    const __m256i oddAdd = _mm256_sub_epi16(_mm256_set1_epi16(0x1F),
                                            _mm256_cmpgt_epi16(cell, _mm256_set1_epi16(0x5F)));
    const __m256i trailAdd = _mm256_blendv_epi8(_mm256_set1_epi16(0x7E), oddAdd, odd);
    const __m256i trail = _mm256_add_epi16(cell, trailAdd);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                        _mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)));
}

#undef TXF_JIS_AVX2

}  // namespace jis_window_avx2
#endif

}  // namespace txf
