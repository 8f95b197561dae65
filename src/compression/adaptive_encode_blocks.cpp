// Methods 8 and 4 encoded a block at a time, by one loop for both. Its symbols are taken
// straight from the stream buffer: every byte for method 8, and for method 4 the stretches
// that the space code passes as they are (bytes below 0x80, no two spaces in a row); the
// bytes around which the space code does something go through the space encoder. The
// codes are packed in a 64-bit accumulator, eight bytes a store. The run layer and the
// frequency list are kept exactly as the byte loop keeps them, and turned back into its
// fields when the loop stops. The decoder is in adaptive_decode_blocks.cpp.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "compression/adaptive_blocks.h"
#include "compression/adaptive_code.h"
#include "compression/file_chain.h"
#include "compression/space_code.h"
#include "frame/host_config.h"
#include "streams/streams.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The symbols' loop has a form in x86-64 assembly beside the portable one, which the
// portable setting (TXFILE_NO_AVX2) and other processors take.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TXFILE_ENCODE_ASM 1
#else
#define TXFILE_ENCODE_ASM 0
#endif

namespace txf {

namespace {

// The code of each position: its bits left-aligned in the high 16 bits, its length in
// the low ones; one load instead of two.
struct PackedCodes {
    uint32_t code[256];
};
constexpr PackedCodes BuildPackedCodes() {
    PackedCodes t{};
    for (unsigned r = 0; r < 256; ++r)
        t.code[r] = static_cast<uint32_t>(kPosCodes.word[r]) << 16 | kPosCodes.length[r];
    return t;
}
constexpr PackedCodes kPacked = BuildPackedCodes();

// The code of each position right-aligned above its length (the low byte), for the
// symbols' loop, which shifts its accumulator left by the length and puts the code in.
constexpr PackedCodes BuildRightCodes() {
    PackedCodes t{};
    for (unsigned r = 0; r < 256; ++r) {
        const unsigned length = kPosCodes.length[r];
        t.code[r] = (static_cast<uint32_t>(kPosCodes.word[r]) >> (16 - length)) << 8 | length;
    }
    return t;
}
constexpr PackedCodes kRight = BuildRightCodes();

// The frequency list as the encoder keeps it while it runs, by symbol (its position and
// its count), by position (its symbol) and by count (countStart, the first position of
// each count). A value's position and count are then loads at its own index, not one
// after the other, and its update needs only the first entry of its count.
struct SymbolModel {
    alignas(64) uint8_t pos[256];
    alignas(64) uint8_t cnt[256];
    alignas(64) uint8_t sym[256];
    alignas(64) uint16_t start[256];
    uint32_t code[256];  // kRight, beside the rest for the symbols' loop

    // False when freqPos is not the inverse of freqList (the decoder keeps the list only),
    // or countStart is out of range: the byte loop then takes the call.
    bool Load(const CompressState &cs) {
        for (unsigned r = 0; r < 256; ++r) {
            const FreqEntry e = cs.freqList[r];
            if (cs.freqPos[e.symbol] != r || cs.countStart[r] > 256) return false;
            sym[r] = e.symbol;
            cnt[e.symbol] = e.count;
            pos[e.symbol] = static_cast<uint8_t>(r);
            start[r] = cs.countStart[r];
        }
        std::memcpy(code, kRight.code, sizeof code);
        return true;
    }
    void Store(CompressState &cs) const {
        for (unsigned r = 0; r < 256; ++r) {
            cs.freqList[r].symbol = sym[r];
            cs.freqList[r].count = cnt[sym[r]];
            cs.freqPos[r] = pos[r];
            cs.countStart[r] = start[r];
        }
    }

    // Counts one use of value v and gives its position before, as UpdateFreq: v's entry
    // takes the count c + 1 and swaps with u, the first entry of count c. A count that
    // reaches 255 halves them all.
    [[gnu::always_inline]] unsigned Use(unsigned v) {
        const unsigned r = Count(v);
        if (cnt[v] == 255) [[unlikely]]
            Halve();
        return r;
    }
    // The same without the halving, which the caller sees to when v's count is 255.
    [[gnu::always_inline]] unsigned Count(unsigned v) {
        const unsigned r = pos[v];
        const unsigned c = cnt[v];
        const unsigned t = start[c];
        const unsigned u = sym[t];
        sym[r] = static_cast<uint8_t>(u);
        sym[t] = static_cast<uint8_t>(v);
        pos[u] = static_cast<uint8_t>(r);
        pos[v] = static_cast<uint8_t>(t);
        cnt[v] = static_cast<uint8_t>(c + 1);
        start[c] = static_cast<uint16_t>(t + 1);
        return r;
    }

