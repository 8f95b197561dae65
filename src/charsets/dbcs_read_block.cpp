// The reader's block path when a Shift-JIS file goes out in a host double-byte code: a
// single byte that needs no shift back, and a whole pair that converts without a shift or
// a supplementary set, go from the stream buffer to the caller at once; everything else
// (half-width katakana, shift sequences, a pair cut by the buffer or the block, failed
// conversions, the end of the file) takes the byte path (XlatGetByte). For the host codes
// whose common pairs are JIS arithmetic (52, 53, 55, 57; and 54, 56, 73 but for the few
// pairs that their 1978 ordering moves, which a step swaps for their host form in place)
// whole runs of single bytes and of up to sixteen pairs go a step at a time
// (sjis_steps.h), with the shift sequence before them. The bytes are those of the byte
// path.
#include <cstddef>
#include <cstring>

#include "charsets/dbcs_stream.h"
#include "charsets/sjis_steps.h"
#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
#include "frame/host_config.h"
#include "streams/layer_hooks.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint16_t kShiftJis = 51;

// The shift sequences of the state, zero-padded to eight bytes so that a step stores one
// whole, and their lengths.
struct Shifts {
    uint8_t in[8] = {}, out[8] = {};
    unsigned inLength, outLength;
    explicit Shifts(const XlatState *st)
        : inLength(static_cast<unsigned>(std::strlen(st->kanjiIn))),
          outLength(static_cast<unsigned>(std::strlen(st->kanjiOut))) {
        std::memcpy(in, st->kanjiIn, inLength);
        std::memcpy(out, st->kanjiOut, outLength);
    }
};

// The high bit the step sets in both bytes of a pair for `target`, or -1 when the target's
// common pairs are not the JIS row and cell (with that bit) as a rule.
int PairHighBit(uint16_t target) {
    if (target == 52 || target == 53 || target == 54 || target == 73) return 0;
    if (target == 55 || target == 56 || target == 57) return 0x80;
    return -1;
}

// The JIS rows and cells 21h..7Eh whose host pair is not the JIS pair itself (with the
// target's high bit) for the 1978 orderings (54, 73 and 56): the exchanged pairs, the
// codes moved into the 1978 form and the box-drawing characters, from MicroToHostDbcs
// itself. A flag (1) for each by its Shift-JIS pair as it stands in the input (lead
// byte low), so that a step looks its pairs up before it has converted them; and the
// host pair of each by row and cell (first byte low), 0 for one that does not convert,
// which ends the step's run there.
struct MovedPairs {
    static constexpr unsigned kKeys = 0x10000;  // lead | trail << 8 of a Shift-JIS pair
    uint8_t flag[kKeys] = {};
    uint16_t host[94 * 94] = {};

    explicit MovedPairs(uint16_t target) {
        const int high = PairHighBit(target);
        for (unsigned row = 0x21; row <= 0x7E; ++row)
            for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
                const auto jis = static_cast<uint16_t>(row << 8 | cell);
                uint16_t r = JisToSjis(jis);
                const bool ok = MicroToHostDbcs(r, &r, target) != 0;
                if (ok && r == (jis | (high << 8 | high))) continue;
                const uint16_t sjis = JisToSjis(jis);
                flag[sjis >> 8 | (sjis & 0xFF) << 8] = 1;
                host[(row - 0x21) * 94 + (cell - 0x21)] =
                    ok ? static_cast<uint16_t>(r >> 8 | (r & 0xFF) << 8) : 0;
            }
    }
};

// Each table is built the first time its target is read (the builds are kept out of line,
// so that the compiler does not make them all at once).
template <uint16_t Target>
__attribute__((noinline)) const MovedPairs *MovedPairsFor() {
    static const MovedPairs table(Target);
    return &table;
}

const MovedPairs *MovedPairsOf(uint16_t target) {
    switch (target) {
        case 54:
            return MovedPairsFor<54>();
        case 56:
            return MovedPairsFor<56>();
        case 73:
            return MovedPairsFor<73>();
        default:
            return nullptr;
    }
}

