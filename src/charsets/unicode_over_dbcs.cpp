// A host double-byte code received into a Unicode set, in blocks. The byte chain decodes
// each host byte into Shift-JIS (HostDecodeByte) and feeds every Shift-JIS byte to the
// Unicode layer, noting each host byte for the strict check and the fallback count. Here
// a stretch of host text that the decoder takes without a substitute or a loss (so the
// notes count nothing) goes through the decoder's block loop into a bounded Shift-JIS
// buffer, with the Unicode layer set aside, and then through the Shift-JIS runs of the
// layer; every other byte goes by the chain, its output caught in the same buffer as the
// stretches'. Both give the same bytes, the same counts and the same state where a call
// stops.
#include "charsets/unicode_over_dbcs.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charsets/charset_registry.h"
#include "charsets/dbcs_stream.h"
#include "charsets/unicode_layer.h"
#include "charsets/xlat_strict.h"
#include "doublebyte/dbcs.h"
#include "frame/errors.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "txfile_ext.h"

namespace txf {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint16_t kEuc = 57;

constexpr bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// A pair's place in ExactPairs: its two bytes as they lie in memory (the lead first),
// without the high bits.
inline unsigned PairIndex(const uint8_t *p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        w = static_cast<uint16_t>(w << 8 | w >> 8);
    return w & 0x7F7Fu;
}

// The pairs of a code in one half (both bytes 21h..7Eh, with `half` added) that the
// decoder converts into a Shift-JIS character coming back as the same pair: the strict
// check counts every other one. Taken from the check itself, on a layer of its own.
struct ExactPairs {
    uint8_t flag[128 * 256] = {};  // by PairIndex
    ExactPairs(uint16_t code, uint8_t half) {
        UnicodeLayer probe{};  // only its counts are read
        XlatState st{};
        st.target = kCharSetShiftJis;
        st.unicode = &probe;
        for (unsigned lead = 0x21; lead <= 0x7E; ++lead)
            for (unsigned trail = 0x21; trail <= 0x7E; ++trail) {
                const auto host = static_cast<uint16_t>((lead | half) << 8 | (trail | half));
                uint16_t pc = host;
                const bool converted = HostToMicroDbcs(pc, &pc, code) != 0;
                probe.fallbacks = 0;
                DbcsWritePair(&st, host, code, converted, pc);
                flag[trail << 8 | lead] = probe.fallbacks == 0;
            }
    }
};

template <uint16_t Code, uint8_t Half>
__attribute__((noinline)) const uint8_t *ExactFor() {
    static const ExactPairs table(Code, Half);
    return table.flag;
}

// The table of the pairs of `code` whose lead byte is in `half`; null where the host
// codes have no such pairs or the stretch leaves them to the chain.
const uint8_t *ExactPairsOf(uint16_t code, uint8_t half) {
    if (half == 0) {
        switch (code) {
            case 52:
                return ExactFor<52, 0>();
            case 54:
                return ExactFor<54, 0>();
            case 73:
                return ExactFor<73, 0>();
            default:
                return nullptr;
        }
    }
    switch (code) {
        case 55:
            return ExactFor<55, 0x80>();
        case 56:
            return ExactFor<56, 0x80>();
        case 57:
            return ExactFor<57, 0x80>();
        default:
            return nullptr;
    }
}

// A sequence at p[0] = ESC (n bytes there) that the decoder takes whole and drops, and
// the code it gives the bytes without the high bit: its length, or 0.
unsigned Designation(uint16_t source, const uint8_t *p, size_t n, uint16_t *code) {
    if (n >= 2 && source == 73 && (p[1] == 'K' || p[1] == 'H')) {
        *code = p[1] == 'K' ? 73 : 0;
        return 2;
    }
    if (n < 3) return 0;
    if (p[1] == '$' && (p[2] == 'B' || p[2] == '@')) {
        *code = p[2] == 'B' ? 52 : 54;
        return 3;
    }
    if (p[1] == '(' && (p[2] == 'B' || p[2] == 'J' || p[2] == 'I')) {
        *code = p[2] == 'I' ? 58 : 0;
        return 3;
    }
    return 0;
}

// The bytes without the high bit at p (n there, p[0] one of them), up to an ESC when
// `esc`: at least one.
inline size_t PlainRun(const uint8_t *p, size_t n, bool esc) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i escape = _mm_set1_epi8(esc ? 0x1B : -1);
    while (n - k >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const unsigned stop =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, escape))));
        if (stop != 0) return std::max<size_t>(k + static_cast<size_t>(__builtin_ctz(stop)), 1);
        k += 16;
    }
