// The writer's block path over a host double-byte stream decoded into Shift-JIS: a byte
// that stands for itself and a whole pair in the current kanji set go straight to the
// layer below, a whole designation (ESC $ B, ESC ( J, ..., and ESC K and ESC H of the
// ESC K code) changes the set at once; other shift sequences, a pair or sequence cut by
// the block's end and every other case take the byte path (XlatPutByte). The seven-bit
// form and EUC, as text has them, go a segment or sixteen bytes a step (jis_steps.h). The
// bytes written are those of the byte path.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "charsets/dbcs_stream.h"
#include "charsets/jis_steps.h"
#include "charsets/jis_windows.h"
#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
#include "frame/host_config.h"
#include "streams/layer_hooks.h"
#include "streams/text_mode.h"
#include "streams/write_batch.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint16_t kShiftJis = 51;
constexpr uint16_t kEuc = 57;

// The conversions of one block's pairs, remembered by pair for the code they were made
// for: text repeats its characters, and HostToMicroDbcs gives the same for the same pair.
// A bit a slot tells which slots hold a conversion, so that a call starts with 1 KB
// cleared, not the 40 KB of the slots.
class PairMemo {
  public:
    int16_t Convert(uint16_t pair, uint16_t code, uint16_t *result) {
        if (code != code_) {
            std::memset(filled_, 0, sizeof filled_);
            code_ = code;
        }
        const unsigned i = ((pair >> 8) & 0x3Fu) << 7 | (pair & 0x7Fu);
        const uint64_t bit = uint64_t{1} << (i % 64);
        if ((filled_[i / 64] & bit) && (entry_[i] >> 16) == pair) {
            *result = static_cast<uint16_t>(entry_[i]);
            return ok_[i];
        }
        uint16_t r = pair;
        int16_t ok = HostToMicroDbcs(r, &r, code);
        entry_[i] = static_cast<uint32_t>(pair) << 16 | r;
        ok_[i] = static_cast<uint8_t>(ok);
        filled_[i / 64] |= bit;
        *result = r;
        return ok;
    }

  private:
    static constexpr unsigned kSlots = 1u << 13;
    uint32_t code_ = 0x10000;  // no code yet
    uint64_t filled_[kSlots / 64];
    uint32_t entry_[kSlots];  // the pair in the high half, its result in the low half
    uint8_t ok_[kSlots];
};

// Shift-JIS of JIS rows and cells 21h..7Eh: the lead byte by row, the trail byte by the
// row's parity and the cell; and which bytes are graphic once the high bit is dropped.
struct JisForms {
    uint8_t graphic[256] = {};
    uint8_t lead[128] = {};
    uint8_t trail[2][128] = {};
    constexpr JisForms() {
        for (unsigned b = 0; b < 256; ++b) graphic[b] = (b & 0x7F) >= 0x21 && (b & 0x7F) <= 0x7E;
        for (unsigned c = 0x21; c <= 0x7E; ++c) {
            lead[c] = static_cast<uint8_t>(JisToSjis(static_cast<uint16_t>(c << 8 | 0x21)) >> 8);
            trail[1][c] = static_cast<uint8_t>(JisToSjis(static_cast<uint16_t>(0x2100 | c)));
            trail[0][c] = static_cast<uint8_t>(JisToSjis(static_cast<uint16_t>(0x2200 | c)));
        }
    }
};
constexpr JisForms kJisForms;

// The pair at p read as a little-endian word with the high bits dropped: the key of the
// tables below.
inline unsigned PairKey(const uint8_t *p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w & 0x7F7Fu;
}

