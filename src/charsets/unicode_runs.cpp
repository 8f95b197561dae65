// The block form of the Unicode layer's conversion: whole runs of input in one loop,
// ASCII eight bytes at a time, whole characters by table, with no state between them.
// Anything else (a sequence cut by the end of the run, malformed input, a strict
// failure, the first character with its byte-order mark) is left to the byte path, so
// the bytes are those the byte path gives.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charsets/unicode_dbcs_runs.h"
#include "charsets/unicode_layer.h"
#include "charsets/unicode_sbcs_runs.h"
#include "charsets/unicode_table.h"
#include "txfile_ext.h"

namespace txf {

namespace {

constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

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
    bool ascii;
    const uint32_t *bytesOf;  // the entries of a single- or double-byte target, by character
    const uint32_t *threeOf;  // the same by RunThreeIndex of a three-byte form
    const uint16_t *pairOf;   // the plain pairs of bytesOf (a double-byte target)
    uint32_t fallbacks;
    bool vector;  // the AVX2 loops of unicode_dbcs_runs.cpp may run
};

// Up to sixteen ASCII bytes from p to q (sixteen are stored); gives how many.
inline size_t AsciiStep(const uint8_t *p, uint8_t *q) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(q), v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    return mask == 0 ? 16 : static_cast<size_t>(__builtin_ctz(mask));
#else
    std::memcpy(q, p, 16);
    size_t k = 0;
    while (k < 16 && p[k] < 0x80) ++k;
    return k;
#endif
}

// Stores a table entry's bytes (four are written; room for four is left).
inline size_t Put(uint8_t *o, uint32_t e) {
    std::memcpy(o, &e, 4);
    return RunLength(e);
}

// UTF-8 into a single- or double-byte target while 16 bytes of input and of room are
// left: one lookup a character, three-byte characters by the permuted table (which
// refuses overlong forms and surrogates itself), ASCII sixteen bytes at a time. Stops at
// anything else; gives the input bytes taken and the output bytes in *produced.
template <bool Strict>
size_t Utf8ToTable(RunState &r, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                   size_t *produced) {
    const uint32_t *cpOf = r.bytesOf, *threeOf = r.threeOf;
    const uint8_t *p = in, *const pend = in + n;
    uint8_t *q = out, *const qend = out + room;
    uint32_t fallbacks = 0;
    const auto take = [&](uint32_t e) {
        if (!(e & kRunLengthMask)) return false;
        if constexpr (Strict) {
            if (e & kRunFallback) return false;
        } else {
            fallbacks += e >> 31;
        }
        q += Put(q, e);
        return true;
    };
    if (n < 16 || room < 16) {
        *produced = 0;
        return 0;
    }
    const uint8_t *const plast = pend - 16;
    const uint8_t *const qlast = qend - 16;
    const bool ascii = r.ascii;
    while (p <= plast && q <= qlast) {
        uint32_t w;
        std::memcpy(&w, p, 4);  // little-endian: the lead byte is the lowest
        if (!(w & 0x80u) && ascii) {
            const size_t k = AsciiStep(p, q);
            p += k;
            q += k;
            continue;
        }
        if ((w & 0xC0C0F0u) == 0x8080E0u) {
            // A run of three-byte characters (CJK text) in a loop of its own.
            bool stop = false;
            do {
                if (!take(threeOf[RunThreeIndex(w)])) {
                    stop = true;
                    break;
                }
                p += 3;
                if (p > plast || q > qlast) break;
                std::memcpy(&w, p, 4);
            } while ((w & 0xC0C0F0u) == 0x8080E0u);
            if (stop) break;
            continue;
        }
        if ((w & 0xC0E0u) == 0x80C0u) {
            const uint32_t c = (w & 0x1Fu) << 6 | (w >> 8 & 0x3Fu);
            if (c < 0x80 || !take(cpOf[c])) break;
            p += 2;
            continue;
        }
        break;
    }
    r.fallbacks += fallbacks;
    *produced = static_cast<size_t>(q - out);
    return static_cast<size_t>(p - in);
}

