// Method 2, the tilde repeat code: a run of 3 to 223 equal values becomes 0x7E, the run
// length + 32, the byte; a tilde of the data becomes 0x7E 0x21 0x7E.
#pragma once

#include "compression/compress_state.h"
#include "compression/space_code.h"
#include "streams/file_object.h"

namespace txf {

constexpr int16_t RepeatMark = 0x7E;
constexpr int16_t RepeatRunMax = 223;
constexpr int16_t RepeatBias = 32;

// Next byte of the repeat-coded stream of the chain's reader. Reads two values ahead,
// kept in repAhead1 and repAhead2. Values are compared whole and handed out as they are;
// the caller keeps their low eight bits.
template <class Chain>
int16_t RepeatEncodeNext(CompressState &cs, Chain &io) {
    int16_t a, b, c;
    switch (cs.repState) {
        case 0:
            a = io.Get();
            b = io.Get();
            c = io.Get();
            break;
        case 1:
            a = cs.repAhead1;
            b = io.Get();
            c = io.Get();
            break;
        case 2:
            a = cs.repAhead1;
            b = cs.repAhead2;
            c = io.Get();
            break;
        case 3:
            cs.repState = 4;
            return static_cast<int16_t>(cs.repCount + RepeatBias);
        case 4:
            cs.repState = cs.repNextState;
            return cs.repByte;
        default:
            return ByteFailed;
    }
    if (a < 0) return a;  // the state stays, so the end is reported again
    if (a == RepeatMark) {
        cs.repByte = RepeatMark;
        cs.repCount = 1;
        cs.repAhead1 = b;
        cs.repAhead2 = c;
        cs.repNextState = 2;
        cs.repState = 3;
        return RepeatMark;
    }
    if (a == b && b == c) {
        int16_t n = 3, d;
        while ((d = io.Get()) == a && n < RepeatRunMax) ++n;
        cs.repAhead1 = d;
        cs.repByte = a;
        cs.repCount = n;
        cs.repNextState = 1;
        cs.repState = 3;
        return RepeatMark;
    }
    cs.repAhead1 = b;
    cs.repAhead2 = c;
    cs.repState = 2;
    return a;
}

// Expands one byte of a repeat-coded stream into the chain's writer. Gives b, or -2
// when the writer failed or the state is not one this decoder sets.
template <class Chain>
int16_t RepeatDecodePut(CompressState &cs, Chain &io, uint8_t b) {
    switch (cs.repState) {
        case 0:
            if (b == RepeatMark) {
                cs.repState = 3;
                return b;
            }
            return PutCounted(cs, io, b) ? b : ByteFailed;
        case 3:
            cs.repCount = static_cast<int16_t>(b - RepeatBias);
            cs.repState = 4;
            return b;
        case 4: {
            cs.repState = 0;
            int n = cs.repCount & 0xFF;
            if (n == 0) n = 256;
            for (; n > 0; --n)
                if (!PutCounted(cs, io, b)) return ByteFailed;
            return b;
        }
        default:
            return ByteFailed;
    }
}

}  // namespace txf