// The pairs of rows and cells 21h..7Eh (both bytes in the half the code takes: the
// seven-bit form for 54 and 73, the eight-bit form for 55 and 56) that HostToMicroDbcs
// does not convert as the JIS arithmetic does: the pairs the 1978 orderings move, the
// box-drawing pairs of 56. From HostToMicroDbcs itself, a flag for each by its PairKey
// and the Shift-JIS pair (first byte low) of those with a result of their own; the
// others go by the arithmetic of kJisForms.
struct OtherPairs {
    static constexpr uint8_t kOwnResult = 1, kOneByte = 2;  // kOneByte: does not convert
    uint8_t flag[0x8000] = {};
    uint16_t result[94 * 94] = {};
    bool some = false;  // whether there are any
    explicit OtherPairs(uint16_t code) {
        const unsigned high = code == 55 || code == 56 ? 0x80 : 0;
        for (unsigned row = 0x21; row <= 0x7E; ++row)
            for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
                uint16_t r = static_cast<uint16_t>((row | high) << 8 | (cell | high));
                const bool ok = HostToMicroDbcs(r, &r, code) != 0;
                const unsigned want = kJisForms.lead[row] << 8 | kJisForms.trail[row & 1][cell];
                if (ok && r == want) continue;
                flag[row | cell << 8] = ok ? kOwnResult : kOneByte;
                some = true;
                result[(row - 0x21) * 94 + (cell - 0x21)] = static_cast<uint16_t>(r >> 8 | r << 8);
            }
    }
};

template <uint16_t Code>
__attribute__((noinline)) const OtherPairs *OtherPairsFor() {
    static const OtherPairs table(Code);
    return table.some ? &table : nullptr;
}

// Whether the pairs of `code` in `half` go by the arithmetic but for the few of
// OtherPairsOf.
constexpr bool ArithmeticButFew(uint16_t code, uint8_t half) {
    return half ? code == 55 || code == 56 : code == 54 || code == 73;
}

// For the codes whose pairs in `half` go by the arithmetic but for a few, those few (null
// where there are none); null for the other codes.
const OtherPairs *OtherPairsOf(uint16_t code, uint8_t half) {
    switch (code) {
        case 54:
            return half ? nullptr : OtherPairsFor<54>();
        case 73:
            return half ? nullptr : OtherPairsFor<73>();
        case 55:
            return half ? OtherPairsFor<55>() : nullptr;
        case 56:
            return half ? OtherPairsFor<56>() : nullptr;
        default:
            return nullptr;
    }
}

// The `pairs` pairs at in (at most `Readable`, all of which can be read), stored at out by
// the JIS arithmetic: those of `other` put in their own form. Gives how many stand: all,
// or those before the first that does not convert. The flags of the pairs are ORed
// first, eight or sixteen at once: a step seldom holds one of these pairs.
template <unsigned Readable>
inline unsigned FixOtherPairs(const OtherPairs *other, const uint8_t *in, uint8_t *out,
                              unsigned pairs) {
    // The keys are masked eight at a time (those past the pairs become 0, whose flag is
    // clear) and read back as words, in four chains of lookups.
    alignas(16) uint16_t keys[Readable];
    jis_step::PairKeys<Readable>(in, pairs, keys);
    unsigned any[4] = {};
    const unsigned looked = Readable > 8 && pairs > 8 ? 16 : 8;
    for (unsigned i = 0; i < 8; ++i) any[i % 4] |= other->flag[keys[i]];
    if (looked > 8)
        for (unsigned i = 8; i < Readable; ++i) any[i % 4] |= other->flag[keys[i]];
    if ((any[0] | any[1] | any[2] | any[3]) == 0) return pairs;
    for (unsigned i = 0; i < pairs; ++i) {
        const uint8_t f = other->flag[keys[i]];
        if (f == 0) continue;
        if (f == OtherPairs::kOneByte) return i;
        const unsigned row = (in[2 * i] & 0x7Fu) - 0x21, cell = (in[2 * i + 1] & 0x7Fu) - 0x21;
        std::memcpy(out + 2 * i, &other->result[row * 94 + cell], 2);
    }
    return pairs;
}

// A pair of `code` that converts by the JIS arithmetic (both bytes graphic in the half
// where the code's pairs go by it, and not one of OtherPairsOf): its Shift-JIS form at *r,
// as HostToMicroDbcs gives it. False for any other pair.
bool ArithmeticPair(uint16_t code, uint8_t lead, uint8_t trail, uint16_t *r) {
    const uint8_t half = lead & 0x80;
    const bool few = ArithmeticButFew(code, half);
    if (!(code == kEuc || ((code == 52 || code == 53) && half == 0) || few)) return false;
    if (((lead ^ trail) & 0x80) || !kJisForms.graphic[lead] || !kJisForms.graphic[trail])
        return false;
    const uint8_t bytes[2] = {lead, trail};
    const OtherPairs *const other = few ? OtherPairsOf(code, half) : nullptr;
    if (other && other->flag[PairKey(bytes)]) return false;
    *r = static_cast<uint16_t>(kJisForms.lead[lead & 0x7F] << 8 |
                               kJisForms.trail[lead & 1][trail & 0x7F]);
    return true;
}