    // HalveCounts: every count halved. countStart[c] is the number of entries whose
    // count exceeds c, for every c; after the halving those exceed h whose count exceeded
    // 2h + 1 before, and none exceeds 128 or more. So the new starts are the old ones at
    // the odd counts, and the list's order stays.
    [[gnu::noinline]] void Halve() {
#if defined(__SSE2__)
        const __m128i low7 = _mm_set1_epi8(0x7F);
        for (unsigned s = 0; s < 256; s += 16) {
            auto *p = reinterpret_cast<__m128i *>(cnt + s);
            _mm_store_si128(p, _mm_and_si128(_mm_srli_epi16(_mm_load_si128(p), 1), low7));
        }
        for (unsigned h = 0; h < 128; h += 8) {
            const auto *p = reinterpret_cast<const __m128i *>(start + 2 * h);
            // The odd words of 16 starts, each below 257, packed into 8.
            const __m128i odd = _mm_packs_epi32(_mm_srli_epi32(_mm_load_si128(p), 16),
                                                _mm_srli_epi32(_mm_load_si128(p + 1), 16));
            _mm_store_si128(reinterpret_cast<__m128i *>(start + h), odd);
        }
        for (unsigned h = 128; h < 256; h += 8)
            _mm_store_si128(reinterpret_cast<__m128i *>(start + h), _mm_setzero_si128());
#else
        for (unsigned s = 0; s < 256; ++s) cnt[s] = static_cast<uint8_t>(cnt[s] >> 1);
        for (unsigned h = 0; h < 128; ++h) start[h] = start[2 * h + 1];
        for (unsigned h = 128; h < 256; ++h) start[h] = 0;
#endif
    }
};

// The length of the space code's plain stretch at p, of the n bytes there: bytes below
// 0x80, but a space that another follows, or that ends the bytes at hand (what follows it
// is not known yet).
unsigned SpacePlainLength(const uint8_t *p, unsigned n) {
    unsigned i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    for (; i + 17 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 1));
        const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(next, space));
        if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(x, pair))))
            return i + static_cast<unsigned>(__builtin_ctz(m));
    }
#endif
    for (; i < n; ++i) {
        const uint8_t b = p[i];
        if (b >= 0x80 || (b == 0x20 && (i + 1 == n || p[i + 1] == 0x20))) break;
    }
    return i;
}

// Method 8's symbols: every byte of the stream buffer is one.
struct RawSymbols {
    StreamBuffer *s;
    unsigned Stretch(const uint8_t **p) {
        *p = s->ptr;
        return s->count;
    }
    void Consume(unsigned k) {
        s->ptr += k;
        s->count = static_cast<uint16_t>(s->count - k);
    }
    int Get() { return StreamGetByte(s); }
};

// Method 4's symbols: the bytes of the space code of the file's reader chain, a plain
// stretch at a time when that chain is the stream itself.
template <class Chain>
struct SpaceSymbols {
    CompressState &cs;
    Chain io;
    unsigned Stretch(const uint8_t **p) {
        if constexpr (std::is_same_v<Chain, StreamChain>) {
            if (cs.spaceState != 0) return 0;
            *p = io.s->ptr;
            return SpacePlainLength(io.s->ptr, io.s->count);
        }
        return 0;
    }
    // k bytes of a stretch taken. After a single space the space encoder has read the
    // byte that follows it and keeps it in spacePending, which holds it on after it has
    // been handed out.
    void Consume(unsigned k) {
        if constexpr (std::is_same_v<Chain, StreamChain>) {
            StreamBuffer *s = io.s;
            const uint8_t *p = s->ptr;
            s->ptr += k;
            s->count = static_cast<uint16_t>(s->count - k);
            for (unsigned j = k; j-- > 0;) {  // the words of text are short: it is near
                if (p[j] != 0x20) continue;
                cs.spacePending = p[j + 1];
                if (j + 1 == k) {
                    ++s->ptr;
                    --s->count;
                    cs.spaceState = 1;
                }
                break;
            }
        }
    }
    int Get() { return SpaceEncodeNext(cs, io); }
};

// Where the codes go: `bits` code bits left-aligned in the accumulator, zeros below
// them. The whole bytes go to a staging area eight at a store (the bytes past them are
// scratch), and from there to the caller, who sees only the bytes the call stores. With
// the run layer.
struct Coder {
    uint64_t acc;
    unsigned bits;
    uint8_t *out;
    unsigned runState;
    int runPrev;