// The pairs of `moved` among the first `taken` a step takes at `in` (the Shift-JIS
// input): bit i for pair i. All sixteen are looked up and their flags ORed first: a step
// seldom holds one, and the pairs past `taken` (whatever bytes they are) only make the
// exact count run. The keys come from the input, four pairs to a load, so that the
// lookups need not wait for the step's conversion.
inline unsigned MovedMask(const MovedPairs *moved, const uint8_t *in, unsigned taken) {
    const auto key = [in](unsigned i) {
        uint16_t pair;
        std::memcpy(&pair, in + 2 * i, 2);
        return pair;
    };
    uint64_t words[4];
    for (unsigned w = 0; w < 4; ++w) std::memcpy(&words[w], in + 8 * w, 8);
    uint8_t any = 0;
    for (const uint64_t word : words)
        for (unsigned j = 0; j < 4; ++j)
            any = static_cast<uint8_t>(any | moved->flag[static_cast<uint16_t>(word >> 16 * j)]);
    if (any == 0) return 0;
    unsigned mask = 0;
    for (unsigned i = 0; i < taken; ++i) mask |= unsigned{moved->flag[key(i)]} << i;
    return mask;
}

// The moved pairs of `mask` (of the `taken` a step stored at out) put in their host
// form; gives how many of the pairs stand, up to the first that does not convert.
inline unsigned SwapMoved(const MovedPairs *moved, uint8_t *out, unsigned taken, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) {
        const auto i = static_cast<unsigned>(__builtin_ctz(mask));
        const unsigned row = (out[2 * i] & 0x7Fu) - 0x21, cell = (out[2 * i + 1] & 0x7Fu) - 0x21;
        const uint16_t host = moved->host[row * 94 + cell];
        if (host == 0) return i;
        std::memcpy(out + 2 * i, &host, 2);
    }
    return taken;
}

// The input of a run: avail bytes at `at`, after which `padding` more can be read (bytes no
// step takes); the run gives the bytes it used.
struct Input {
    const uint8_t *at;
    uint16_t avail;
    ptrdiff_t padding;
    uint16_t used = 0;
};
constexpr ptrdiff_t kPadding = 96;                     // the most a step reads past its start
constexpr uint16_t kStepStates = SHIFT_EXT_KANJI + 1;  // the reader's states: 0, 1, 3 and 4

