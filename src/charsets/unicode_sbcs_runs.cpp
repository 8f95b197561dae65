// The window loops of unicode_sbcs_runs.h. Each window is copied to the output whole; a
// non-ASCII character found in it is put in by table, and the rest of the window is copied
// again after it (one more load and store a character), so ASCII costs nothing beyond the
// copy and the compares that find the characters.
#include "charsets/unicode_sbcs_runs.h"

#include <cstring>

#include "charsets/unicode_run_tables.h"
#include "frame/host_config.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_HAVE_SBCS_AVX2 1
#endif

namespace txf {

namespace {

// The bits set in a mask of 32 bits, without the population count instruction, which the
// baseline x86-64 does not have.
inline unsigned CountBits32(uint32_t x) {
    x = x - (x >> 1 & 0x55555555u);
    x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

// Where a window's bytes are: any high bit, a lead byte of a two-byte form (C2h..DFh), a
// continuation byte (80h..BFh); bit i for byte i.
struct Marks {
    uint64_t high, lead, cont;
};

#if defined(__SSE2__)
// Thirty-two bytes by SSE2, which every x86-64 processor has, in two halves. Signed compares:
// C2h..DFh are -62..-33, 80h..BFh are -128..-65.
struct Sse2Window {
    static constexpr unsigned kWidth = 32;
    static constexpr unsigned kSlots = 3;
    static uint64_t Lead(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmpgt_epi8(_mm_set1_epi8(-32), v))));
    }
    static uint64_t Cont(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), v)));
    }
    static uint64_t High(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
    static Marks Mark(const uint8_t *p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        return {High(a) | High(b) << 16, Lead(a) | Lead(b) << 16, Cont(a) | Cont(b) << 16};
    }
    static uint64_t High(const uint8_t *p) {
        return High(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) |
               High(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16))) << 16;
    }
    static void Copy(uint8_t *q, const uint8_t *p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 16), b);
    }
    static unsigned Count(uint64_t m) { return CountBits32(static_cast<uint32_t>(m)); }
};
using BaseWindow = Sse2Window;
#else
// The portable window: sixteen bytes, marked one at a time.
struct PortableWindow {
    static constexpr unsigned kWidth = 16;
    static constexpr unsigned kSlots = 2;
    static Marks Mark(const uint8_t *p) {
        Marks m{0, 0, 0};
        for (unsigned k = 0; k < kWidth; ++k) {
            const uint64_t bit = uint64_t{1} << k;
            if (p[k] >= 0x80) m.high |= bit;
            if (p[k] >= 0xC2 && p[k] <= 0xDF) m.lead |= bit;
            if (p[k] >= 0x80 && p[k] <= 0xBF) m.cont |= bit;
        }
        return m;
    }
    static uint64_t High(const uint8_t *p) { return Mark(p).high; }
    static void Copy(uint8_t *q, const uint8_t *p) { std::memmove(q, p, kWidth); }
    static unsigned Count(uint64_t m) { return CountBits32(static_cast<uint32_t>(m)); }
};

using BaseWindow = PortableWindow;
#endif

#if TXF_HAVE_SBCS_AVX2
// Thirty-two bytes by AVX2 (every processor that has it has the population count too).
#define TXF_SBCS_AVX2 __attribute__((target("avx2,popcnt")))
struct Avx2Window {
    static constexpr unsigned kWidth = 32;
    static constexpr unsigned kSlots = 3;
    TXF_SBCS_AVX2 static Marks Mark(const uint8_t *p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-63)),
                                              _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), v));
        const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v);
        return {static_cast<uint32_t>(_mm256_movemask_epi8(v)),
                static_cast<uint32_t>(_mm256_movemask_epi8(lead)),
                static_cast<uint32_t>(_mm256_movemask_epi8(cont))};
    }
    TXF_SBCS_AVX2 static uint64_t High(const uint8_t *p) {
        return static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))));
    }
    TXF_SBCS_AVX2 static void Copy(uint8_t *q, const uint8_t *p) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)));
    }
    TXF_SBCS_AVX2 static unsigned Count(uint64_t m) {
        return static_cast<unsigned>(__builtin_popcountll(m));
    }
};
#endif