int16_t Put(FileObject *fo, int16_t b) {
    return (fo->flags & FO_TEXT) ? TextPutByte(fo, b) : StreamPutByte(fo->stream, b);
}

// The code a designation ESC `i` `f` that the block path takes whole gives the bytes
// without the high bit, or -1.
int Designated(uint8_t i, uint8_t f) {
    if (i == '$' && (f == 'B' || f == '@' || f == 'D')) return f == 'D' ? 69 : f == '@' ? 54 : 52;
    if (i == '(' && (f == 'B' || f == 'J' || f == 'I')) return f == 'I' ? 58 : 0;
    return -1;
}

// A sequence at p (ESC), of which `avail` bytes are there, that the block path takes
// whole: a designation, or with `escK` (the ESC K code as the source) ESC K and ESC H.
// Gives its length (0 for none, or one cut short) and the code it gives the bytes without
// the high bit.
inline unsigned SequenceAt(const uint8_t *p, ptrdiff_t avail, bool escK, uint16_t *code) {
    if (avail >= 2 && escK && (p[1] == 'K' || p[1] == 'H')) {
        *code = p[1] == 'K' ? 73 : 0;
        return 2;
    }
    const int designated = avail >= 3 ? Designated(p[1], p[2]) : -1;
    if (designated < 0) return 0;
    *code = static_cast<uint16_t>(designated);
    return 3;
}

unsigned TakenSequence(const XlatState *st, const uint8_t *buf, uint16_t n, uint16_t count,
                       uint16_t *code) {
    return SequenceAt(buf + n, count - n, st->source == 73, code);
}

// Whole segments of text in one step, as text has them: a run of plain bytes, then (in
// the seven-bit form after the way into its pairs: ESC $ B, ESC $ @, ESC K) up to sixteen
// pairs, then (after the pairs) the way back: ESC ( B, ESC ( J, ESC H. The lengths come
// from masks of 48 bytes at the step's start, so that no step waits for the one before to
// find its pairs; the plain bytes and the converted pairs are stored whole (80 bytes at
// most) and only the lengths kept.
constexpr ptrdiff_t kSegmentInput = 96, kSegmentRoom = 80;

// The length of the run of graphic bytes from offset `from` in a window's mask, at most
// sixteen pairs, in whole pairs; none past the window's end.
inline unsigned PairsFrom(uint64_t graphic, unsigned from) {
    if (from >= kWindowBytes) return 0;
    // Bit 63 ends a run of the whole window.
    const auto run = static_cast<unsigned>(__builtin_ctzll(~(graphic >> from) | uint64_t{1} << 63));
    return (run < 32 ? run : 32) & ~1u;
}

// The masks of the window that serves a step at p: made anew when p has passed its first
// half, so that every step finds its lengths (32 plain bytes, a sequence and 32 bytes of
// pairs) within it.
template <class Window>
struct WindowMasks {
    const uint8_t *at = nullptr;
    uint64_t stops = 0, graphic = 0;
    // The offset of p in the window.
    unsigned Offset(const uint8_t *p, bool sevenBit, bool euc) {
        if (at == nullptr || p - at >= 32) {
            at = p;
            stops = sevenBit || !euc ? Window::EscMask(p) : 0;
            if (!sevenBit) stops |= Window::HighMask(p);
            graphic = Window::GraphicMask(p, sevenBit ? 0 : 0x80);
        }
        return static_cast<unsigned>(p - at);
    }
    // The bytes before the first stop from the offset, at most 32.
    unsigned Plain(unsigned offset) const {
        return static_cast<unsigned>(__builtin_ctzll(stops >> offset | uint64_t{1} << 32));
    }
};