// Whole runs straight from the stream buffer into buf[n, count): single bytes below 80h
// (after the way back to single bytes, when shifted out) and pairs the step takes (after
// the way into the kanji set, or back from katakana, as Kanji() gives). While 64 bytes of
// input and 80 of room are left, a step takes a run of single bytes and the pairs after it
// at once, without a branch between them; then a run of either kind a step. Stops when
// fewer than 32 bytes of input or 38 of room are left, or at a byte no step takes; gives
// the offset it reached.
template <class Steps, bool kMoved>
__attribute__((always_inline)) inline uint16_t StepRun(Input &in, XlatState *st, uint8_t *buf,
                                                       uint16_t n, uint16_t count, uint8_t high,
                                                       const MovedPairs *moved) {
    const Shifts shifts(st);
    if (st->shiftState >= kStepStates) return n;  // not a state of the reader's
    const uint8_t *p = in.at;
    const uint8_t *const end = p + in.avail;
    // Where the steps stop for want of input: the bytes readable after the end count.
    const uint8_t *const readable = end + in.padding;
    uint8_t *out = buf + n;
    const uint8_t *const limit = buf + count;
    uint16_t state = st->shiftState;
    // The way into pairs from a state, and the state after it.
    const auto into = [&](uint16_t from, const uint8_t **seq, unsigned *length) {
        if (from != SHIFT_KANJI && shifts.inLength != 0) {
            *seq = shifts.in;
            *length = shifts.inLength;
            return uint16_t{SHIFT_KANJI};
        }
        if (from == SHIFT_KANA && shifts.outLength != 0) {
            *seq = shifts.out;
            *length = shifts.outLength;
            return uint16_t{SHIFT_NONE};
        }
        *seq = shifts.in;
        *length = 0;
        return from;
    };
    // Segments: the marks of a window of 64 bytes give each step's single bytes and pairs
    // by bit operations alone, so that no step waits for the vector work of the one
    // before; a window serves the steps that start in its first half.
    constexpr ptrdiff_t kSegmentInput = 96;  // a window, and the pairs of its last step
    constexpr ptrdiff_t kSegmentRoom = 80;   // back (4), singles (32), into (6), pairs (32)
    // The sequences of a step by the state it starts in and whether it starts with single
    // bytes, looked up rather than branched on: the way back before the single bytes and
    // the state after it, then the way into pairs after them (its bytes, zero-padded) and
    // the state after that.
    struct Move {
        uint64_t seq;
        uint8_t backLength, single, inLength, kanji;
    };
    static_assert(kStepStates <= 0x100);
    Move moves[2 * kStepStates];  // by state * 2 + (single bytes first)
    for (uint16_t from = 0; from < kStepStates; ++from)
        for (unsigned singles = 0; singles < 2; ++singles) {
            Move &m = moves[2 * from + singles];
            const bool back = singles && from != SHIFT_NONE && shifts.outLength != 0;
            m.backLength = static_cast<uint8_t>(back ? shifts.outLength : 0);
            m.single = static_cast<uint8_t>(back ? uint16_t{SHIFT_NONE} : from);
            const uint8_t *seq = nullptr;
            unsigned length = 0;
            m.kanji = static_cast<uint8_t>(into(m.single, &seq, &length));
            m.inLength = static_cast<uint8_t>(length);
            std::memcpy(&m.seq, seq, 8);
        }
    uint64_t backSeq;
    std::memcpy(&backSeq, shifts.out, 8);
    if (readable - p >= kSegmentInput && limit - out >= kSegmentRoom) {
        // The last places a step may start at and store at.
        const uint8_t *const lastInput = readable - kSegmentInput;
        const uint8_t *const lastRoom = limit - kSegmentRoom;
        const uint8_t *window = p;
        Marks marks = Steps::Mark(p);
        for (;;) {
            const auto at = static_cast<unsigned>(p - window);
            const unsigned k = SinglesAt(marks, at);
            unsigned taken = PairsAt(marks, at + k);
            if (k + taken == 0) break;
            const Move &m = moves[2 * state + (k != 0)];
            uint8_t *o = out;
            std::memcpy(o, &backSeq, 8);
            o += m.backLength;
            Steps::Copy(p, o);
            o += k;
            std::memcpy(o, &m.seq, 8);
            Steps::ConvertPairs(p + k, o + m.inLength, high);
            if (kMoved) {
                // The pairs the 1978 ordering moves are swapped in place, a step's all at once.
                const unsigned mask = MovedMask(moved, p + k, taken);
                if (mask != 0) {
                    taken = SwapMoved(moved, o + m.inLength, taken, mask);
                    if (k + taken == 0) break;  // nothing stored counts: `single` is `state` here
                }
            }
            const unsigned any = taken != 0;
            state = any ? m.kanji : m.single;
            o += (m.inLength + 2 * taken) & (0u - any);
            p += k + 2 * taken;
            out = o;
            if (out > lastRoom) break;
            if (p >= window + 32) {
                if (p > lastInput) break;
                window = p;
                marks = Steps::Mark(p);
            }
        }
    }
    constexpr ptrdiff_t kRoom = kSjisStepBytes + 6;  // a step's store after a sequence
    while (readable - p >= kSjisStepBytes && p < end && limit - out >= kRoom) {
        if (*p < 0x80) {
            if (state != SHIFT_NONE && shifts.outLength != 0) {
                std::memcpy(out, shifts.out, 8);
                out += shifts.outLength;
                state = SHIFT_NONE;
            }
            std::memcpy(out, p, kSjisStepBytes);
            const unsigned k = Steps::LowRun(p);
            p += k;
            out += k;
            continue;
        }
        const uint8_t *seq = nullptr;
        unsigned length = 0;
        const uint16_t kanji = into(state, &seq, &length);
        std::memcpy(out, seq, 8);
        unsigned taken = Steps::PairsToJis(p, out + length, high);
        if (kMoved) {
            const unsigned mask = MovedMask(moved, p, taken);
            if (mask != 0) taken = SwapMoved(moved, out + length, taken, mask);
        }
        if (taken == 0) break;
        state = kanji;
        p += 2 * taken;
        out += length + 2 * taken;
    }
    st->shiftState = state;
    in.used = static_cast<uint16_t>(p - in.at);
    return static_cast<uint16_t>(out - buf);
}

// The steps as the run takes them, in their SSE2 (or portable) and AVX2 forms.
struct BaseSteps {
    static Marks Mark(const uint8_t *p) { return sjis_step::Mark(p); }
    static void Copy(const uint8_t *p, uint8_t *out) { std::memcpy(out, p, kSjisStepBytes); }
    static void ConvertPairs(const uint8_t *p, uint8_t *out, uint8_t high) {
        sjis_step::ConvertPairs(p, out, high);
    }
    static unsigned LowRun(const uint8_t *p) { return sjis_step::LowRun(p); }
    static unsigned PairsToJis(const uint8_t *p, uint8_t *out, uint8_t high) {
        return sjis_step::PairsToJis(p, out, high);
    }
};

