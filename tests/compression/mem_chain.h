// An in-memory chain for the coders: the reader chain and the stream read from vectors,
// the writer chain and the stream write into vectors; either writer can be made to fail.
#pragma once

#include <cstdint>
#include <vector>

#include "compression/adaptive_code.h"
#include "compression/compress_state.h"
#include "compression/repeat_code.h"
#include "compression/space_code.h"

namespace txftest {

struct MemChain {
    std::vector<int16_t> in;  // values of the reader chain (EndOfRecord allowed)
    size_t inPos = 0;
    std::vector<uint8_t> raw;  // bytes of the stream
    size_t rawPos = 0;
    std::vector<int16_t> out;     // values given to the writer chain
    std::vector<uint8_t> rawOut;  // bytes given to the stream
    long putsLeft = -1;           // puts that still succeed; -1 without limit

    int16_t Get() { return inPos < in.size() ? in[inPos++] : txf::EndOfFile; }
    int16_t RawGet() { return rawPos < raw.size() ? raw[rawPos++] : txf::EndOfFile; }
    int16_t Put(int16_t v) {
        if (!Allow()) return txf::ByteFailed;
        out.push_back(v);
        return v;
    }
    int16_t RawPut(int16_t v) {
        if (!Allow()) return txf::ByteFailed;
        rawOut.push_back(static_cast<uint8_t>(v));
        return v & 0xFF;
    }

  private:
    bool Allow() {
        if (putsLeft == 0) return false;
        if (putsLeft > 0) --putsLeft;
        return true;
    }
};

inline txf::CompressState FreshState(uint16_t method) {
    txf::CompressState cs;
    txf::InitCompressState(&cs, method);
    return cs;
}

// One step of the method's encoder or decoder.
inline int16_t EncodeNext(txf::CompressState &cs, MemChain &io) {
    switch (cs.method) {
        case COMPRESS_SPACES:
            return txf::SpaceEncodeNext(cs, io);
        case COMPRESS_REPEATS:
            return txf::RepeatEncodeNext(cs, io);
        default:
            return txf::AdaptiveEncodeNext(cs, io);
    }
}
inline int16_t DecodePut(txf::CompressState &cs, MemChain &io, uint8_t b) {
    switch (cs.method) {
        case COMPRESS_SPACES:
            return txf::SpaceDecodePut(cs, io, b);
        case COMPRESS_REPEATS:
            return txf::RepeatDecodePut(cs, io, b);
        default:
            return txf::AdaptiveDecodePut(cs, io, b);
    }
}

// The whole compressed stream of a method over the chain's input.
inline std::vector<uint8_t> EncodeAll(txf::CompressState &cs, MemChain &io) {
    std::vector<uint8_t> coded;
    for (int16_t v; (v = EncodeNext(cs, io)) >= 0;) coded.push_back(static_cast<uint8_t>(v));
    return coded;
}

// Feeds a stream to a method's decoder; gives the number of bytes taken (stops at the
// first byte refused), or -2 on a failure.
inline long DecodeAll(txf::CompressState &cs, MemChain &io, const std::vector<uint8_t> &coded) {
    long taken = 0;
    for (uint8_t b : coded) {
        int16_t r = DecodePut(cs, io, b);
        if (r == txf::EndOfFile) break;
        if (r < 0) return txf::ByteFailed;
        ++taken;
    }
    return taken;
}

inline std::vector<int16_t> Values(const std::vector<uint8_t> &bytes) {
    return std::vector<int16_t>(bytes.begin(), bytes.end());
}

}  // namespace txftest