// The loop for one pair of kinds, so that nothing is decided per character but the
// character itself. A character the loop cannot give as the byte path would ends it.
template <UniKind From, UniKind To, bool Strict>
size_t RunPair(RunState &r, const uint8_t *in, size_t n, uint8_t *out, size_t room,
               size_t *produced) {
    const UnicodeLayer *L = r.L;
    const uint16_t *single = L->dec.single;
    const uint16_t *pairs = L->dec.pairs;
    const bool pcControls = L->dec.pcControls;
    [[maybe_unused]] const uint32_t *bytesOf = r.bytesOf;
    [[maybe_unused]] const uint32_t *utf8Of = L->run.utf8Of;
    constexpr bool kTableTarget = To == UniKind::SingleByte || To == UniKind::DoubleByte;
    // Takes a target entry: false when the byte path must have the character.
    [[maybe_unused]] auto take = [&](uint32_t e, size_t &o) {
        if (!(e & kRunLengthMask)) return false;
        if constexpr (Strict) {
            if (e & kRunFallback) return false;
        } else {
            r.fallbacks += e >> 31;
        }
        o += Put(out + o, e);
        return true;
    };
    size_t i = 0, o = 0;
    while (i < n && o + 4 <= room) {
        if constexpr ((From == UniKind::Utf8 && To == UniKind::SingleByte) ||
                      (From == UniKind::SingleByte && To == UniKind::Utf8)) {
            // The window loops of a single-byte set, where ASCII stays itself.
            if (r.ascii && (From == UniKind::SingleByte || L->run.twoOf)) {
                size_t made = 0;
                i += From == UniKind::Utf8
                         ? Utf8ToSingleRun(bytesOf, L->run.twoOf, Strict, in + i, n - i, out + o,
                                           room - o, &made, &r.fallbacks)
                         : SingleToUtf8Run(utf8Of, in + i, n - i, out + o, room - o, &made);
                o += made;
                if (i >= n || o + 4 > room) break;
            }
        }
        if constexpr (From == UniKind::Utf8 && kTableTarget) {
            size_t made = 0;
            if constexpr (To == UniKind::DoubleByte) {
                if (r.vector && r.pairOf) {
                    i += Utf8ToPairsVector(r.pairOf, bytesOf, r.threeOf, r.ascii, Strict, in + i,
                                           n - i, out + o, room - o, &made, &r.fallbacks);
                    o += made;
                }
            }
            i += Utf8ToTable<Strict>(r, in + i, n - i, out + o, room - o, &made);
            o += made;
            if (i >= n || o + 4 > room) break;
        }
        const uint8_t b = in[i];
        if (b < 0x80 && r.ascii && !(From == UniKind::DoubleByte && To == UniKind::Utf8)) {
            size_t k = AsciiCopy(in + i, out + o, n - i < room - o ? n - i : room - o);
            i += k;
            o += k;
            continue;
        }
        if constexpr (From == UniKind::DoubleByte && To == UniKind::Utf8) {
            // One lookup a single byte (ASCII too), two a pair; the UTF-8 bytes come from
            // the table.
            // ASCII goes sixteen bytes a step where they fit; the pair table holds 0 for
            // every byte that does not lead a pair.
            const uint32_t *singles = utf8Of + 0x10000;
            if (r.vector) {
                size_t made = 0;
                const size_t k =
                    PairsToUtf8Vector(utf8Of, r.ascii, in + i, n - i, out + o, room - o, &made);
                if (k != 0) {
                    i += k;
                    o += made;
                    continue;
                }
            }
            const uint8_t *p = in + i, *const pend = in + n - 1;
            uint8_t *q = out + o, *const qend = out + room - 4;
            const uint8_t *const plast = n >= 16 ? in + n - 16 : in;
            uint8_t *const qlast = room >= 16 ? out + room - 16 : out;
            const bool ascii = r.ascii;
            while (p < pend && q <= qend) {
                const uint8_t c = *p;
                if (c < 0x80 && ascii && p <= plast && q <= qlast && n >= 16 && room >= 16) {
                    const size_t k = AsciiStep(p, q);
                    p += k;
                    q += k;
                    continue;
                }
                uint32_t e = utf8Of[c << 8 | p[1]];
                if (e != 0) {
                    q += Put(q, e);
                    p += 2;
                    continue;
                }
                e = singles[c];
                if (e == 0) break;
                q += Put(q, e);
                ++p;
            }
            const size_t from = i;
            i = static_cast<size_t>(p - in);
            o = static_cast<size_t>(q - out);
            if (i != from) continue;
            // The last byte, or a pair the byte path must decide.
            const uint32_t e = singles[b];
            if (e == 0) break;
            o += Put(out + o, e);
            ++i;
            continue;
        }
        if constexpr (From == UniKind::SingleByte && To == UniKind::Utf8) {
            const uint32_t e = utf8Of[b];
            if (e == 0) break;
            o += Put(out + o, e);
            ++i;
            continue;
        }
        uint32_t cp;
        int len = 1;
        if constexpr (From == UniKind::Utf8) {
            if (b < 0x80) {
                cp = b;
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
            if (cp >= 0x10000 || !take(bytesOf[cp], o)) break;
        }
        i += static_cast<size_t>(len);
    }
    *produced = o;
    return i;
}

template <UniKind From, bool Strict>
size_t RunFrom(RunState &r, UniKind to, const uint8_t *in, size_t n, uint8_t *out, size_t room,
               size_t *produced) {
    switch (to) {
        case UniKind::Utf8:
            return RunPair<From, UniKind::Utf8, Strict>(r, in, n, out, room, produced);
        case UniKind::Utf16Le:
            return RunPair<From, UniKind::Utf16Le, Strict>(r, in, n, out, room, produced);
        case UniKind::SingleByte:
            return RunPair<From, UniKind::SingleByte, Strict>(r, in, n, out, room, produced);
        case UniKind::DoubleByte:
            return RunPair<From, UniKind::DoubleByte, Strict>(r, in, n, out, room, produced);
    }
    return 0;
}

template <bool Strict>
size_t RunKinds(RunState &r, UniKind from, UniKind to, const uint8_t *in, size_t n, uint8_t *out,
                size_t room, size_t *produced) {
    switch (from) {
        case UniKind::Utf8:
            return RunFrom<UniKind::Utf8, Strict>(r, to, in, n, out, room, produced);
        case UniKind::SingleByte:
            return RunFrom<UniKind::SingleByte, Strict>(r, to, in, n, out, room, produced);
        case UniKind::DoubleByte:
            return RunFrom<UniKind::DoubleByte, Strict>(r, to, in, n, out, room, produced);
        case UniKind::Utf16Le:
            break;
    }
    *produced = 0;
    return 0;
}

// The run over the given target table (to: the kind whose loop it takes).
size_t Run(UnicodeLayer *L, const uint32_t *bytesOf, const uint32_t *threeOf, UniKind to,
           const uint8_t *in, size_t n, uint8_t *out, size_t room, size_t *produced) {
    *produced = 0;
    if (!UniDecoderIdle(&L->dec) || L->dec.atStart || L->bomPending) return 0;
    if ((to == UniKind::SingleByte || to == UniKind::DoubleByte) && (!bytesOf || !threeOf))
        return 0;
    if (to == UniKind::Utf8 && L->dec.kind != UniKind::Utf8 && !L->run.utf8Of) return 0;
    const uint16_t *pairOf = bytesOf == L->run.hostOf ? L->run.hostPairOf : L->run.pairOf;
    RunState r{L, L->asciiIn && L->enc.asciiSame, bytesOf, threeOf, pairOf,
               0, UnicodeDbcsVectorEnabled()};
    const size_t taken = (L->options & TXFILE_XLAT_STRICT)
                             ? RunKinds<true>(r, L->dec.kind, to, in, n, out, room, produced)
                             : RunKinds<false>(r, L->dec.kind, to, in, n, out, room, produced);
    L->fallbacks += r.fallbacks;
    L->taken += static_cast<uint32_t>(taken);
    return taken;
}

}  // namespace

size_t UnicodeFastRun(UnicodeLayer *L, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                      size_t *produced) {
    return Run(L, L->run.bytesOf, L->run.threeOf, L->enc.kind, in, n, out, room, produced);
}

bool UnicodeHostRunApplies(const XlatState *st) {
    return st->unicode && st->unicode->run.hostOf && st->shiftState == SHIFT_NONE &&
           st->outQueue.empty() && st->inQueue.empty();
}

size_t UnicodeHostFastRun(UnicodeLayer *L, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                          size_t *produced) {
    return Run(L, L->run.hostOf, L->run.hostThreeOf, UniKind::DoubleByte, in, n, out, room,
               produced);
}

}  // namespace txf