// Each form twice: for the codes with pairs their ordering moves and for the others, which
// then carry no check of their own.
template <bool kMoved>
uint16_t BaseStepRun(Input &in, XlatState *st, uint8_t *buf, uint16_t n, uint16_t count,
                     uint8_t high, const MovedPairs *moved) {
    return StepRun<BaseSteps, kMoved>(in, st, buf, n, count, high, moved);
}

#if TXF_HAVE_SJIS_AVX2
struct Avx2Steps {
    __attribute__((target("avx2"))) static Marks Mark(const uint8_t *p) {
        return sjis_avx2::Mark(p);
    }
    __attribute__((target("avx2"))) static void Copy(const uint8_t *p, uint8_t *out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), sjis_avx2::Load(p));
    }
    __attribute__((target("avx2"))) static void ConvertPairs(const uint8_t *p, uint8_t *out,
                                                             uint8_t high) {
        sjis_avx2::ConvertPairs(p, out, high);
    }
    __attribute__((target("avx2"))) static unsigned LowRun(const uint8_t *p) {
        return sjis_avx2::LowRun(p);
    }
    __attribute__((target("avx2"))) static unsigned PairsToJis(const uint8_t *p, uint8_t *out,
                                                               uint8_t high) {
        return sjis_avx2::PairsToJis(p, out, high);
    }
};

template <bool kMoved>
__attribute__((target("avx2"), flatten)) uint16_t Avx2StepRun(Input &in, XlatState *st,
                                                              uint8_t *buf, uint16_t n,
                                                              uint16_t count, uint8_t high,
                                                              const MovedPairs *moved) {
    return StepRun<Avx2Steps, kMoved>(in, st, buf, n, count, high, moved);
}
#endif

using StepRunFn = uint16_t (*)(Input &, XlatState *, uint8_t *, uint16_t, uint16_t, uint8_t,
                               const MovedPairs *);

StepRunFn ChosenStepRun(bool moved) {
#if TXF_HAVE_SJIS_AVX2
    if (Avx2Enabled()) return moved ? Avx2StepRun<true> : Avx2StepRun<false>;
#endif
    return moved ? BaseStepRun<true> : BaseStepRun<false>;
}

}  // namespace

bool DbcsReadFastApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kDoubleByteRead = XF_MICRO_TO_HOST | XF_ACTIVE;
    return !st->unicode && fo->stream && !(fo->flags & FO_TEXT) && !st->memCursor &&
           (st->flags & kDoubleByteRead) == kDoubleByteRead && st->source == kShiftJis &&
           !st->kanaToFull;
}

int16_t DbcsReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                      uint16_t *outCount) {
    *outCount = 0;
    StreamBuffer *s = fo->stream;
    uint16_t n = 0;
    const int high = PairHighBit(st->target);
    const MovedPairs *moved = MovedPairsOf(st->target);
    const StepRunFn stepRun = high >= 0 ? ChosenStepRun(moved != nullptr) : nullptr;
    while (n < count) {
        if (st->outQueue.empty() && st->inQueue.empty() && s->count != 0) {
            if (high >= 0 && s->count >= 2) {
                // Short of a window's bytes, the steps go over a copy padded with FFh,
                // a byte no step takes, so that they run up to the buffer's last pair.
                alignas(32) uint8_t padded[2 * kPadding];
                Input in{s->ptr, s->count, 0};
                if (s->count < kPadding) {
                    std::memcpy(padded, s->ptr, s->count);
                    std::memset(padded + s->count, 0xFF, sizeof padded - s->count);
                    in = Input{padded, s->count, kPadding};
                }
                n = stepRun(in, st, buf, n, count, static_cast<uint8_t>(high), moved);
                s->ptr += in.used;
                s->count = static_cast<uint16_t>(s->count - in.used);
            }
            if (n >= count || s->count == 0) continue;
            if (int k = PlainHostStep(st, s->ptr, s->count, buf + n, count - n)) {
                n = static_cast<uint16_t>(n + k);
                s->ptr += k;
                s->count = static_cast<uint16_t>(s->count - k);
                continue;
            }
        }
        int16_t v = XlatGetByte(fo);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    *outCount = n;
    return 1;
}

}  // namespace txf