#endif
    while (k < n && p[k] < 0x80 && !(esc && p[k] == ESC)) ++k;
    return std::max<size_t>(k, 1);
}

// Whole pairs at p (n bytes there) in the half `half`, sixteen bytes a step while every
// byte is graphic and every pair exact: the bytes they take (0 when the step leaves the
// pair at p to the byte step).
inline size_t PairRun(const uint8_t *exact, uint8_t half, const uint8_t *p, size_t n) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(static_cast<char>(half));
    const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7F);
    while (n - k >= 16) {
        const __m128i v =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k)), flip);
        const unsigned graphic = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above))));
        const unsigned run = static_cast<unsigned>(__builtin_ctz(~graphic | 0x10000u)) & ~1u;
        unsigned ok = 1;
        for (unsigned j = 0; j < run; j += 2) ok &= exact[PairIndex(p + k + j)];
        if (!ok || run == 0) return k;
        k += run;
        if (run < 16) return k;
    }
#else
    (void)exact;
    (void)half;
    (void)p;
    (void)n;
#endif
    return k;
}

}  // namespace

size_t CleanHostStretch(const XlatState *st, const uint8_t *p, size_t n) {
    const bool euc = st->source == kEuc;
    uint16_t low = st->hostLowCode;
    const uint16_t high = st->hostHighCode;
    const uint8_t *lowPairs = ExactPairsOf(low, 0);
    const uint8_t *const highPairs = ExactPairsOf(high, 0x80);
    size_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (euc && (b == 0x8E || b == 0x8F)) {
            // Half-width katakana after SS2; a byte of the supplementary set is the chain's.
            if (b == 0x8F || n - i < 2 || !In(p[i + 1], 0xA1, 0xDF)) break;
            i += 2;
            continue;
        }
        if (b == ESC && !euc) {
            uint16_t code = 0;
            const unsigned length = Designation(st->source, p + i, n - i, &code);
            if (length == 0) break;
            low = code;
            lowPairs = ExactPairsOf(low, 0);
            i += length;
            continue;
        }
        const uint16_t code = (b & 0x80) ? high : low;
        if (code == 0) {  // stands for itself
            i += low == 0 ? PlainRun(p + i, n - i, !euc) : 1;
            continue;
        }
        if (code == 58) {  // half-width katakana of the seven-bit form
            if (!In(b | 0x80u, 0xA1, 0xDF)) break;
            ++i;
            continue;
        }
        if (b == 0x20 && JisFamily(code)) {  // a space stays a space
            ++i;
            continue;
        }
        const uint8_t *exact = (b & 0x80) ? highPairs : lowPairs;
        if (!exact) break;
        if (const size_t k = PairRun(exact, b & 0x80, p + i, n - i)) {
            i += k;
            continue;
        }
        if (n - i < 2 || ((b ^ p[i + 1]) & 0x80) || !exact[PairIndex(p + i)]) break;
        i += 2;
    }
    return i;
}

bool UnicodeOverDbcsWriteApplies(const FileObject *fo, const XlatState *st) {
    return UnicodeConverts(st) && st->unicode->role == UnicodeRole::AfterHost &&
           !(st->unicode->options & TXFILE_XLAT_STRICT) && fo->stream &&
           !(fo->stream->mode & SB_READ) && !(fo->flags & FO_TEXT) && !st->memCursor &&
           DbcsWriteFastApplies(fo, st);
}

