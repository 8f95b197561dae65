// Methods 1 and 2 a block at a time. The encoders take stretches of plain bytes straight
// from the stream buffer into the caller's buffer, the decoders from the caller's bytes
// into an OutputBatch; the bytes around which the code does something go through the
// byte coders, which keep every field of the state as they always have.
#include "compression/literal_blocks.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compression/file_chain.h"
#include "compression/output_batch.h"
#include "compression/repeat_code.h"
#include "compression/space_code.h"

namespace txf {

namespace {

// The chain a decoder runs again on after a failed batch: it takes `left` values and
// fails on the next, as the stream's flush of the block that did not fit failed.
struct FailingSink {
    uint32_t left;
    int16_t Get() { return ByteFailed; }
    int16_t Put(int16_t) {
        if (left == 0) return ByteFailed;
        --left;
        return 0;
    }
};

#if defined(__SSE2__)
inline __m128i Load16(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
inline void Store16(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline unsigned Mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
#endif

// Copies the bytes of in[0, n) below 0x80 into out up to the first other one; gives how
// many. The decoders' copies may store up to 15 bytes more, inside out[0, n).
size_t CopyBelow80(const uint8_t *in, size_t n, uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = Load16(in + i);
        Store16(out + i, x);
        if (const unsigned m = Mask(x)) return i + static_cast<size_t>(__builtin_ctz(m));
    }
#endif
    for (; i < n && in[i] < 0x80; ++i) out[i] = in[i];
    return i;
}

// Copies the bytes of in[0, n) into out up to the first tilde; gives how many, and may
// store up to 15 bytes more, inside out[0, n).
size_t CopyUntilTilde(const uint8_t *in, size_t n, uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i tilde = _mm_set1_epi8(static_cast<char>(RepeatMark));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = Load16(in + i);
        Store16(out + i, x);
        if (const unsigned m = Mask(_mm_cmpeq_epi8(x, tilde)))
            return i + static_cast<size_t>(__builtin_ctz(m));
    }
#endif
    for (; i < n && in[i] != RepeatMark; ++i) out[i] = in[i];
    return i;
}

// The space code's plain stretch at in, of the `avail` bytes there, at most `limit`:
// bytes below 0x80 but a space that another follows, or that ends the bytes at hand
// (what follows it is not known yet). limit <= avail. Copied into out; gives how many.
size_t CopySpacePlain(const uint8_t *in, size_t avail, size_t limit, uint8_t *out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    for (; i + 16 <= limit && i + 17 <= avail; i += 16) {
        const __m128i x = Load16(in + i), next = Load16(in + i + 1);
        const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(next, space));
        if (const unsigned m = Mask(_mm_or_si128(x, pair))) {
            const auto k = static_cast<size_t>(__builtin_ctz(m));
            std::memcpy(out + i, in + i, k);
            return i + k;
        }
        Store16(out + i, x);
    }
#endif
    for (; i < limit; ++i) {
        const uint8_t b = in[i];
        if (b >= 0x80 || (b == 0x20 && (i + 1 == avail || in[i + 1] == 0x20))) break;
        out[i] = b;
    }
    return i;
}

// The last space of p[0, n), or nullptr; the words of text are short, so it is near.
inline const uint8_t *LastSpace(const uint8_t *p, size_t n) {
    while (n != 0)
        if (p[--n] == 0x20) return p + n;
    return nullptr;
}

// Whether the repeat encoder hands out a as it is when b and c follow it.
inline bool RepeatPlain(int a, int b, int c) { return a != RepeatMark && !(a == b && b == c); }

// The repeat code's plain stretch in state 2: the two values held (a1, a2), then the
// `avail` bytes at x, at most `limit` handed out. Each value handed out takes the next
// byte of x as the one read ahead. Copied into out; gives how many (as many bytes of x
// are used).
size_t CopyRepeatPlain(int a1, int a2, const uint8_t *x, size_t avail, size_t limit, uint8_t *out) {
    if (avail < 2 || limit == 0 || !RepeatPlain(a1, a2, x[0])) return 0;
    out[0] = static_cast<uint8_t>(a1);
    if (limit == 1 || !RepeatPlain(a2, x[0], x[1])) return 1;
    out[1] = static_cast<uint8_t>(a2);
    size_t m = 2, j = 0;  // out[m] would be x[j], read ahead up to x[j + 2]
#if defined(__SSE2__)
    const __m128i tilde = _mm_set1_epi8(static_cast<char>(RepeatMark));
    for (; m + 16 <= limit && j + 18 <= avail; m += 16, j += 16) {
        const __m128i v0 = Load16(x + j), v1 = Load16(x + j + 1), v2 = Load16(x + j + 2);
        const __m128i three = _mm_and_si128(_mm_cmpeq_epi8(v0, v1), _mm_cmpeq_epi8(v1, v2));
        if (const unsigned k = Mask(_mm_or_si128(_mm_cmpeq_epi8(v0, tilde), three))) {
            const auto plain = static_cast<size_t>(__builtin_ctz(k));
            std::memcpy(out + m, x + j, plain);
            return m + plain;
        }
        Store16(out + m, v0);
    }
#endif
    for (; m < limit && j + 2 < avail && RepeatPlain(x[j], x[j + 1], x[j + 2]); ++m, ++j)
        out[m] = x[j];
    return m;
}

// Runs a decoder's block step over buf into an OutputBatch, draining it whenever it is
// full. After a failed write the byte decoder runs again from the state at the start of
// the batch up to the put that the byte loop saw fail, so that the state and the bytes
// taken are the byte loop's.
template <class Step, class ByteDecoder>
int16_t DecodeBatched(CompressState &cs, StreamBuffer *s, const uint8_t *buf, uint16_t count,
                      uint16_t *taken, Step step, ByteDecoder byteDecoder) {
    if (count == 0) {
        *taken = 0;
        return 1;
    }
    OutputBatch out;
    if (!out.Begin(s)) return -1;
    CompressState atStart = cs;
    const uint8_t *in = buf, *batchStart = buf;
    const uint8_t *const end = buf + count;
    uint32_t startLength = out.Length(), failAt = 0;
    while (in < end) {
        in = step(in, end, out);
        if (out.Full()) {
            if (!out.Drain(&failAt)) goto failed;
            atStart = cs;
            batchStart = in;
            startLength = out.Length();
        }
    }
    if (!out.Finish(&failAt)) goto failed;
    *taken = count;
    return 1;

failed:
    cs = atStart;
    {
        FailingSink sink{failAt - startLength};
        for (const uint8_t *p = batchStart; p < end; ++p)
            if (byteDecoder(cs, sink, *p) < 0) break;
    }
    return 0;
}

}  // namespace

