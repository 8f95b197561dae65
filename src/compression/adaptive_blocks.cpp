// Methods 8 and 4 encoded a block at a time: the encoder takes the raw bytes straight
// from the stream buffer (method 8) or the space code's bytes (method 4) and packs the
// codes in a 64-bit accumulator. It keeps the run layer and the frequency list exactly as
// the byte loop does, and turns its accumulator back into the byte loop's fields when it
// stops. The decoder is in adaptive_decode_blocks.cpp.
#include "compression/adaptive_blocks.h"

#include <cstring>
#include <type_traits>

#include "compression/adaptive_code.h"
#include "compression/file_chain.h"
#include "compression/freq_model.h"
#include "streams/streams.h"

namespace txf {

namespace {

inline void StoreBigEndian32(uint8_t *p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// Method 8's symbols: the raw bytes of the stream buffer, its read cursor held in
// locals while the encoder runs.
class BufferReader {
  public:
    explicit BufferReader(StreamBuffer *s) : s_(s), ptr_(s->ptr), left_(s->count) {}

    // As StreamGetByte.
    int Get() {
        if (left_ != 0) {
            --left_;
            return *ptr_++;
        }
        Store();
        int v = StreamFill(s_);
        ptr_ = s_->ptr;
        left_ = s_->count;
        return v;
    }
    void Store() {
        s_->ptr = const_cast<uint8_t *>(ptr_);
        s_->count = static_cast<uint16_t>(left_);
    }

  private:
    StreamBuffer *s_;
    const uint8_t *ptr_;
    unsigned left_;
};

// Method 4's symbols: the bytes of the space code of the file's reader chain.
template <class Chain>
class SpaceSymbols {
  public:
    SpaceSymbols(CompressState &cs, Chain io) : cs_(cs), io_(io) {}
    int Get() {
        if constexpr (std::is_same_v<Chain, StreamChain>) {
            // A byte the space code passes as it is, straight from the stream buffer.
            StreamBuffer *s = io_.s;
            if (cs_.spaceState == 0 && s->count != 0 && *s->ptr < 0x80 && *s->ptr != 0x20) {
                --s->count;
                return *s->ptr++;
            }
        }
        return SpaceEncodeNext(cs_, io_);
    }
    void Store() {}

  private:
    CompressState &cs_;
    Chain io_;
};

// The encoder's block loop, its symbols from `in`. As AdaptiveEncodeRawBlock.
template <class Source>
int16_t EncodeCodes(CompressState &cs, Source in, uint8_t *buf, uint16_t count, uint16_t *stored) {
    *stored = 0;
    if (cs.runState > 4 || cs.bitCount > 24) return 1;
    // The accumulator: `bits` code bits left-aligned, zeros below them.
    uint64_t acc = static_cast<uint64_t>(cs.bitBuffer) << 32;
    unsigned bits = cs.bitCount;
    unsigned runState = cs.runState;
    int runPrev = cs.runPrev;
    uint8_t *out = buf;
    unsigned room = count;
    FreqModel model(cs);
    uint16_t *const entry = model.Entries();
    uint8_t *const pos = model.Positions();

    auto storeState = [&] {
        model.Store(cs, true);
        cs.bitBuffer = static_cast<uint32_t>(acc >> 32);
        cs.bitCount = static_cast<uint16_t>(bits);
        cs.runState = static_cast<uint16_t>(runState);
        cs.runPrev = static_cast<int16_t>(runPrev);
        in.Store();
    };

    for (;;) {
        if (bits >= 32 && room >= 4) {
            StoreBigEndian32(out, static_cast<uint32_t>(acc >> 32));
            out += 4;
            room -= 4;
            acc <<= 32;
            bits -= 32;
        }
        // The byte loop takes a value only while the bytes it owes are not all queued.
        if (bits >= 8 * room) break;
        int v;
        if (runState < 3) [[likely]] {
            // States 0 to 2: a symbol equal to the one before moves the run on; any
            // other starts it again at 1.
            v = in.Get();
            const unsigned further = runState + 1;
            runState = v == runPrev ? further : 1;
            runPrev = v;
        } else if (runState == 3) {
            int n = 0, x;
            // The symbol that stops the count, a 251st copy included, starts the next
            // sequence.
            while ((x = in.Get()) == runPrev && x >= 0 && n < RunCountMax) ++n;
            runPrev = x;
            runState = 4;
            v = n;
        } else {  // 4: the symbol that stopped the count
            runState = 1;
            v = runPrev;
        }
        if (v < 0) {
            // The byte loop meets the end (or the failure) with the whole bytes handed out.
            while (bits >= 8) {
                *out++ = static_cast<uint8_t>(acc >> 56);
                acc <<= 8;
                bits -= 8;
            }
            storeState();
            int16_t result;
            if (adaptive_detail::EndOfValues(cs, static_cast<int16_t>(v), &result)) {
                if (result == ByteFailed) return 0;
                if (result >= 0) *out++ = static_cast<uint8_t>(result);
            }
            *stored = static_cast<uint16_t>(out - buf);
            return 1;
        }
        const unsigned r = pos[v];
        acc |= static_cast<uint64_t>(kPosCodes.word[r]) << (48 - bits);
        bits += kPosCodes.length[r];
        const unsigned er = entry[r];
        const Moved m = UpdateModel(entry, r, er);
        pos[m.word >> 8] = static_cast<uint8_t>(r);
        pos[v] = static_cast<uint8_t>(m.to);
        if ((er & 0xFF) == 254) HalveModel(entry);
    }
    for (; room != 0; --room) {
        *out++ = static_cast<uint8_t>(acc >> 56);
        acc <<= 8;
        bits -= 8;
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
    return EncodeCodes(cs, BufferReader(s), buf, count, stored);
}

int16_t AdaptiveEncodeTextBlock(CompressState &cs, FileObject *fo, uint8_t *buf, uint16_t count,
                                uint16_t *stored) {
    if (PlainFileChain(fo))
        return EncodeCodes(cs, SpaceSymbols(cs, StreamChain{fo->stream}), buf, count, stored);
    return EncodeCodes(cs, SpaceSymbols(cs, FileChain{fo}), buf, count, stored);
}

}  // namespace txf