namespace {

// Where the writer stood when its output last went to the stream: the host byte it had
// reached, the output the stream had taken or holds, and the state of both layers.
struct WriterMark {
    size_t at;
    uint64_t position;
    uint16_t shiftState, hostLowCode, hostHighCode;
    XlatQueue outQueue;
    UnicodeLayer layer;
};

uint64_t OutputPosition(const StreamBuffer *s) {
    return s->writeTotal + static_cast<uint64_t>(s->ptr - s->buffer);
}

void SetMark(WriterMark *m, size_t at, const StreamBuffer *s, const XlatState *st) {
    m->at = at;
    m->position = OutputPosition(s);
    m->shiftState = st->shiftState;
    m->hostLowCode = st->hostLowCode;
    m->hostHighCode = st->hostHighCode;
    m->outQueue = st->outQueue;
    m->layer = *st->unicode;
}

// The stream refused the output: it took, or holds, what comes up to the end of the
// block it stopped in, as the byte chain's failed flush leaves it, and the chain would
// have stopped at the first host byte whose output goes past that. The chain runs again
// from the mark over the bytes since, its output caught and dropped where the stream's
// ends, so that both layers are left where the chain leaves them.
void StopAsTheChain(FileObject *fo, XlatState *st, const WriterMark &m, const uint8_t *buf,
                    size_t reached, uint8_t *scratch, size_t room) {
    const uint64_t position = OutputPosition(fo->stream);
    const uint64_t taken = position > m.position ? position - m.position : 0;
    st->shiftState = m.shiftState;
    st->hostLowCode = m.hostLowCode;
    st->hostHighCode = m.hostHighCode;
    st->outQueue = m.outQueue;
    *st->unicode = m.layer;
    st->memCursor = scratch;
    st->memEnd = scratch + (taken < room ? taken : room);
    for (size_t j = m.at; j < reached; ++j)
        if (XlatPutByte(fo, buf[j]) < 0) break;
    st->memCursor = st->memEnd = nullptr;
}

}  // namespace

int16_t UnicodeOverDbcsWrite(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                             uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    StreamBuffer *s = fo->stream;
    // The Unicode output goes to the stream a few blocks a call, as UnicodeWriteBlock
    // gives it, always between two host bytes.
    uint8_t chunk[15 * StreamBufferSize + 64];
    size_t have = 0;
    WriterMark mark;
    SetMark(&mark, 0, s, st);
    size_t i = 0;
    auto drain = [&]() {
        uint16_t done = 0;
        const bool ok =
            have == 0 ||
            (StreamWriteBlock(s, chunk, static_cast<uint16_t>(have), &done) == 1 && done == have);
        have = 0;
        if (ok)
            SetMark(&mark, i, s, st);
        else
            StopAsTheChain(fo, st, mark, buf, i, chunk, sizeof chunk);
        return ok;
    };
    // The decoder's block loop writes its Shift-JIS into a stream of its own that never
    // flushes: a clean stretch decodes to at most its own length. Stretches stay below the
    // size at which the loop would batch its flushes.
    constexpr size_t kStretch = 2 * StreamBufferSize - 256;
    uint8_t sjis[kStretch + 64];
    FilelessStream fileless(SB_WRITE, st);
    StreamBuffer &below = fileless.stream;
    FileObject &plain = fileless.file;
    // Room for what a stretch gives (three bytes of UTF-8 for each Shift-JIS byte at most)
    // or one host byte by the chain (a released sequence and its byte, each a replacement
    // character), and a byte-order mark.
    constexpr size_t kRoom = 3 * kStretch + 64;
    static_assert(kRoom < sizeof chunk);
    while (i < count) {
        if (have + kRoom > sizeof chunk && !drain()) return 0;
        if (st->shiftState == SHIFT_NONE && st->outQueue.empty()) {
            const size_t k = CleanHostStretch(st, buf + i, std::min(count - i, kStretch));
            if (k != 0) {
                below.ptr = sjis;
                below.count = static_cast<uint16_t>(sizeof sjis);
                uint16_t done = 0;
                // The decoder alone: the layer's notes would count nothing in the stretch.
                st->unicode = nullptr;
                const int16_t rc =
                    DbcsWriteBlock(&plain, st, buf + i, static_cast<uint16_t>(k), &done);
                st->unicode = L;
                if (rc != 1 || done != k) {
                    SetError(ERR_INTERNAL);
                    return 0;
                }
                L->hostTaken += static_cast<uint32_t>(k);
                i += k;
                const auto m = static_cast<size_t>(below.ptr - sjis);
                for (size_t j = 0; j < m;) {
                    size_t made = 0;
                    const size_t t = UnicodeFastRun(L, sjis + j, m - j, chunk + have,
                                                    sizeof chunk - have, &made);
                    if (t != 0) {
                        have += made;
                        j += t;
                        continue;
                    }
                    // Without strict mode the byte step cannot fail.
                    have += static_cast<size_t>(UnicodeFeedByte(L, sjis[j++], chunk + have));
                }
                continue;
            }
        }
        // One host byte by the chain, its output caught in the chunk.
        st->memCursor = chunk + have;
        st->memEnd = chunk + sizeof chunk;
        const int16_t r = XlatPutByte(fo, buf[i]);
        have = static_cast<size_t>(st->memCursor - chunk);
        st->memCursor = st->memEnd = nullptr;
        if (r < 0) {
            SetError(ERR_INTERNAL);
            return 0;
        }
        ++i;
    }
    if (!drain()) return 0;
    *outCount = count;
    return 1;
}

