// The AVX2 loops between UTF-8 and a double-byte code. Each step looks at the next 32
// bytes: ASCII is copied whole up to its first high byte; otherwise as many whole
// characters of the common kind (a three-byte UTF-8 form giving a pair; a pair giving a
// three-byte UTF-8 form) as lead the window are gathered from the tables at once, and the
// first character of any other kind takes one scalar step written as the scalar loop
// takes it. A character neither may take ends the loop where the scalar loop would stop.
#include "charsets/unicode_dbcs_runs.h"

#include <cstring>

#include "charsets/unicode_run_tables.h"
#include "frame/host_config.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_UNI_AVX2 1
#endif

namespace txf {

bool UnicodeDbcsVectorEnabled() {
#if TXF_UNI_AVX2
    return Avx2Enabled();
#else
    return false;
#endif
}

#if TXF_UNI_AVX2

namespace {

#define TXF_AVX2 __attribute__((target("avx2")))

constexpr int8_t Z = -1;  // a shuffle index that gives 0

// The table entries of eight indexes (at), by eight loads straight into their lanes (two
// chains of four, lane 0 lowest): on the processors measured they take less time than
// one gather instruction.
template <typename Index>
TXF_AVX2 inline __m256i Lookup8(const uint32_t *table, const Index *at) {
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(table[at[0]]));
    __m128i b = _mm_cvtsi32_si128(static_cast<int>(table[at[4]]));
    a = _mm_insert_epi32(a, static_cast<int>(table[at[1]]), 1);
    b = _mm_insert_epi32(b, static_cast<int>(table[at[5]]), 1);
    a = _mm_insert_epi32(a, static_cast<int>(table[at[2]]), 2);
    b = _mm_insert_epi32(b, static_cast<int>(table[at[6]]), 2);
    a = _mm_insert_epi32(a, static_cast<int>(table[at[3]]), 3);
    b = _mm_insert_epi32(b, static_cast<int>(table[at[7]]), 3);
    return _mm256_set_m128i(b, a);
}

// The same of a table of 16-bit entries.
template <typename Index>
TXF_AVX2 inline __m128i Lookup8Short(const uint16_t *table, const Index *at) {
    __m128i a = _mm_cvtsi32_si128(table[at[0]]);
    __m128i b = _mm_cvtsi32_si128(table[at[4]]);
    a = _mm_insert_epi16(a, table[at[1]], 1);
    b = _mm_insert_epi16(b, table[at[5]], 1);
    a = _mm_insert_epi16(a, table[at[2]], 2);
    b = _mm_insert_epi16(b, table[at[6]], 2);
    a = _mm_insert_epi16(a, table[at[3]], 3);
    b = _mm_insert_epi16(b, table[at[7]], 3);
    return _mm_unpacklo_epi64(a, b);
}

// Copies the ASCII at p up to its first high byte (at most 32; 32 bytes are stored at q)
// and moves both past it; gives its length.
TXF_AVX2 inline unsigned AsciiPrefix(const uint8_t *&p, uint8_t *&q) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(q), a);
    const unsigned high = static_cast<unsigned>(_mm256_movemask_epi8(a));
    const unsigned k = high ? static_cast<unsigned>(__builtin_ctz(high)) : 32u;
    p += k;
    q += k;
    return k;
}

// The whole three-byte forms in a window whose first `i` bytes match them, at most the
// eight a step takes.
constexpr uint8_t kFormsIn[33] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5,
                                  5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// One character of UTF-8 at p (four bytes readable) into its table entry, as the scalar
// loop takes it: false where that loop stops.
template <bool Strict>
inline bool Utf8Step(const uint32_t *cpOf, const uint32_t *threeOf, const uint8_t *&p, uint8_t *&q,
                     uint32_t &fallbacks) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    uint32_t e;
    unsigned len;
    if ((w & 0xC0C0F0u) == 0x8080E0u) {
        e = threeOf[RunThreeIndex(w)];
        len = 3;
    } else if ((w & 0xC0E0u) == 0x80C0u) {
        const uint32_t c = (w & 0x1Fu) << 6 | (w >> 8 & 0x3Fu);
        if (c < 0x80) return false;
        e = cpOf[c];
        len = 2;
    } else {
        return false;
    }
    if (!(e & kRunLengthMask)) return false;
    if constexpr (Strict) {
        if (e & kRunFallback) return false;
    } else {
        fallbacks += e >> 31;
    }
    std::memcpy(q, &e, 4);
    q += RunLength(e);
    p += len;
    return true;
}