// The `taken` bytes of pairs at q (at most sixteen pairs, of which all sixteen can be
// read) in Shift-JIS at out, the pairs of `other` in their own form; gives the bytes of
// the pairs that stand (see FixOtherPairs).
template <class Window>
inline unsigned StorePairs(const uint8_t *q, uint8_t *out, unsigned taken,
                           const OtherPairs *other) {
    Window::PairsToShiftJis(q, out);
    if (other == nullptr || taken == 0) return taken;
    return 2 * FixOtherPairs<16>(other, q, out, taken / 2);
}

// The way back to the plain bytes at r in the seven-bit form: ESC ( B or ESC ( J, and
// with `escK` ESC H; gives its length or 0.
inline unsigned BackToRoman(const uint8_t *r, bool escK) {
    if (r[0] != ESC) return 0;
    if (r[1] == '(' && (r[2] == 'B' || r[2] == 'J')) return 3;
    return escK && r[1] == 'H' ? 2 : 0;
}

// The way into pairs at r in the seven-bit form: ESC $ B, ESC $ @, and with `escK` ESC K;
// gives its length (0 for none) and the code of the pairs.
inline unsigned IntoPairs(const uint8_t *r, bool escK, uint16_t *code) {
    if (r[1] == '$' && (r[2] == 'B' || r[2] == '@')) {
        *code = r[2] == 'B' ? 52 : 54;
        return 3;
    }
    if (escK && r[1] == 'K') {
        *code = 73;
        return 2;
    }
    return 0;
}

// A pair that HostToMicroDbcs converts for `code`, stored at out (both bytes, of which a
// pair that does not convert keeps only the first, a space, as the byte path does); gives
// the end of what it keeps.
uint8_t *StoreLookedUp(PairMemo &memo, uint8_t lead, uint8_t trail, uint16_t code, uint8_t *out) {
    uint16_t r = 0;
    const bool two = memo.Convert(static_cast<uint16_t>(lead << 8 | trail), code, &r);
    out[0] = static_cast<uint8_t>(r >> 8);
    out[1] = static_cast<uint8_t>(r);
    return out + (two ? 2 : 1);
}

// The pairs that start at p in the half `half` and a sixteen-byte window: the whole pairs of
// graphic bytes by their JIS row and cell (those of `other` in their own form), or a
// graphic byte before one that is not, or a pair of `other` that does not convert, as
// HostToMicroDbcs takes the two for `code`. False when p holds no graphic byte.
inline bool StepPairs(const uint8_t *&p, uint8_t *&out, uint8_t half, uint16_t code, PairMemo &memo,
                      const OtherPairs *other) {
    const unsigned k = jis_step::GraphicPrefix(p, half);
    if (k >= 2) {
        jis_step::PairsToShiftJis(p, out);
        const unsigned pairs = other ? FixOtherPairs<8>(other, p, out, k / 2) : k / 2;
        if (pairs != 0) {
            p += 2 * pairs;
            out += 2 * pairs;
            return true;
        }
    }
    if (k == 0) return false;
    out = StoreLookedUp(memo, p[0], p[1], code, out);
    p += 2;
    return true;
}

// The code of the seven-bit pairs the seven-bit run takes, and the pairs of it that go
// otherwise than by the arithmetic.
constexpr bool SevenBitPairs(uint16_t low) { return low == 52 || low == 54 || low == 73; }
// The pairs of the codes 54 and 73 that go otherwise, looked up the first time a run meets
// the code.
class SevenBitOthers {
  public:
    const OtherPairs *operator()(uint16_t low) {
        if (low != 54 && low != 73) return nullptr;
        Entry &e = low == 54 ? of54_ : of73_;
        if (!e.known) e = {OtherPairsOf(low, 0), true};
        return e.table;
    }

  private:
    struct Entry {
        const OtherPairs *table = nullptr;
        bool known = false;
    };
    Entry of54_, of73_;
};

// The forms of host text the runs below take as a whole.
enum class HostForm { kSevenBit, kEuc, kEightBit };