// ---- Sending: Unicode through Shift-JIS into a host code with shifts ------------------

namespace {

// The Shift-JIS pairs that the reader gives in host code `target` without a loss its
// strict check would count (a pair of the PC code that converts and comes back as
// itself); a bit for each by lead << 8 | trail. Taken from the check itself.
struct ExactSjis {
    uint8_t flag[65536] = {};  // by lead << 8 | trail
    explicit ExactSjis(uint16_t target) {
        UnicodeLayer probe{};
        probe.role = UnicodeRole::BeforeHost;
        XlatState st{};
        st.source = kCharSetShiftJis;
        st.target = target;
        st.unicode = &probe;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!SjisLead(lead)) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const auto pair = static_cast<uint16_t>(lead << 8 | trail);
                uint16_t r = pair;
                const bool converted = MicroToHostDbcs(r, &r, target) != 0;
                probe.fallbacks = 0;
                DbcsReadPair(&st, static_cast<uint8_t>(lead), static_cast<uint8_t>(trail),
                             converted, r);
                flag[pair] = probe.fallbacks == 0;
            }
        }
    }
    bool Has(const uint8_t *p) const { return flag[p[0] << 8 | p[1]]; }
};

template <uint16_t Target>
__attribute__((noinline)) const ExactSjis &ExactSjisFor() {
    static const ExactSjis table(Target);
    return table;
}

// The host codes with shifts whose Shift-JIS the composition takes; null for the others.
const ExactSjis *ExactSjisOf(uint16_t target) {
    switch (target) {
        case 52:
            return &ExactSjisFor<52>();
        case 53:
            return &ExactSjisFor<53>();
        case 54:
            return &ExactSjisFor<54>();
        case 73:
            return &ExactSjisFor<73>();
        default:
            return nullptr;
    }
}

// The start of Shift-JIS p[0, n) that the reader takes with nothing for its strict check
// to count: ASCII, half-width katakana (but into the ESC K code, which has none) and
// exact pairs, whole.
// Eight pairs at p when every even byte of the sixteen is a lead byte (so that the bytes
// go in pairs whatever the odd ones are) and every pair is exact.
inline bool EightExactPairs(const ExactSjis &exact, const uint8_t *p) {
#if defined(__SSE2__)
    // The lead bytes 81h..9Fh and E0h..FCh are 01h..1Fh and 60h..7Ch with the high bit
    // turned over, as signed bytes.
    const __m128i t = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                    _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i lead = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(t, _mm_setzero_si128()),
                                                    _mm_cmplt_epi8(t, _mm_set1_epi8(0x20))),
                                      _mm_and_si128(_mm_cmpgt_epi8(t, _mm_set1_epi8(0x5F)),
                                                    _mm_cmplt_epi8(t, _mm_set1_epi8(0x7D))));
    if ((static_cast<unsigned>(_mm_movemask_epi8(lead)) & 0x5555u) != 0x5555u) return false;
    unsigned all = 1;
    for (unsigned j = 0; j < 16; j += 2) all &= exact.flag[p[j] << 8 | p[j + 1]];
    return all != 0;
#else
    (void)exact;
    (void)p;
    return false;
#endif
}

size_t CleanSjisStretch(const ExactSjis &exact, bool kana, const uint8_t *p, size_t n) {
    size_t i = 0, scalarTo = 0;  // where the eight-pair step is tried next
    while (i < n) {
        if (i >= scalarTo && n - i >= 16) {
            if (EightExactPairs(exact, p + i)) {
                i += 16;
                continue;
            }
            scalarTo = i + 16;  // a character at a time over these sixteen bytes
        }
        const uint8_t c = p[i];
        if (c < 0x80) {
            i += PlainRun(p + i, n - i, false);
            continue;
        }
        if (c >= 0xA1 && c <= 0xDF) {
            if (!kana) break;
            ++i;
            continue;
        }
        if (n - i < 2 || !exact.Has(p + i)) break;
        i += 2;
    }
    return i;
}