inline unsigned Lowest(uint64_t m) { return static_cast<unsigned>(__builtin_ctzll(m)); }

// The twoOf index of the two bytes at p.
inline uint32_t TwoIndex(const uint8_t *p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) w = __builtin_bswap16(w);
    return RunTwoIndex(w);
}

// One whole, well-formed UTF-8 character of two to four bytes at p (n bytes there) into
// *cp; its length, or 0 when it is not one.
inline unsigned OneChar(const uint8_t *p, size_t n, uint32_t *cp) {
    const uint8_t b = p[0];
    if (b >= 0xC2 && b <= 0xDF) {
        if (n < 2 || (p[1] & 0xC0) != 0x80) return 0;
        *cp = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if ((b & 0xF0) == 0xE0) {
        if (n < 3 || ((p[1] & 0xC0) ^ 0x80) | ((p[2] & 0xC0) ^ 0x80)) return 0;
        const uint32_t c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        *cp = c;
        return 3;
    }
    return 0;  // four-byte forms (outside the tables) and malformed input: the byte path's
}

constexpr uint32_t kOneByte = 1u << 24;

// An entry the loop may store: one byte and, under strict mode, no fallback.
template <bool Strict>
inline bool Takes(uint32_t e) {
    if ((e & kRunLengthMask) != kOneByte) return false;
    return !Strict || !(e & kRunFallback);
}

// Every window takes its first kSlots characters without a branch on how many it holds:
// a slot past the last character stands at the window's end (its bits past the window are
// set), where what it stores lies beyond the output and is stored over by the next window.
// Characters past the slots take a loop.
template <class V, bool Strict>
size_t Utf8ToSingle(const uint32_t *bytesOf, const uint32_t *twoOf, const uint8_t *in, size_t n,
                    uint8_t *out, size_t room, size_t *produced, uint32_t *fallbacks) {
    constexpr unsigned W = V::kWidth;
    // A window reads W bytes at p, and a slot W more from up to W + kSlots + 2 bytes on;
    // it stores as far.
    constexpr size_t kSlack = 2 * W + V::kSlots + 8;
    const uint8_t *p = in;
    uint8_t *q = out;
    *produced = 0;
    if (n < kSlack || room < kSlack) return 0;
    const uint8_t *const plast = in + n - kSlack;
    const uint8_t *const qlast = out + room - kSlack;
    uint32_t counted = 0;
    // 1 when the last byte of the window before was a lead byte: its character ends at p.
    unsigned carry = 0;
    const auto fail = [&](const uint8_t *at, const uint8_t *to) {
        *fallbacks += counted;
        *produced = static_cast<size_t>(to - out);
        return static_cast<size_t>(at - in);
    };
    while (p <= plast && q <= qlast) {
        const Marks m = V::Mark(p);
        constexpr uint64_t kAll = (uint64_t{1} << W) - 1;
        if (((((m.lead << 1) | carry) & kAll) ^ m.cont) == 0 &&
            (m.high & ~(m.lead | m.cont)) == 0) {
            // A window of ASCII and whole two-byte forms, the window steps W bytes whatever
            // it holds, so that the next one is not waiting on this one. A character whose
            // lead byte is the window's last is carried to the next.
            V::Copy(q, p);
            if (carry) {
                const uint32_t e = twoOf[TwoIndex(p - 1)];
                if constexpr (Strict) {
                    if (e & kRunFallback) return fail(p - 1, q);
                } else {
                    counted += e >> 31;
                }
                *q = static_cast<uint8_t>(e);
            }
            const uint64_t leads = m.lead & (kAll >> 1);
            const unsigned count = V::Count(leads);
            uint64_t l = leads | ~uint64_t{0} << W;
            const auto slot = [&](unsigned s) {
                const unsigned j = Lowest(l);
                l &= l - 1;
                const uint8_t *a = p + j;
                const uint32_t e = twoOf[TwoIndex(a)];
                // Bit 31 set for a character of the window, clear for a slot past it.
                const uint32_t real = j - W;
                if constexpr (Strict) {
                    if (e & real & kRunFallback) return false;
                } else {
                    counted += (e & real) >> 31;
                }
                uint8_t *d = q + j - s;
                *d = static_cast<uint8_t>(e);
                V::Copy(d + 1, a + 2);
                return true;
            };
            unsigned s = 0;
            for (; s < V::kSlots; ++s)
                if (!slot(s)) break;
            if (s == V::kSlots)
                for (; s < count; ++s)
                    if (!slot(s)) break;
            if (s < count) {
                uint64_t rest = leads;
                for (unsigned k = 0; k < s; ++k) rest &= rest - 1;
                const unsigned at = Lowest(rest);
                return fail(p + at, q + at - s);
            }
            // The window's lead bytes are its characters and the one carried.
            carry = static_cast<unsigned>(m.lead >> (W - 1));
            q += W - count - carry;
            p += W;
            continue;
        }
        if (carry) {
            // The character carried has no continuation byte here: the steps below see it.
            carry = 0;
            --p;
            continue;
        }
        // The window's good part ends at the first byte that is neither ASCII nor part of a
        // two-byte form: a continuation byte where none is due, a lead byte without one, or
        // any other high byte. A lead byte last in the window waits for the next one.
        const uint64_t bad =
            ((m.lead << 1) ^ m.cont) | (m.high & ~(m.lead | m.cont)) | (uint64_t{1} << W);
        unsigned len = Lowest(bad);
        if (len != 0 && (m.lead >> (len - 1) & 1)) --len;
        if (len == 0) {
            // A three-byte form, or what the byte path must see, at p: one character here.
            uint32_t cp = 0;
            const unsigned k = OneChar(p, static_cast<size_t>(in + n - p), &cp);
            if (k == 0) break;
            const uint32_t e = bytesOf[cp];
            if (!Takes<Strict>(e)) break;
            if constexpr (!Strict) counted += e >> 31;
            *q++ = static_cast<uint8_t>(e);
            p += k;
            continue;
        }
        const uint64_t leads = m.lead & ((uint64_t{1} << len) - 1);
        const unsigned count = V::Count(leads);
        uint64_t l = leads | ~uint64_t{0} << len;
        V::Copy(q, p);
        // Character s of the window (its lead byte at j) goes to q + j - s, and the rest of
        // the window after it. A target of a single-byte set gives one byte for every BMP
        // character; under strict mode a fallback stops the run before the character.
        const auto slot = [&](unsigned s) {
            const unsigned j = Lowest(l);
            l &= l - 1;
            const uint8_t *a = p + j;
            const uint32_t e = bytesOf[(a[0] & 0x1Fu) << 6 | (a[1] & 0x3Fu)];
            const uint32_t real = j < len;
            if constexpr (Strict) {
                if ((e & kRunFallback) && real) return false;
            } else {
                counted += (e >> 31) & real;
            }
            uint8_t *d = q + j - s;
            *d = static_cast<uint8_t>(e);
            V::Copy(d + 1, a + 2);
            return true;
        };
        unsigned s = 0;
        for (; s < V::kSlots; ++s)
            if (!slot(s)) break;
        if (s == V::kSlots)
            for (; s < count; ++s)
                if (!slot(s)) break;
        if (s < count) {
            // A strict failure at character s: what is before it is stored.
            uint64_t rest = leads;
            for (unsigned k = 0; k < s; ++k) rest &= rest - 1;
            const unsigned at = Lowest(rest);
            return fail(p + at, q + at - s);
        }
        q += len - count;
        p += len;
    }
    return fail(p - carry, q);
}

template <class V>
size_t SingleToUtf8(const uint32_t *utf8Of, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                    size_t *produced) {
    constexpr unsigned W = V::kWidth;
    // A window reads W bytes at p and a slot W more from up to W + kSlots + 1 on; it
    // stores up to three bytes a byte and W after the last.
    constexpr size_t kInSlack = 2 * W + V::kSlots + 8;
    constexpr size_t kOutSlack = 4 * W + 3 * V::kSlots + 8;
    const uint8_t *p = in;
    uint8_t *q = out;
    *produced = 0;
    if (n < kInSlack || room < kOutSlack) return 0;
    const uint8_t *const plast = in + n - kInSlack;
    const uint8_t *const qlast = out + room - kOutSlack;
    while (p <= plast && q <= qlast) {
        const uint64_t high = V::High(p);
        const unsigned count = V::Count(high);
        uint64_t l = high | ~uint64_t{0} << W;
        V::Copy(q, p);
        // Byte j goes to q + j + grown, grown being what the bytes before it gained; a slot
        // past the last high byte takes a space, which stays one byte.
        size_t grown = 0;
        const auto slot = [&]() {
            const unsigned j = Lowest(l);
            l &= l - 1;
            // All ones for a byte of the window, none for a slot past it.
            const uint32_t keep = static_cast<uint32_t>(static_cast<int32_t>(j - W) >> 31);
            const uint32_t e = utf8Of[(p[j] & keep) | (0x20u & ~keep)];
            if (e == 0) return false;
            uint8_t *d = q + j + grown;
            std::memcpy(d, &e, 4);
            const unsigned len = RunLength(e);
            grown += len - 1;
            V::Copy(d + len, p + j + 1);
            return true;
        };
        unsigned s = 0;
        for (; s < V::kSlots; ++s)
            if (!slot()) break;
        if (s == V::kSlots)
            for (; s < count; ++s)
                if (!slot()) break;
        if (s < count) {
            // A byte the byte path must take: what is before it is stored.
            uint64_t rest = high;
            for (unsigned k = 0; k < s; ++k) rest &= rest - 1;
            const unsigned at = Lowest(rest);
            *produced = static_cast<size_t>(q + at + grown - out);
            return static_cast<size_t>(p + at - in);
        }
        q += W + grown;
        p += W;
    }
    *produced = static_cast<size_t>(q - out);
    return static_cast<size_t>(p - in);
}

size_t BaseUtf8ToSingle(const uint32_t *bytesOf, const uint32_t *twoOf, bool strict,
                        const uint8_t *in, size_t n, uint8_t *out, size_t room, size_t *produced,
                        uint32_t *fallbacks) {
    return strict ? Utf8ToSingle<BaseWindow, true>(bytesOf, twoOf, in, n, out, room, produced,
                                                   fallbacks)
                  : Utf8ToSingle<BaseWindow, false>(bytesOf, twoOf, in, n, out, room, produced,
                                                    fallbacks);
}

#if TXF_HAVE_SBCS_AVX2
__attribute__((target("avx2,popcnt"), flatten)) size_t Avx2Utf8ToSingle(
    const uint32_t *bytesOf, const uint32_t *twoOf, bool strict, const uint8_t *in, size_t n,
    uint8_t *out, size_t room, size_t *produced, uint32_t *fallbacks) {
    return strict ? Utf8ToSingle<Avx2Window, true>(bytesOf, twoOf, in, n, out, room, produced,
                                                   fallbacks)
                  : Utf8ToSingle<Avx2Window, false>(bytesOf, twoOf, in, n, out, room, produced,
                                                    fallbacks);
}

__attribute__((target("avx2,popcnt"), flatten)) size_t Avx2SingleToUtf8(const uint32_t *utf8Of,
                                                                        const uint8_t *in, size_t n,
                                                                        uint8_t *out, size_t room,
                                                                        size_t *produced) {
    return SingleToUtf8<Avx2Window>(utf8Of, in, n, out, room, produced);
}
#endif

}  // namespace

size_t Utf8ToSingleRun(const uint32_t *bytesOf, const uint32_t *twoOf, bool strict,
                       const uint8_t *in, size_t n, uint8_t *out, size_t room, size_t *produced,
                       uint32_t *fallbacks) {
#if TXF_HAVE_SBCS_AVX2
    if (Avx2Enabled())
        return Avx2Utf8ToSingle(bytesOf, twoOf, strict, in, n, out, room, produced, fallbacks);
#endif
    return BaseUtf8ToSingle(bytesOf, twoOf, strict, in, n, out, room, produced, fallbacks);
}

size_t SingleToUtf8Run(const uint32_t *utf8Of, const uint8_t *in, size_t n, uint8_t *out,
                       size_t room, size_t *produced) {
#if TXF_HAVE_SBCS_AVX2
    if (Avx2Enabled()) return Avx2SingleToUtf8(utf8Of, in, n, out, room, produced);
#endif
    return SingleToUtf8<BaseWindow>(utf8Of, in, n, out, room, produced);
}

}  // namespace txf