// The seven-bit form's text designated by ESC $ B, ESC $ @, ESC ( B or ESC ( J (and for
// the ESC K code as the source ESC K and ESC H), with bytes of the high half standing for
// themselves (codes 52, 53, 54 and 73 as sources), a segment or sixteen bytes a step
// straight into the stream buffer. Stops where the general run below takes over: fewer
// than sixteen bytes of input or of room, another designation or shift sequence. The bytes
// are those the per-byte steps give.
template <class Window>
__attribute__((always_inline)) inline const uint8_t *SevenBitRun(const uint8_t *p,
                                                                 const uint8_t *end, uint8_t *&out,
                                                                 const uint8_t *limit,
                                                                 XlatState *st, PairMemo &memo) {
    const bool escK = st->source == 73;
    uint16_t low = st->hostLowCode;
    SevenBitOthers othersOf;
    const OtherPairs *other = othersOf(low);
    WindowMasks<Window> window;
    while (end - p >= 16 && limit - out >= 16 && (low == 0 || SevenBitPairs(low))) {
        const bool segment = end - p >= kSegmentInput && limit - out >= kSegmentRoom;
        const unsigned at = segment ? window.Offset(p, true, false) : 0;
        if (segment && low == 0) {
            // A segment: plain bytes, the way into pairs, pairs, and back to the plain bytes.
            const unsigned k = window.Plain(at);
            uint16_t code = 0;
            const unsigned into = k < 32 ? IntoPairs(p + k, escK, &code) : 0;
            std::memcpy(out, p, 32);
            if (into != 0) {
                const OtherPairs *const others = othersOf(code);
                const unsigned taken = StorePairs<Window>(
                    p + k + into, out + k, PairsFrom(window.graphic, at + k + into), others);
                const uint8_t *r = p + k + into + taken;
                out += k + taken;
                if (const unsigned back = BackToRoman(r, escK)) {
                    p = r + back;
                } else {
                    p = r;
                    low = code;
                    other = others;
                }
                continue;
            }
            p += k;
            out += k;
            if (k == 32) continue;
        } else if (segment) {
            // Inside a long run of pairs: up to sixteen more, and back to the plain bytes.
            const unsigned taken = StorePairs<Window>(p, out, PairsFrom(window.graphic, at), other);
            if (taken != 0) {
                p += taken;
                out += taken;
                if (const unsigned back = BackToRoman(p, escK)) {
                    p += back;
                    low = 0;
                    other = nullptr;
                }
                continue;
            }
        }
        if (low == 0) {
            // Everything but ESC stands for itself.
            const unsigned k = jis_step::CopyUntilEsc(p, out);
            p += k;
            out += k;
            if (k == 16) continue;
        } else {
            if (StepPairs(p, out, 0, low, memo, other)) continue;
            if (*p != ESC) {
                // A high byte stands for itself; controls, space and DEL become spaces.
                *out++ = (*p & 0x80) ? *p : 0x20;
                ++p;
                continue;
            }
        }
        // At ESC: a sequence the block path takes whole, else the general run's turn.
        const unsigned length = SequenceAt(p, end - p, escK, &low);
        if (length == 0) break;
        other = othersOf(low);
        p += length;
    }
    st->hostLowCode = low;
    return p;
}

// Eight-bit text, nothing designated for the bytes without the high bit: EUC (code 57
// as the source; SS2 and SS3 end the run) or the eight-bit forms 55 and 56 (ESC ends the
// run), `code` the code of the pairs. A segment or sixteen bytes a step straight into the
// stream buffer; stops as SevenBitRun does.
template <class Window, bool Euc>
__attribute__((always_inline)) inline const uint8_t *EightBitRun(const uint8_t *p,
                                                                 const uint8_t *end, uint8_t *&out,
                                                                 const uint8_t *limit,
                                                                 PairMemo &memo, uint16_t code) {
    const OtherPairs *const other = OtherPairsOf(code, 0x80);
    WindowMasks<Window> window;
    while (end - p >= 16 && limit - out >= 16) {
        if (end - p >= kSegmentInput && limit - out >= kSegmentRoom) {
            // A segment: plain bytes and pairs.
            const unsigned at = window.Offset(p, false, Euc);
            const unsigned k = window.Plain(at);
            std::memcpy(out, p, 32);
            const unsigned taken =
                StorePairs<Window>(p + k, out + k, PairsFrom(window.graphic, at + k), other);
            if (k + taken != 0) {
                p += k + taken;
                out += k + taken;
                continue;
            }
        }
        if (*p < 0x80) {
            if (!Euc && *p == ESC) break;
            const unsigned k =
                Euc ? jis_step::CopyUntilHigh(p, out) : jis_step::CopyUntilHighOrEsc(p, out);
            p += k;
            out += k;
            continue;
        }
        if (StepPairs(p, out, 0x80, code, memo, other)) continue;
        if (Euc && (*p == 0x8E || *p == 0x8F)) break;
        *out++ = 0x20;  // 80h..A0h and FFh
        ++p;
    }
    return p;
}

