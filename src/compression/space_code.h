// Method 1, the space code: runs of 2 to 125 spaces become one byte 0x82..0xFD, a byte
// with its eighth bit set becomes 0xFE and its low seven bits, an end of record 0xFF.
#pragma once

#include "compression/compress_state.h"
#include "streams/file_object.h"

namespace txf {

constexpr int16_t SpaceRunMax = 125;

// Next byte of the space-coded stream of the chain's reader: 0..255, -1 at its end
// (again on every later call), -2 after a failure of the reader.
template <class Chain>
int16_t SpaceEncodeNext(CompressState &cs, Chain &io) {
    int16_t c;
    switch (cs.spaceState) {
        case 0:
            c = io.Get();
            break;
        case 1:
            c = cs.spacePending;
            break;
        case 2:
            cs.spaceState = 0;
            return cs.spacePending;
        default:
            return ByteFailed;
    }
    if (c < 0) return c;  // the state stays, so the end or failure repeats
    if (c == 0x20) {
        int16_t n = 0, d;
        do {
            if (n == SpaceRunMax) break;
            ++n;
            d = io.Get();
        } while (d == 0x20);
        // A space that stopped the run at its limit begins the next run.
        cs.spacePending = d;
        cs.spaceState = 1;
        return n == 1 ? 0x20 : static_cast<int16_t>(0x80 + n);
    }
    cs.spaceState = 0;
    if (c == EndOfRecord) return 0xFF;
    if (c >= 0x80) {
        cs.spacePending = c & 0x7F;
        cs.spaceState = 2;
        return 0xFE;
    }
    return c;
}

// Gives one value to the chain's writer and counts it in bytesOut; false on failure.
template <class Chain>
inline bool PutCounted(CompressState &cs, Chain &io, int16_t value) {
    if (io.Put(value) < 0) return false;
    ++cs.bytesOut;
    return true;
}

// Expands one byte of a space-coded stream into the chain's writer. Gives b, or -2
// when the writer failed.
template <class Chain>
int16_t SpaceDecodePut(CompressState &cs, Chain &io, uint8_t b) {
    if (cs.spaceState == 3) {
        cs.spaceState = 0;
        return PutCounted(cs, io, b | 0x80) ? b : ByteFailed;
    }
    if (b < 0x80) return PutCounted(cs, io, b) ? b : ByteFailed;
    if (b == 0xFF) return PutCounted(cs, io, EndOfRecord) ? b : ByteFailed;
    if (b == 0xFE) {
        cs.spaceState = 3;
        return b;
    }
    for (int n = b & 0x7F; n > 0; --n)
        if (!PutCounted(cs, io, 0x20)) return ByteFailed;
    return b;
}

}  // namespace txf