int16_t SpaceEncodeBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                         uint16_t *stored) {
    StreamChain io{s};
    uint16_t n = 0;
    while (n < count) {
        if (cs.spaceState == 0 && s->count >= 2) {
            const size_t k =
                CopySpacePlain(s->ptr, s->count, std::min<size_t>(s->count, count - n), buf + n);
            if (k != 0) {
                // The byte loop reads the byte after a space ahead and keeps it in
                // spacePending, where it stays after its turn.
                const uint8_t *space = LastSpace(s->ptr, k);
                s->ptr += k;
                s->count = static_cast<uint16_t>(s->count - k);
                n = static_cast<uint16_t>(n + k);
                if (space == s->ptr - 1) {
                    cs.spacePending = *s->ptr++;
                    --s->count;
                    cs.spaceState = 1;
                } else if (space) {
                    cs.spacePending = space[1];
                }
                continue;
            }
        }
        const int16_t v = SpaceEncodeNext(cs, io);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v);
    }
    *stored = n;
    return 1;
}

int16_t RepeatEncodeBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                          uint16_t *stored) {
    StreamChain io{s};
    uint16_t n = 0;
    while (n < count) {
        if (cs.repState == 2 && cs.repAhead1 >= 0 && cs.repAhead1 <= 0xFF && cs.repAhead2 >= 0 &&
            cs.repAhead2 <= 0xFF) {
            const size_t k =
                CopyRepeatPlain(cs.repAhead1, cs.repAhead2, s->ptr, s->count, count - n, buf + n);
            if (k != 0) {
                const uint8_t *x = s->ptr;
                cs.repAhead1 = k == 1 ? cs.repAhead2 : x[k - 2];
                cs.repAhead2 = x[k - 1];
                s->ptr += k;
                s->count = static_cast<uint16_t>(s->count - k);
                n = static_cast<uint16_t>(n + k);
                continue;
            }
        }
        const int16_t v = RepeatEncodeNext(cs, io);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v);
    }
    *stored = n;
    return 1;
}