// The runs in the window form of `Window`.
template <class Window>
__attribute__((always_inline)) inline const uint8_t *RunOf(HostForm form, const uint8_t *p,
                                                           const uint8_t *end, uint8_t *&out,
                                                           const uint8_t *limit, XlatState *st,
                                                           PairMemo &memo) {
    if (form == HostForm::kEuc)
        return EightBitRun<Window, true>(p, end, out, limit, memo, st->hostHighCode);
    if (form == HostForm::kEightBit)
        return EightBitRun<Window, false>(p, end, out, limit, memo, st->hostHighCode);
    return SevenBitRun<Window>(p, end, out, limit, st, memo);
}

const uint8_t *BaseRun(HostForm form, const uint8_t *p, const uint8_t *end, uint8_t *&out,
                       const uint8_t *limit, XlatState *st, PairMemo &memo) {
    return RunOf<jis_window_base>(form, p, end, out, limit, st, memo);
}

#if TXF_HAVE_JIS_AVX2
struct jis_window_avx2_steps {
    __attribute__((target("avx2"))) static uint64_t EscMask(const uint8_t *p) {
        return jis_window_avx2::EscMask(p);
    }
    __attribute__((target("avx2"))) static uint64_t HighMask(const uint8_t *p) {
        return jis_window_avx2::HighMask(p);
    }
    __attribute__((target("avx2"))) static uint64_t GraphicMask(const uint8_t *p, uint8_t half) {
        return jis_window_avx2::GraphicMask(p, half);
    }
    __attribute__((target("avx2"))) static void PairsToShiftJis(const uint8_t *p, uint8_t *out) {
        jis_window_avx2::PairsToShiftJis(p, out);
    }
};

__attribute__((target("avx2"), flatten)) const uint8_t *Avx2Run(HostForm form, const uint8_t *p,
                                                                const uint8_t *end, uint8_t *&out,
                                                                const uint8_t *limit, XlatState *st,
                                                                PairMemo &memo) {
    return RunOf<jis_window_avx2_steps>(form, p, end, out, limit, st, memo);
}
#endif

HostForm FormOf(uint16_t source) {
    if (source == kEuc) return HostForm::kEuc;
    return source == 55 || source == 56 ? HostForm::kEightBit : HostForm::kSevenBit;
}

// The runs of the common forms, when the codes in effect are theirs.
uint16_t CommonFormRun(StreamBuffer *s, XlatState *st, PairMemo &memo, const uint8_t *buf,
                       uint16_t n, uint16_t count, HostForm form) {
    const uint16_t high = st->hostHighCode, low = st->hostLowCode;
    if (form == HostForm::kSevenBit ? high != 0 : (high != st->source || low != 0)) return n;
    uint8_t *out = s->ptr;
    const uint8_t *const limit = out + s->count;
    const uint8_t *p = buf + n, *const end = buf + count;
#if TXF_HAVE_JIS_AVX2
    if (Avx2Enabled())
        p = Avx2Run(form, p, end, out, limit, st, memo);
    else
#endif
        p = BaseRun(form, p, end, out, limit, st, memo);
    s->count = static_cast<uint16_t>(limit - out);
    s->ptr = out;
    return static_cast<uint16_t>(p - buf);
}