// Converts more of the stream's Unicode into the layer's Shift-JIS buffer, behind what it
// holds: a run at a time, byte by byte where the run stops (which cannot fail without
// strict mode). False on a failure below; nothing added at the end of the input (a cut
// sequence there waits in the decoder for the byte path).
bool FillShiftJis(StreamBuffer *s, UnicodeLayer *L) {
    if (L->midHead != 0) {
        std::memmove(L->mid, L->mid + L->midHead, L->midCount);
        L->midHead = 0;
    }
    size_t have = L->midCount;
    while (have + 16 <= sizeof L->mid) {
        if (s->count == 0) {
            if (have != L->midCount) break;  // more later, with a full buffer below
            const int16_t v = StreamFill(s);
            if (v == ByteFailed) return false;
            if (v == EndOfFile) break;
            --s->ptr;  // the byte stays in the buffer for the run
            ++s->count;
        }
        size_t made = 0;
        size_t taken =
            UnicodeFastRun(L, s->ptr, s->count, L->mid + have, sizeof L->mid - have, &made);
        if (taken == 0) {
            made = static_cast<size_t>(UnicodeFeedByte(L, *s->ptr, L->mid + have));
            taken = 1;
        }
        s->ptr += taken;
        s->count = static_cast<uint16_t>(s->count - taken);
        have += made;
    }
    L->midCount = static_cast<uint16_t>(have);
    return true;
}

}  // namespace

bool UnicodeOverDbcsReadApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kRead = XF_MICRO_TO_HOST | XF_ACTIVE;
    return UnicodeConverts(st) && st->unicode->role == UnicodeRole::BeforeHost &&
           !(st->unicode->options & (TXFILE_XLAT_STRICT | TXFILE_XLAT_COUNT)) && fo->stream &&
           !(fo->flags & FO_TEXT) && !st->memCursor && (st->flags & kRead) == kRead &&
           st->source == kCharSetShiftJis && !st->kanaToFull && ExactSjisOf(st->target);
}

int16_t UnicodeOverDbcsRead(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                            uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    StreamBuffer *s = fo->stream;
    const ExactSjis &exact = *ExactSjisOf(st->target);
    const bool kana = st->target != 73;
    // The double-byte reader's block loop reads the Shift-JIS from a stream of its own
    // over the clean stretch, which never refills: a step takes at most one byte more
    // than it has given, so room for two bytes fewer than the stretch never reaches its
    // end.
    FilelessStream fileless(SB_READ, st);
    StreamBuffer &above = fileless.stream;
    FileObject &plain = fileless.file;
    constexpr size_t kLeast = 32;  // shorter stretches go by the chain
    bool ended = false;
    // The bytes from the buffer's head known to be a clean stretch: each byte is looked at
    // once, the scan going on from there as the buffer fills and its head moves.
    size_t known = 0;
    uint16_t n = 0;
    while (n < count) {
        if (L->pendCount == 0 && st->inQueue.empty()) {
            if (!ended && L->midCount < sizeof L->mid / 2) {
                const uint16_t before = L->midCount;
                if (!FillShiftJis(s, L)) return 0;
                ended = L->midCount == before;
            }
            known +=
                CleanSjisStretch(exact, kana, L->mid + L->midHead + known, L->midCount - known);
            const size_t clean = known;
            if (clean >= kLeast && static_cast<size_t>(count - n) >= kLeast) {
                above.ptr = L->mid + L->midHead;
                above.count = static_cast<uint16_t>(clean);
                const auto room = static_cast<uint16_t>(std::min<size_t>(count - n, clean - 2));
                uint16_t got = 0;
                st->unicode = nullptr;  // the reader alone: its checks count nothing here
                const int16_t rc = DbcsReadBlock(&plain, st, buf + n, room, &got);
                st->unicode = L;
                const auto used = static_cast<uint16_t>(above.ptr - (L->mid + L->midHead));
                L->midHead = static_cast<uint16_t>(L->midHead + used);
                L->midCount = static_cast<uint16_t>(L->midCount - used);
                known -= used;
                if (rc != 1 || got != room) {
                    SetError(ERR_INTERNAL);
                    return 0;
                }
                n = static_cast<uint16_t>(n + got);
                continue;
            }
        }
        // What is queued, the end of the input, and what the clean stretches leave go by
        // the chain, which takes the layer's Shift-JIS first, whole characters at a time.
        const uint16_t held = L->midCount;
        const int16_t v = XlatGetByte(fo);
        const size_t taken = held > L->midCount ? held - L->midCount : 0;
        known = known > taken ? known - taken : 0;
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    *outCount = n;
    return 1;
}

}  // namespace txf