template <bool Strict>
TXF_AVX2 size_t Utf8ToPairsLoop(const uint16_t *pairOf, const uint32_t *cpOf,
                                const uint32_t *threeOf, bool ascii, const uint8_t *in, size_t n,
                                uint8_t *out, size_t room, size_t *produced,
                                uint32_t *fallbacksOut) {
    *produced = 0;
    if (n < 32 || room < 32) return 0;
    const uint8_t *p = in;
    const uint8_t *const plast = in + n - 32;
    uint8_t *q = out;
    uint8_t *const qlast = out + room - 32;
    uint32_t fallbacks = 0;
    // Ten three-byte forms in a row: a lead E0h..EFh (its top four bits), then two
    // continuation bytes (their top two bits); the last two bytes always match.
    const __m256i formMask = _mm256_setr_epi8(
        -0x10, -0x40, -0x40, -0x10, -0x40, -0x40, -0x10, -0x40, -0x40, -0x10, -0x40, -0x40, -0x10,
        -0x40, -0x40, -0x10, -0x40, -0x40, -0x10, -0x40, -0x40, -0x10, -0x40, -0x40, -0x10, -0x40,
        -0x40, -0x10, -0x40, -0x40, 0, 0);
    const __m256i formWant = _mm256_setr_epi8(
        -0x20, -0x80, -0x80, -0x20, -0x80, -0x80, -0x20, -0x80, -0x80, -0x20, -0x80, -0x80, -0x20,
        -0x80, -0x80, -0x20, -0x80, -0x80, -0x20, -0x80, -0x80, -0x20, -0x80, -0x80, -0x20, -0x80,
        -0x80, -0x20, -0x80, -0x80, 0, 0);
    // Four forms of a 16-byte half into four 32-bit lanes, lead byte lowest.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z, 0, 1,
                                            2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z);
    const __m256i lowFour = _mm256_set1_epi32(0x0F);
    const __m256i midSix = _mm256_set1_epi32(0x3F00);
    const __m256i lowSix = _mm256_set1_epi32(0x3F0000);
    const __m256i surrogates = _mm256_set1_epi32(0xD800);
    const __m256i lastTwoByte = _mm256_set1_epi32(0x7FF);
    while (p <= plast && q <= qlast) {
        // Each step takes the ASCII up to the first high byte, then the three-byte forms
        // after it: text that changes between the two often costs no mispredicted branch.
        const unsigned skipped = ascii ? AsciiPrefix(p, q) : 0;
        if (skipped == 32 || p > plast || q > qlast) continue;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        // How many whole three-byte forms lead the window (at most eight are taken).
        const unsigned good = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, formMask), formWant)));
        const unsigned forms =
            kFormsIn[__builtin_ctzll(uint64_t{~good} | uint64_t{1} << 32)];  // no branch
        if (forms != 0) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 12));
            const __m256i w = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
            // The characters, looked up by themselves: the table by character keeps the
            // kanji of a text closer together than the permuted one the scalar loop uses.
            const __m256i cp =
                _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(w, lowFour), 12),
                                                _mm256_srli_epi32(_mm256_and_si256(w, midSix), 2)),
                                _mm256_srli_epi32(_mm256_and_si256(w, lowSix), 16));
            // Overlong forms and surrogates are no characters: their lanes look up U+0000,
            // which is no pair.
            // (a surrogate is D800h..DFFFh: 7FFh or less once D800h is taken off by xor)
            const __m256i formed =
                _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_xor_si256(cp, surrogates), lastTwoByte),
                                 _mm256_cmpgt_epi32(cp, lastTwoByte));
            alignas(32) uint32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i *>(at), _mm256_and_si256(cp, formed));
            const __m128i pairs = Lookup8Short(pairOf, at);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(q), pairs);
            // A lane holds a plain pair when its first byte has the high bit: packed to
            // bytes with that bit as the sign, one bit a lane.
            const unsigned plain = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_slli_epi16(pairs, 8), _mm_setzero_si128())));
            // Every form found gives a plain pair, nearly always: the next step's place
            // then depends on the forms alone, not on the lookups (only the branch does).
            const unsigned want = (1u << forms) - 1;
            if ((plain & want) == want) [[likely]] {
                p += 3 * forms;
                q += 2 * forms;
                continue;
            }
            // The plain pairs before the first other character; that one (a fallback, a
            // single byte, a character the loop must leave) takes the scalar step.
            const unsigned take = static_cast<unsigned>(__builtin_ctz(~plain));
            if (take != 0) {
                p += 3 * take;
                q += 2 * take;
                continue;
            }
        }
        if (skipped != 0) continue;
        if (!Utf8Step<Strict>(cpOf, threeOf, p, q, fallbacks)) break;
    }
    *fallbacksOut += fallbacks;
    *produced = static_cast<size_t>(q - out);
    return static_cast<size_t>(p - in);
}