// The common run straight into the stream's buffer when no text mode is below and no
// shift is pending: runs of bytes that stand for themselves are copied whole, pairs in
// the current kanji sets are converted in place, whole designations change the set.
// Stops at the first byte it does not take (another shift sequence, a pair cut by the
// block's end, a code of another kind) or when fewer than two bytes of room are left,
// so it never flushes; gives the offset it reached. The bytes are those the per-byte
// steps below give.
uint16_t PlainRun(StreamBuffer *s, XlatState *st, PairMemo &memo, const uint8_t *buf, uint16_t n,
                  uint16_t count, bool euc) {
    uint16_t low = st->hostLowCode;
    const uint16_t high = st->hostHighCode;
    bool lowJis = JisFamily(low);
    const bool highJis = JisFamily(high);
    uint8_t *out = s->ptr;
    uint16_t room = s->count;
    while (n < count && room >= 2) {
        const uint8_t b = buf[n];
        if (b == ESC && !euc) {
            const unsigned length = TakenSequence(st, buf, n, count, &low);
            if (length == 0) break;
            st->hostLowCode = low;
            lowJis = JisFamily(low);
            n = static_cast<uint16_t>(n + length);
            continue;
        }
        uint16_t code = low;
        if (b & 0x80) {
            if (euc && (b == 0x8E || b == 0x8F)) break;
            code = high;
            if (code == 0) {
                *out++ = b;
                --room;
                ++n;
                continue;
            }
            if (!highJis) break;
        } else if (low == 0) {
            // Seven-bit bytes that stand for themselves, up to the next high byte or ESC.
            const uint16_t limit = static_cast<uint16_t>(n + std::min<unsigned>(count - n, room));
            uint16_t end = n;
            while (end < limit && buf[end] < 0x80 && (euc || buf[end] != ESC)) ++end;
            const uint16_t k = static_cast<uint16_t>(end - n);
            std::memcpy(out, buf + n, k);
            out += k;
            room = static_cast<uint16_t>(room - k);
            n = end;
            continue;
        } else if (!lowJis) {
            break;
        }
        const uint8_t test = static_cast<uint8_t>(b | 0x80);
        if (test < 0xA1 || test > 0xFE) {
            *out++ = 0x20;
            --room;
            ++n;
            continue;
        }
        if (n + 1 >= count) break;
        // The run of pairs in this half. In codes 52 and 53 a seven-bit pair, in code 57 a pair
        // whose bytes are in the same half, is its JIS row and cell (no other step changes rows
        // 21h..7Eh) and converts by table; other pairs are looked up. A pair gives at most two
        // bytes, so the run takes as many pairs as the room holds.
        const uint8_t half = b & 0x80;
        const OtherPairs *const except = OtherPairsOf(code, half);
        const bool direct = code == kEuc || ((code == 52 || code == 53) && half == 0) ||
                            ArithmeticButFew(code, half);
        const uint8_t *p = buf + n;
        const uint8_t *end = p + 2 * std::min<unsigned>((count - n) / 2, room / 2u);
        uint8_t *o = out;
        while (p < end) {
            const uint8_t lead = p[0], trail = p[1];
            if (((lead ^ half) & 0x80) || !kJisForms.graphic[lead]) break;
            if (direct && !((lead ^ trail) & 0x80) && kJisForms.graphic[trail] &&
                !(except && except->flag[PairKey(p)])) {
                o[0] = kJisForms.lead[lead & 0x7F];
                o[1] = kJisForms.trail[lead & 1][trail & 0x7F];
                o += 2;
            } else {
                o = StoreLookedUp(memo, lead, trail, code, o);
            }
            p += 2;
        }
        room = static_cast<uint16_t>(room - (o - out));
        out = o;
        n = static_cast<uint16_t>(p - buf);
    }
    s->ptr = out;
    s->count = room;
    return n;
}

}  // namespace

bool DbcsWriteFastApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kDoubleByteWrite = XF_HOST_TO_MICRO | XF_ACTIVE;
    return fo->stream && !st->memCursor && (st->flags & kDoubleByteWrite) == kDoubleByteWrite &&
           st->target == kShiftJis && !st->kanaToHalf;
}

namespace {

// The decoder's state at each deferred flush of a WriteBatch: what the byte path changes
// between two flushes.
struct DecoderFields {
    XlatQueue outQueue;
    uint16_t shiftState, hostHighCode, hostLowCode;
};
struct SavedDecoder {
    XlatState *st;
    DecoderFields at[WriteBatch::kBlocks];
};

void SaveDecoder(void *context, unsigned block) {
    auto *saved = static_cast<SavedDecoder *>(context);
    const XlatState *st = saved->st;
    saved->at[block] = {st->outQueue, st->shiftState, st->hostHighCode, st->hostLowCode};
    // Bytes queued in the single-byte state are a released string that XlatPutByte is
    // writing: it goes on writing them (their results unseen) and clears the queue.
    if (st->shiftState == SHIFT_NONE) saved->at[block].outQueue.clear();
}

// Calls shorter than this fill at most a block or two: the batch's copies would cost more
// than the flushes they save.
constexpr uint16_t kBatchFrom = 2 * StreamBufferSize;

int16_t WriteRuns(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                  uint16_t *outCount);

}  // namespace

