// The block form of the Unicode layer's conversion: whole runs of input in one loop,
// ASCII eight bytes at a time, whole characters by table, with no state between them.
// Anything else (a sequence cut by the end of the run, malformed input, a strict
// failure, the first character with its byte-order mark) is left to the byte path, so
// the bytes are those the byte path gives.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charsets/unicode_layer.h"
#include "charsets/unicode_table.h"
#include "txfile_ext.h"

namespace txf {

namespace {

constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline bool ExactBit(const uint8_t *bits, uint32_t cp) { return (bits[cp >> 3] >> (cp & 7)) & 1; }

inline int PutUtf8(uint32_t cp, uint8_t *o) {
    if (cp < 0x80) {
        o[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        o[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        o[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
    o[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

// ASCII from in into out while it lasts (at most limit bytes); gives its length.
inline size_t AsciiCopy(const uint8_t *in, uint8_t *out, size_t limit) {
    size_t k = 0;
#if defined(__SSE2__)
    // Sixteen at a time: the whole vector is stored, and the run ends at its first byte
    // with the high bit (what was stored past it is written again after).
    while (k + 16 <= limit) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), v);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (mask != 0) return k + static_cast<size_t>(__builtin_ctz(mask));
        k += 16;
    }
#endif
    while (k + 8 <= limit) {
        uint64_t w;
        std::memcpy(&w, in + k, 8);
        if (w & kHigh) break;
        std::memcpy(out + k, &w, 8);
        k += 8;
    }
    while (k < limit && in[k] < 0x80) {
        out[k] = in[k];
        ++k;
    }
    return k;
}

// One whole, well-formed UTF-8 character at p (n > 0 bytes there, p[0] >= 80h) into *cp;
// its length, or 0 when the byte path must decide.
inline int Utf8Char(const uint8_t *p, size_t n, uint32_t *cp) {
    const uint8_t b = p[0];
    if ((b & 0xF0) == 0xE0) {
        if (n < 3 || ((p[1] & 0xC0) ^ 0x80) | ((p[2] & 0xC0) ^ 0x80)) return 0;
        uint32_t c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        *cp = c;
        return 3;
    }
    if ((b & 0xE0) == 0xC0) {
        if (n < 2 || (p[1] & 0xC0) != 0x80 || b < 0xC2) return 0;
        *cp = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if ((b & 0xF8) == 0xF0) {
        if (n < 4 || ((p[1] & 0xC0) ^ 0x80) | ((p[2] & 0xC0) ^ 0x80) | ((p[3] & 0xC0) ^ 0x80))
            return 0;
        uint32_t c =
            (b & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        if (c < 0x10000 || c > 0x10FFFF) return 0;
        *cp = c;
        return 4;
    }
    return 0;
}

struct RunState {
    const UnicodeLayer *L;
    bool ascii, strict;
    uint32_t fallbacks;
};

// The loop for one pair of kinds, so that nothing is decided per character but the
// character itself.
template <UniKind From, UniKind To>
size_t RunPair(RunState &r, const uint8_t *in, size_t n, uint8_t *out, size_t room,
               size_t *produced) {
    const UnicodeLayer *L = r.L;
    const uint16_t *single = L->dec.single;
    const uint16_t *pairs = L->dec.pairs;
    const bool pcControls = L->dec.pcControls;
    const uint8_t *exact = L->enc.exact;
    size_t i = 0, o = 0;
    while (i < n && o + 4 <= room) {
        const uint8_t b = in[i];
        if (b < 0x80 && r.ascii) {
            size_t k = AsciiCopy(in + i, out + o, n - i < room - o ? n - i : room - o);
            i += k;
            o += k;
            continue;
        }
        if constexpr (From == UniKind::Utf8 && To == UniKind::DoubleByte && kLittleEndian) {
            // A run of three-byte characters into a double-byte code page (CJK text): one
            // load, mask and lookup each, while they last.
            const size_t from = i;
            while (b >= 0xE0 && i + 4 <= n && o + 4 <= room) {
                uint32_t w;
                std::memcpy(&w, in + i, 4);
                if ((w & 0xC0C0F0u) != 0x8080E0u) break;
                const uint32_t c = (w & 0x0Fu) << 12 | (w >> 2 & 0xFC0u) | (w >> 16 & 0x3Fu);
                if (c < 0x800 || c - 0xD800u < 0x800u) break;
                if (!ExactBit(exact, c)) {
                    if (r.strict) break;
                    ++r.fallbacks;
                }
                const uint16_t code = L->enc.codeOf[c];
                const size_t two = code >= 0x100;
                out[o] = static_cast<uint8_t>(two ? code >> 8 : code);
                out[o + 1] = static_cast<uint8_t>(code);
                o += 1 + two;
                i += 3;
                if ((w >> 24) < 0xE0) break;  // the next character is of another form
            }
            if (i != from) continue;  // the loop above looks at the next byte afresh
        }
        uint32_t cp;
        int len = 1;
        if constexpr (From == UniKind::Utf8) {
            uint32_t w;
            if (b < 0x80) {
                cp = b;
            } else if (kLittleEndian && n - i >= 4 &&
                       (std::memcpy(&w, in + i, 4), (w & 0xC0C0F0u) == 0x8080E0u)) {
                // The common three-byte form, its bytes checked at once (little-endian
                // load: the lead byte is the lowest).
                cp = (w & 0x0Fu) << 12 | (w >> 2 & 0xFC0u) | (w >> 16 & 0x3Fu);
                if (cp < 0x800 || cp - 0xD800u < 0x800u) break;
                len = 3;
            } else {
                len = Utf8Char(in + i, n - i, &cp);
                if (len == 0) break;
            }
        } else if constexpr (From == UniKind::SingleByte) {
            if (pcControls && (b < 0x20 || b == 0x7F)) {
                cp = b;
            } else {
                cp = single[b];
                if (cp == kNoUnicode) break;
            }
        } else {
            cp = single[b];
            if (cp == 0xFFFF) {
                if (n - i < 2) break;
                cp = pairs[b << 8 | in[i + 1]];
                if (cp == 0xFFFF) break;
                len = 2;
            }
        }
        if constexpr (To == UniKind::Utf8) {
            if (kLittleEndian && cp >= 0x800 && cp < 0x10000) {
                // Three bytes in one store of four (room for four is left).
                uint32_t w = (0xE0u | cp >> 12) | (0x80u | (cp >> 6 & 0x3Fu)) << 8 |
                             (0x80u | (cp & 0x3Fu)) << 16;
                std::memcpy(out + o, &w, 4);
                o += 3;
            } else {
                o += static_cast<size_t>(PutUtf8(cp, out + o));
            }
        } else if constexpr (To == UniKind::Utf16Le) {
            if (cp >= 0x10000) {
                uint32_t v = cp - 0x10000;
                uint16_t hi = static_cast<uint16_t>(0xD800 | v >> 10);
                uint16_t lo = static_cast<uint16_t>(0xDC00 | (v & 0x3FF));
                out[o] = static_cast<uint8_t>(hi);
                out[o + 1] = static_cast<uint8_t>(hi >> 8);
                out[o + 2] = static_cast<uint8_t>(lo);
                out[o + 3] = static_cast<uint8_t>(lo >> 8);
                o += 4;
            } else {
                out[o] = static_cast<uint8_t>(cp);
                out[o + 1] = static_cast<uint8_t>(cp >> 8);
                o += 2;
            }
        } else {
            if (cp >= 0x10000) break;
            if (!ExactBit(exact, cp)) {
                if (r.strict) break;
                ++r.fallbacks;
            }
            if constexpr (To == UniKind::SingleByte) {
                out[o++] = L->enc.singleOf[cp];
            } else {
                const uint16_t code = L->enc.codeOf[cp];
                const size_t two = code >= 0x100;
                out[o] = static_cast<uint8_t>(two ? code >> 8 : code);
                out[o + 1] = static_cast<uint8_t>(code);
                o += 1 + two;
            }
        }
        i += static_cast<size_t>(len);
    }
    *produced = o;
    return i;
}

template <UniKind From>
size_t RunFrom(RunState &r, const uint8_t *in, size_t n, uint8_t *out, size_t room,
               size_t *produced) {
    switch (r.L->enc.kind) {
        case UniKind::Utf8:
            return RunPair<From, UniKind::Utf8>(r, in, n, out, room, produced);
        case UniKind::Utf16Le:
            return RunPair<From, UniKind::Utf16Le>(r, in, n, out, room, produced);
        case UniKind::SingleByte:
            return RunPair<From, UniKind::SingleByte>(r, in, n, out, room, produced);
        case UniKind::DoubleByte:
            return RunPair<From, UniKind::DoubleByte>(r, in, n, out, room, produced);
    }
    return 0;
}

}  // namespace

size_t UnicodeFastRun(UnicodeLayer *L, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                      size_t *produced) {
    *produced = 0;
    if (!UniDecoderIdle(&L->dec) || L->dec.atStart || L->bomPending) return 0;
    RunState r{L, L->asciiIn && L->enc.asciiSame, (L->options & TXFILE_XLAT_STRICT) != 0, 0};
    size_t taken = 0;
    switch (L->dec.kind) {
        case UniKind::Utf8:
            taken = RunFrom<UniKind::Utf8>(r, in, n, out, room, produced);
            break;
        case UniKind::SingleByte:
            taken = RunFrom<UniKind::SingleByte>(r, in, n, out, room, produced);
            break;
        case UniKind::DoubleByte:
            taken = RunFrom<UniKind::DoubleByte>(r, in, n, out, room, produced);
            break;
        case UniKind::Utf16Le:
            return 0;
    }
    L->fallbacks += r.fallbacks;
    L->taken += static_cast<uint32_t>(taken);
    return taken;
}

}  // namespace txf
