// Finding the first of a few byte values in a block, sixteen bytes at a time: what the
// block fast paths use to run through the bytes that need no work of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_HAVE_SCAN32_AVX2 1
#endif

namespace txf {

// Up to six byte values to look for.
class ByteSet {
  public:
    void Add(uint8_t b) {
        if (member_[b] || count_ == kMax) return;
        member_[b] = true;
#if defined(__SSE2__)
        // The places not yet used repeat the last value, so a search compares all six.
        for (unsigned k = count_; k < kMax; ++k) v_[k] = _mm_set1_epi8(static_cast<char>(b));
#endif
        ++count_;
    }
    bool Has(uint8_t b) const { return member_[b]; }

    // The offset of the first byte of p[0, n) that is in the set, or n.
    size_t Find(const uint8_t *p, size_t n) const {
        if (count_ == 0) return n;
#if defined(__SSE2__)
        if (n >= 16) {
            size_t i = 0;
            for (; i + 16 <= n; i += 16)
                if (unsigned mask = Hits(p + i))
                    return i + static_cast<size_t>(__builtin_ctz(mask));
            if (i == n) return n;
            // The last sixteen bytes, of which the first ones were looked at already.
            unsigned mask = Hits(p + n - 16) >> (16 - (n - i));
            return mask ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
        }
#endif
        size_t i = 0;
        while (i < n && !member_[p[i]]) ++i;
        return i;
    }

    // Copies p[0, n) to out up to the first byte in the set, and gives its offset (or n):
    // Find and the copy in one pass. It may store bytes of p[0, n) past the offset too.
    size_t CopyUntil(const uint8_t *p, size_t n, uint8_t *out) const {
#if defined(__SSE2__)
        if (count_ != 0) {
            size_t i = 0;
            for (; i + 16 <= n; i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), x);
                if (unsigned mask = Hits(x)) return i + static_cast<size_t>(__builtin_ctz(mask));
            }
            const size_t k = i + Find(p + i, n - i);
            std::memcpy(out + i, p + i, k - i);
            return k;
        }
#endif
        const size_t k = Find(p, n);
        std::memcpy(out, p, k);
        return k;
    }

  private:
    static constexpr unsigned kMax = 6;
#if defined(__SSE2__)
    // A bit for each of the sixteen bytes at p that is in the set.
    unsigned Hits(const uint8_t *p) const {
        return Hits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    }
    unsigned Hits(__m128i x) const {
        __m128i a = _mm_or_si128(_mm_cmpeq_epi8(x, v_[0]), _mm_cmpeq_epi8(x, v_[1]));
        __m128i b = _mm_or_si128(_mm_cmpeq_epi8(x, v_[2]), _mm_cmpeq_epi8(x, v_[3]));
        __m128i c = _mm_or_si128(_mm_cmpeq_epi8(x, v_[4]), _mm_cmpeq_epi8(x, v_[5]));
        __m128i hit = _mm_or_si128(_mm_or_si128(a, b), c);
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }
    __m128i v_[kMax];
#endif
    bool member_[256] = {};
    unsigned count_ = 0;
};

// Up to five byte values looked for 32 bytes at a time, for the block loops that handle
// each stop in place: Mask gives a bit for each byte of p[0, 32) in the set, Copy32
// copies 32 bytes. Scan32 is the portable form (two SSE2 halves, or plain bytes), and
// Scan32Avx2 the one for processors with AVX2; both give the same masks.
class Scan32 {
  public:
    static constexpr unsigned kMax = 5;  // Mask compares with exactly five
    // values[0, n), 1 <= n <= kMax.
    Scan32(const uint8_t *values, unsigned n) {
        for (unsigned k = 0; k < kMax; ++k) {
            const uint8_t b = values[k < n ? k : n - 1];
#if defined(__SSE2__)
            v_[k] = _mm_set1_epi8(static_cast<char>(b));
#else
            member_[b] = true;
#endif
        }
    }
    uint32_t Mask(const uint8_t *p) const {
#if defined(__SSE2__)
        return Half(p) | Half(p + 16) << 16;
#else
        uint32_t m = 0;
        for (unsigned i = 0; i < 32; ++i) m |= uint32_t{member_[p[i]]} << i;
        return m;
#endif
    }
    static void Copy32(uint8_t *out, const uint8_t *p) { std::memcpy(out, p, 32); }

  private:
#if defined(__SSE2__)
    uint32_t Half(const uint8_t *p) const {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Written out, so that every build keeps the five values in registers.
        const __m128i a = _mm_or_si128(_mm_cmpeq_epi8(x, v_[0]), _mm_cmpeq_epi8(x, v_[1]));
        const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(x, v_[2]), _mm_cmpeq_epi8(x, v_[3]));
        const __m128i hit = _mm_or_si128(_mm_or_si128(a, b), _mm_cmpeq_epi8(x, v_[4]));
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    }
    __m128i v_[kMax];
#else
    bool member_[256] = {};
#endif
};

#if TXF_HAVE_SCAN32_AVX2
class Scan32Avx2 {
  public:
    static constexpr unsigned kMax = Scan32::kMax;
    __attribute__((target("avx2"))) Scan32Avx2(const uint8_t *values, unsigned n) {
        for (unsigned k = 0; k < kMax; ++k)
            v_[k] = _mm256_set1_epi8(static_cast<char>(values[k < n ? k : n - 1]));
    }
    __attribute__((target("avx2"))) uint32_t Mask(const uint8_t *p) const {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i a = _mm256_or_si256(_mm256_cmpeq_epi8(x, v_[0]), _mm256_cmpeq_epi8(x, v_[1]));
        const __m256i b = _mm256_or_si256(_mm256_cmpeq_epi8(x, v_[2]), _mm256_cmpeq_epi8(x, v_[3]));
        const __m256i hit = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_cmpeq_epi8(x, v_[4]));
        return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    }
    __attribute__((target("avx2"))) static void Copy32(uint8_t *out, const uint8_t *p) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
    }

  private:
    __m256i v_[kMax];
};
#endif

// out[i] = table[in[i]] for n bytes, eight at a time (out may be in): the reference
// for MapBytes and its tail.
inline void MapBytesScalar(const uint8_t *table, const uint8_t *in, uint8_t *out, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint8_t b[8];
        std::memcpy(b, in + i, 8);
        for (uint8_t &c : b) c = table[c];
        std::memcpy(out + i, b, 8);
    }
    for (; i < n; ++i) out[i] = table[in[i]];
}

// out[i] = table[in[i]] for n bytes (out may be in, or may not overlap in at all), 32
// bytes at a time where the processor has the vector instructions for it.
void MapBytes(const uint8_t *table, const uint8_t *in, uint8_t *out, size_t n);

}  // namespace txf
