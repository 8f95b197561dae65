// The table lookup over a block that the single-table translation paths use. With AVX2
// the 256-entry table is sixteen 16-byte rows: each row is looked up with one shuffle by
// the low four bits and kept where the high four bits name that row. Only the rows that
// change some byte are looked up (most code pages leave 00h..7Fh as they are), and 32
// bytes that all lie in unchanged rows need nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/host_config.h"
#include "streams/byte_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TXF_HAVE_AVX2_PATH 1
#endif

namespace txf {

#if TXF_HAVE_AVX2_PATH

namespace {

// The sixteen rows of a table, each in both lanes, and the rows that change a byte.
struct Rows {
    __m256i row[16];
    uint8_t changing[16];
    int changingCount;
    __m256i changes;  // FFh at each changing row's number, for a shuffle by high nibble
};

__attribute__((target("avx2"))) void LoadRows(const uint8_t *table, Rows *rows) {
    rows->changingCount = 0;
    alignas(16) uint8_t changes[16] = {};
    __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int r = 0; r < 16; ++r) {
        __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * r));
        rows->row[r] = _mm256_broadcastsi128_si256(row);
        __m128i same =
            _mm_cmpeq_epi8(row, _mm_add_epi8(iota, _mm_set1_epi8(static_cast<char>(16 * r))));
        if (_mm_movemask_epi8(same) != 0xFFFF) {
            rows->changing[rows->changingCount++] = static_cast<uint8_t>(r);
            changes[r] = 0xFF;
        }
    }
    rows->changes =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(changes)));
}

__attribute__((target("avx2"))) size_t MapBytesAvx2(const uint8_t *table, const uint8_t *in,
                                                    uint8_t *out, size_t n) {
    Rows rows;
    LoadRows(table, &rows);
    if (rows.changingCount == 0) {
        if (out != in) std::memcpy(out, in, n);
        return n;
    }
    __m256i nibble = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
        // A vector whose bytes all lie in rows that change nothing stays as it is.
        if (_mm256_movemask_epi8(_mm256_shuffle_epi8(rows.changes, hi)) == 0) {
            if (out != in) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), x);
            continue;
        }
        __m256i lo = _mm256_and_si256(x, nibble);
        __m256i r = x;
        for (int c = 0; c < rows.changingCount; ++c) {
            int k = rows.changing[c];
            __m256i in_row = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(k)));
            r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(rows.row[k], lo), in_row);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), r);
    }
    return i;
}

}  // namespace

void MapBytes(const uint8_t *table, const uint8_t *in, uint8_t *out, size_t n) {
    size_t done = 0;
    // Below a few vectors the setup costs more than it saves.
    if (n >= 128 && Avx2Enabled()) done = MapBytesAvx2(table, in, out, n);
    MapBytesScalar(table, in + done, out + done, n - done);
}

#else

void MapBytes(const uint8_t *table, const uint8_t *in, uint8_t *out, size_t n) {
    MapBytesScalar(table, in, out, n);
}

#endif

}  // namespace txf