    [[gnu::always_inline]] void Code(SymbolModel &m, unsigned v) {
        const uint32_t c = kPacked.code[m.Use(v)];
        acc |= static_cast<uint64_t>(c >> 16) << (48 - bits);
        bits += c & 0xFF;
    }
    [[gnu::always_inline]] void Flush8() {
        const uint64_t be = __builtin_bswap64(acc);
        std::memcpy(out, &be, sizeof be);
        out += bits >> 3;
        acc <<= bits & ~7u;
        bits &= 7;
    }
};

// Symbols of states 0 to 2 from q up to end, until one takes the run to state 3 (a
// count comes next) or one's count reaches 255: the loop that carries nearly all of the
// work, each value a symbol, its code and its update, with every local in a register (the
// halving, a call, is left to the caller). Gives where it stopped.
//
// The codes gather right-aligned in `acc` (the `bits` low bits hold them, what lies
// above is scratch) and go out eight bytes a store after every four symbols: four codes
// of 11 bits at most over 7 bits left make 51. A symbol that differs from the one before
// leaves the run state at 1 and is all the loop sees in text; one equal to the one before
// goes the slow way, one at a time, where the run state is 1 more than before it: the
// state kept when the symbol before also went that way (`slowEnd` lies just past it),
// else 1. The codes' table is the model's copy, reached from the model's register.
template <bool kAsm>
[[gnu::noinline]] const uint8_t *RunSymbols(SymbolModel &m, Coder &coder, const uint8_t *q,
                                            const uint8_t *end) {
    unsigned bits = coder.bits;
    uint64_t acc = bits ? coder.acc >> (64 - bits) : 0;
    uint8_t *out = coder.out;
    unsigned runState = coder.runState;
    const uint8_t *slowEnd = q;  // the run state holds for the symbol before q
    auto prev = static_cast<unsigned>(coder.runPrev);  // a negative one matches no symbol
    // Codes symbol s and updates the model; gives s's count before.
    const auto symbol = [&](unsigned s) __attribute__((always_inline)) {
#if TXFILE_ENCODE_ASM
        if constexpr (kAsm) {
            // The same steps in the same order as below, each value in a register of its
            // own, so that the compiler neither spills them nor moves a load across the
            // stores before it. Every index is a byte or a count below 255.
            uint64_t r, c, t, u, sym = s;
            asm("movzbl (%[m],%[s]), %k[r]\n\t"
                "movzbl %c[cnt](%[m],%[s]), %k[c]\n\t"
                "movzwl %c[start](%[m],%[c],2), %k[t]\n\t"
                "movzbl %c[sym](%[m],%[t]), %k[u]\n\t"
                "movb %b[u], %c[sym](%[m],%[r])\n\t"
                "movb %b[s], %c[sym](%[m],%[t])\n\t"
                "movb %b[r], (%[m],%[u])\n\t"
                "movb %b[t], (%[m],%[s])\n\t"
                "leal 1(%k[c]), %k[u]\n\t"
                "movb %b[u], %c[cnt](%[m],%[s])\n\t"
                "leal 1(%k[t]), %k[u]\n\t"
                "movw %w[u], %c[start](%[m],%[c],2)\n\t"
                "movl %c[code](%[m],%[r],4), %%ecx\n\t"
                "shlq %%cl, %[acc]\n\t"
                "movzbl %%cl, %k[u]\n\t"
                "addl %k[u], %[bits]\n\t"
                "shrl $8, %%ecx\n\t"
                "orq %%rcx, %[acc]"
                : [acc] "+r"(acc), [bits] "+r"(bits), [r] "=&r"(r), [c] "=&r"(c), [t] "=&r"(t),
                  [u] "=&r"(u)
                : [m] "r"(&m), [s] "r"(sym), [cnt] "i"(offsetof(SymbolModel, cnt)),
                  [sym] "i"(offsetof(SymbolModel, sym)), [start] "i"(offsetof(SymbolModel, start)),
                  [code] "i"(offsetof(SymbolModel, code))
                : "rcx", "cc", "memory");
            return static_cast<unsigned>(c);
        }
#endif
#if defined(__GNUC__)
        // Keeps the compiler from merging the fast and the slow way's update into one
        // above their branch, where it runs out of registers.
        asm("" : "+r"(s));
#endif
        const unsigned r = m.pos[s];
        const unsigned c = m.cnt[s];
        const unsigned t = m.start[c];
        const unsigned u = m.sym[t];
        m.sym[r] = static_cast<uint8_t>(u);
        m.sym[t] = static_cast<uint8_t>(s);
        m.pos[u] = static_cast<uint8_t>(r);
        m.pos[s] = static_cast<uint8_t>(t);
        m.cnt[s] = static_cast<uint8_t>(c + 1);
        m.start[c] = static_cast<uint16_t>(t + 1);
        const uint32_t code = m.code[r];
        const unsigned length = code & 0xFF;
        acc = acc << length | code >> 8;
        bits += length;
        return c;
    };
    // The whole bytes out; bits is above 0 here.
    const auto flush = [&]() __attribute__((always_inline)) {
        const uint64_t be = __builtin_bswap64(acc << (64 - bits));
        std::memcpy(out, &be, sizeof be);
        out += bits >> 3;
        bits &= 7;
    };
    for (;;) {
        if (end - q < 4) {
            // The last few, one at a time (bits stays below 64: 7 + 3 * 11).
            for (; q != end; ++q) {
                const unsigned s = *q;
                if (s == prev) goto slow;
                prev = s;
                if (symbol(s) == 254) {
                    ++q;
                    goto stop;
                }
            }
            goto stop;
        }
        {
            const unsigned s0 = q[0];
            if (s0 == prev) [[unlikely]]
                goto slow;
            prev = s0;
            if (symbol(s0) == 254) [[unlikely]] {
                q += 1;
                goto stop;
            }
            const unsigned s1 = q[1];
            if (s1 == s0) [[unlikely]] {
                q += 1;
                goto slow;
            }
            prev = s1;
            if (symbol(s1) == 254) [[unlikely]] {
                q += 2;
                goto stop;
            }
            const unsigned s2 = q[2];
            if (s2 == s1) [[unlikely]] {
                q += 2;
                goto slow;
            }
            prev = s2;
            if (symbol(s2) == 254) [[unlikely]] {
                q += 3;
                goto stop;
            }
            const unsigned s3 = q[3];
            if (s3 == s2) [[unlikely]] {
                q += 3;
                goto slow;
            }
            prev = s3;
            const unsigned c = symbol(s3);
            q += 4;
            flush();
            if (c == 254) [[unlikely]]
                goto stop;
            continue;
        }
    slow:  // *q equals prev
        runState = (q == slowEnd ? runState : 1) + 1;
        {
            const unsigned c = symbol(*q);
            slowEnd = ++q;
            flush();
            if (runState == 3 || c == 254) goto stop;
        }
    }
stop:
    if (bits) flush();
    coder.acc = bits ? acc << (64 - bits) : 0;
    coder.bits = bits;
    coder.out = out;
    coder.runState = slowEnd == q ? runState : 1;
    coder.runPrev = static_cast<int>(prev);
    return q;
}