// A big call with no text mode below goes to DOS in writes of many blocks (WriteBatch);
// where one fails, the decoder is put back as the byte path leaves it at that flush.
int16_t DbcsWriteBlock(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                       uint16_t *outCount) {
    *outCount = 0;
    if (count >= kBatchFrom && !(fo->flags & FO_TEXT)) {
        WriteBatch batch;
        SavedDecoder saved{st, {}};
        if (batch.Begin(fo->stream, SaveDecoder, &saved)) {
            uint16_t done = 0;
            const int16_t rc = WriteRuns(fo, st, buf, count, &done);
            unsigned block = 0;
            if (!batch.End(&block)) {
                const DecoderFields &at = saved.at[block];
                st->outQueue = at.outQueue;
                st->shiftState = at.shiftState;
                st->hostHighCode = at.hostHighCode;
                st->hostLowCode = at.hostLowCode;
                return 0;
            }
            *outCount = done;
            return rc;
        }
    }
    return WriteRuns(fo, st, buf, count, outCount);
}

namespace {

int16_t WriteRuns(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                  uint16_t *outCount) {
    *outCount = 0;
    const bool euc = st->source == kEuc;
    const HostForm form = FormOf(st->source);
    PairMemo memo;
    uint16_t n = 0;
    const bool plain = !(fo->flags & FO_TEXT);
    while (n < count) {
        if (plain && st->shiftState == SHIFT_NONE && st->outQueue.empty()) {
            n = CommonFormRun(fo->stream, st, memo, buf, n, count, form);
            n = PlainRun(fo->stream, st, memo, buf, n, count, euc);
            if (n >= count) break;
        }
        const uint8_t b = buf[n];
        if (b == ESC && !euc && st->shiftState == SHIFT_NONE && st->outQueue.empty()) {
            // A whole designation: the byte path holds its bytes, then drops them and
            // changes the code for the bytes without the high bit.
            uint16_t code = 0;
            if (const unsigned length = TakenSequence(st, buf, n, count, &code)) {
                st->hostLowCode = code;
                n = static_cast<uint16_t>(n + length);
                continue;
            }
        }
        if (st->shiftState == SHIFT_NONE && st->outQueue.empty() && !(b == ESC && !euc) &&
            !(euc && (b == 0x8E || b == 0x8F))) {
            const uint16_t code = (b & 0x80) ? st->hostHighCode : st->hostLowCode;
            if (code == 0) {
                if (Put(fo, b) < 0) return 0;
                ++n;
                continue;
            }
            if (JisFamily(code)) {
                const uint8_t test = static_cast<uint8_t>(b | 0x80);
                if (test < 0xA1 || test > 0xFE) {
                    if (Put(fo, 0x20) < 0) return 0;
                    ++n;
                    continue;
                }
                if (n + 1 < count) {
                    // The pair as the byte path converts it when its second byte comes.
                    uint16_t r = 0;
                    if (!ArithmeticPair(code, b, buf[n + 1], &r) &&
                        !memo.Convert(static_cast<uint16_t>(b << 8 | buf[n + 1]), code, &r)) {
                        if (Put(fo, static_cast<uint8_t>(r >> 8)) < 0) return 0;  // one byte
                    } else {
                        Put(fo, static_cast<uint8_t>(r >> 8));  // its result goes unseen
                        if (Put(fo, static_cast<uint8_t>(r)) < 0) return 0;
                    }
                    n = static_cast<uint16_t>(n + 2);
                    continue;
                }
            }
        }
        if (XlatPutByte(fo, b) < 0) return 0;
        ++n;
    }
    *outCount = n;
    return 1;
}

}  // namespace

}  // namespace txf