TXF_AVX2 size_t PairsToUtf8Loop(const uint32_t *utf8Of, bool ascii, const uint8_t *in, size_t n,
                                uint8_t *out, size_t room, size_t *produced) {
    *produced = 0;
    if (n < 32 || room < 64) return 0;
    const uint32_t *singles = utf8Of + 0x10000;
    const uint8_t *p = in;
    const uint8_t *const plast = in + n - 32;
    uint8_t *q = out;
    uint8_t *const qlast = out + room - 64;  // sixteen pairs store 52 bytes
    // Sixteen pairs into 16-bit lanes, lead << 8 | trail.
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1,
                                          0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    // The three UTF-8 bytes of each lane's entry, packed: twelve bytes a 128-bit half.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, 0, 1,
                                          2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
    const __m256i lengthBits = _mm256_set1_epi32(static_cast<int>(kRunLengthMask));
    while (p <= plast && q <= qlast) {
        // Each step takes the ASCII up to the first high byte, then the pairs after it.
        const unsigned skipped = ascii ? AsciiPrefix(p, q) : 0;
        if (skipped == 32 || p > plast || q > qlast) continue;
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(x));
        // Sixteen pairs at once: a lane whose pair has a three-byte entry is a pair the
        // scalar loop would take (it tries the pair first, and a byte that leads no pair
        // has none), so the lanes up to the first other one follow each other. Every lead
        // byte has its high bit set, so the lanes that lead with one bound them; nearly
        // always all of those are taken, and the next step's place depends on that bound
        // alone, not on the lookups (only the branch does). Sixteen a step, not eight:
        // most runs of kana and kanji then take one step.
        const unsigned leads = static_cast<unsigned>(__builtin_ctzll(uint64_t{~high & 0x55555555u} |
                                                                     uint64_t{1} << 32)) >>
                               1;
        alignas(32) uint16_t at[16];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at), _mm256_shuffle_epi8(x, swap));
        const __m256i e0 = Lookup8(utf8Of, at);
        const __m256i e1 = Lookup8(utf8Of, at + 8);
        const unsigned three =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
                _mm256_cmpeq_epi32(_mm256_and_si256(e0, lengthBits), lengthBits)))) |
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
                _mm256_cmpeq_epi32(_mm256_and_si256(e1, lengthBits), lengthBits))))
                << 8;
        const __m256i bytes0 = _mm256_shuffle_epi8(e0, pack);
        const __m256i bytes1 = _mm256_shuffle_epi8(e1, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q), _mm256_castsi256_si128(bytes0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 12), _mm256_extracti128_si256(bytes0, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 24), _mm256_castsi256_si128(bytes1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 36), _mm256_extracti128_si256(bytes1, 1));
        const unsigned want = (1u << leads) - 1;
        if (leads != 0 && (three & want) == want) [[likely]] {
            p += 2 * leads;
            q += 3 * leads;
            continue;
        }
        const unsigned take = static_cast<unsigned>(__builtin_ctz(~three | 0x10000u));
        if (take != 0) {
            p += 2 * take;
            q += 3 * take;
            continue;
        }
        if (skipped != 0) continue;
        // One character as the scalar loop takes it: the pair first, then the single byte.
        uint32_t entry = utf8Of[p[0] << 8 | p[1]];
        unsigned len = 2;
        if (entry == 0) {
            entry = singles[p[0]];
            len = 1;
            if (entry == 0) break;
        }
        std::memcpy(q, &entry, 4);
        q += RunLength(entry);
        p += len;
    }
    *produced = static_cast<size_t>(q - out);
    return static_cast<size_t>(p - in);
}

#undef TXF_AVX2

}  // namespace

size_t Utf8ToPairsVector(const uint16_t *pairOf, const uint32_t *cpOf, const uint32_t *threeOf,
                         bool ascii, bool strict, const uint8_t *in, size_t n, uint8_t *out,
                         size_t room, size_t *produced, uint32_t *fallbacks) {
    return strict ? Utf8ToPairsLoop<true>(pairOf, cpOf, threeOf, ascii, in, n, out, room, produced,
                                          fallbacks)
                  : Utf8ToPairsLoop<false>(pairOf, cpOf, threeOf, ascii, in, n, out, room, produced,
                                           fallbacks);
}

size_t PairsToUtf8Vector(const uint32_t *utf8Of, bool ascii, const uint8_t *in, size_t n,
                         uint8_t *out, size_t room, size_t *produced) {
    return PairsToUtf8Loop(utf8Of, ascii, in, n, out, room, produced);
}

#else

size_t Utf8ToPairsVector(const uint16_t *, const uint32_t *, const uint32_t *, bool, bool,
                         const uint8_t *, size_t, uint8_t *, size_t, size_t *produced, uint32_t *) {
    *produced = 0;
    return 0;
}

size_t PairsToUtf8Vector(const uint32_t *, bool, const uint8_t *, size_t, uint8_t *, size_t,
                         size_t *produced) {
    *produced = 0;
    return 0;
}

#endif

}  // namespace txf