int16_t SpaceDecodeBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf, uint16_t count,
                         uint16_t *taken) {
    auto step = [&cs](const uint8_t *in, const uint8_t *end, OutputBatch &out) {
        uint8_t *&op = out.Cursor();
        uint32_t put = 0;
        while (in < end && out.Length() < OutputBatch::kFull) {
            if (cs.spaceState == 3) {
                cs.spaceState = 0;
                *op++ = static_cast<uint8_t>(*in++ | 0x80);
                ++put;
                continue;
            }
            const size_t limit = std::min<size_t>(end - in, out.Room());
            const size_t k = CopyBelow80(in, limit, op);
            in += k;
            op += k;
            put += static_cast<uint32_t>(k);
            if (k == limit) break;
            const uint8_t b = *in++;
            if (b == 0xFF) {  // an end of record reaches the stream as its low byte
                *op++ = 0xFF;
                ++put;
            } else if (b == 0xFE) {
                cs.spaceState = 3;
            } else {
                const unsigned spaces = b & 0x7F;
                std::memset(op, 0x20, spaces);
                op += spaces;
                put += spaces;
            }
        }
        cs.bytesOut += put;
        return in;
    };
    auto byteDecoder = [](CompressState &state, FailingSink &sink, uint8_t b) {
        return SpaceDecodePut(state, sink, b);
    };
    return DecodeBatched(cs, s, buf, count, taken, step, byteDecoder);
}

int16_t RepeatDecodeBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf, uint16_t count,
                          uint16_t *taken) {
    if (cs.repState != 0 && cs.repState != 3 && cs.repState != 4) return -1;
    auto step = [&cs](const uint8_t *in, const uint8_t *end, OutputBatch &out) {
        uint8_t *&op = out.Cursor();
        uint32_t put = 0;
        while (in < end && out.Length() < OutputBatch::kFull) {
            if (cs.repState == 0) {
                const size_t limit = std::min<size_t>(end - in, out.Room());
                const size_t k = CopyUntilTilde(in, limit, op);
                in += k;
                op += k;
                put += static_cast<uint32_t>(k);
                if (k == limit) break;
                cs.repState = 3;  // the tilde
                ++in;
            } else if (cs.repState == 3) {
                cs.repCount = static_cast<int16_t>(*in++ - RepeatBias);
                cs.repState = 4;
            } else {
                const unsigned n = (cs.repCount & 0xFF) ? (cs.repCount & 0xFF) : 256;
                std::memset(op, *in++, n);
                op += n;
                put += n;
                cs.repState = 0;
            }
        }
        cs.bytesOut += put;
        return in;
    };
    auto byteDecoder = [](CompressState &state, FailingSink &sink, uint8_t b) {
        return RepeatDecodePut(state, sink, b);
    };
    return DecodeBatched(cs, s, buf, count, taken, step, byteDecoder);
}

}  // namespace txf
