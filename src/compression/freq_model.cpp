// Halving of the block loops' frequency model.
#include "compression/freq_model.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txf {

void HalveModel(uint16_t *entry) {
    const unsigned n = entry[StartWords + 1];  // the entries of count 2 or more, 1 or more after
#if defined(__SSE2__)
    const __m128i symbols = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i evenCounts = _mm_set1_epi16(0x00FE);
    for (unsigned i = 0; i < 256; i += 8) {
        auto *p = reinterpret_cast<__m128i *>(entry + i);
        const __m128i x = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(x, symbols),
                                         _mm_srli_epi16(_mm_and_si128(x, evenCounts), 1)));
    }
#else
    for (unsigned i = 0; i < 256; ++i)
        entry[i] = static_cast<uint16_t>((entry[i] & 0xFF00) | (entry[i] & 0xFF) >> 1);
#endif
    uint16_t *const start = entry + StartWords;
    unsigned c = 255;
    for (unsigned i = 0; i < n; ++i)
        for (const unsigned count = entry[i] & 0xFFu; c >= count; --c)
            start[c] = static_cast<uint16_t>(i);  // count is 1 or more, so c stays >= 0
    for (;; --c) {
        start[c] = static_cast<uint16_t>(n);
        if (c == 0) break;
    }
}

}  // namespace txf