static_assert(offsetof(SymbolModel, pos) == 0,
              "the symbols' loop reaches pos at the model's address");

constexpr unsigned kStage = 4096;

// The encoder's block loop over `src`'s symbols. As AdaptiveEncodeRawBlock.
template <class Source>
int16_t EncodeCodes(CompressState &cs, Source src, uint8_t *buf, uint16_t count, uint16_t *stored) {
    *stored = 0;
    if (cs.runState > 4 || cs.bitCount > 24) return 1;
    SymbolModel model;
    if (!model.Load(cs)) return 1;
    const auto run = TXFILE_ENCODE_ASM && !Host().noAvx2 ? RunSymbols<true> : RunSymbols<false>;
    // A value is taken only while total < limit, where total is every bit queued in this
    // call, the whole bytes handed out included: while the bytes the call owes are not
    // all queued. Below fastLimit a value's whole bytes are all owed to the caller, as a
    // code has 11 bits at most.
    const unsigned limit = 8u * count;
    const unsigned fastLimit = limit > 11 ? limit - 11 : 0;
    uint8_t stage[kStage + 8];
    Coder k{static_cast<uint64_t>(cs.bitBuffer) << 32, cs.bitCount, stage, cs.runState, cs.runPrev};
    uint8_t *dst = buf;
    auto total = [&] { return 8 * static_cast<unsigned>((dst - buf) + (k.out - stage)) + k.bits; };
    auto drain = [&] {
        const auto n = static_cast<size_t>(k.out - stage);
        std::memcpy(dst, stage, n);
        dst += n;
        k.out = stage;
    };
    // The whole bytes of the accumulator that the call still owes.
    auto flushBytes = [&] {
        drain();
        while (k.bits >= 8 && dst < buf + count) {
            *dst++ = static_cast<uint8_t>(k.acc >> 56);
            k.acc <<= 8;
            k.bits -= 8;
        }
    };
    auto storeState = [&] {
        model.Store(cs);
        cs.bitBuffer = static_cast<uint32_t>(k.acc >> 32);
        cs.bitCount = static_cast<uint16_t>(k.bits);
        cs.runState = static_cast<uint16_t>(k.runState);
        cs.runPrev = static_cast<int16_t>(k.runPrev);
    };

    for (;;) {
        // Symbols at hand that are their own bytes: values from them while they last and
        // the call owes bytes well past them.
        const uint8_t *p = nullptr;
        unsigned n = 0;
        if (total() < fastLimit) n = src.Stretch(&p);
        unsigned i = 0;
        bool again = false;  // the source moved on under a count
        while (i < n) {
            if (stage + kStage - k.out < 2) drain();
            k.Flush8();
            const unsigned t = total();
            if (t >= fastLimit) break;
            if (k.runState < 3) {
                // As many values as may go without a check: each queues 11 bits at most,
                // and its whole bytes (two at most) fit in the stage.
                const unsigned values = std::min((fastLimit - t + 10) / 11,
                                                 static_cast<unsigned>(stage + kStage - k.out) / 2);
                const uint8_t *end = p + std::min(n, i + values);
                i = static_cast<unsigned>(run(model, k, p + i, end) - p);
                if (i != 0 && model.cnt[p[i - 1]] == 255) model.Halve();
            } else if (k.runState == 3) {
                // The count: copies of the symbol, at most 250; the symbol that stops it
                // (a 251st copy included) starts the next sequence.
                int c = 0, x;
                while (i < n && p[i] == k.runPrev && c < RunCountMax) ++i, ++c;
                if (i < n) {
                    x = p[i++];
                } else {  // the stopping symbol lies past the stretch
                    src.Consume(i);
                    i = n = 0;
                    again = true;
                    while ((x = src.Get()) == k.runPrev && x >= 0 && c < RunCountMax) ++c;
                }
                k.runPrev = x;
                k.runState = 4;
                k.Code(model, static_cast<unsigned>(c));
            } else {                       // 4: the symbol that stopped the count
                if (k.runPrev < 0) break;  // the end or a failure stopped it
                k.runState = 1;
                k.Code(model, static_cast<unsigned>(k.runPrev));
            }
        }
        src.Consume(i);
        if (again) continue;
        // One value at a time: past the stretch, and near the end of the buffer.
        flushBytes();
        if (total() >= limit) break;
        int v;
        if (k.runState < 3) {
            v = src.Get();
            const unsigned further = k.runState + 1;
            k.runState = v == k.runPrev ? further : 1;
            k.runPrev = v;
        } else if (k.runState == 3) {
            int c = 0, x;
            while ((x = src.Get()) == k.runPrev && x >= 0 && c < RunCountMax) ++c;
            k.runPrev = x;
            k.runState = 4;
            v = c;
        } else {
            k.runState = 1;
            v = k.runPrev;
        }
        if (v < 0) {
            // The byte loop meets the end (or the failure) with the whole bytes handed out.
            flushBytes();
            storeState();
            int16_t result;
            if (adaptive_detail::EndOfValues(cs, static_cast<int16_t>(v), &result)) {
                if (result == ByteFailed) return 0;
                if (result >= 0) *dst++ = static_cast<uint8_t>(result);
            }
            *stored = static_cast<uint16_t>(dst - buf);
            return 1;
        }
        k.Code(model, static_cast<unsigned>(v));
    }
    storeState();
    *stored = count;
    return 1;
}

}  // namespace

int16_t AdaptiveEncodeRawBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                               uint16_t *stored) {
    if (!s) {
        *stored = 0;
        return 1;
    }
    return EncodeCodes(cs, RawSymbols{s}, buf, count, stored);
}

int16_t AdaptiveEncodeTextBlock(CompressState &cs, FileObject *fo, uint8_t *buf, uint16_t count,
                                uint16_t *stored) {
    if (PlainFileChain(fo))
        return EncodeCodes(cs, SpaceSymbols<StreamChain>{cs, StreamChain{fo->stream}}, buf, count,
                           stored);
    return EncodeCodes(cs, SpaceSymbols<FileChain>{cs, FileChain{fo}}, buf, count, stored);
}

}  // namespace txf
