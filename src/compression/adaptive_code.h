// Methods 4 and 8, the adaptive frequency code. Symbols (the space-coded stream for
// method 4, the raw bytes of the stream for method 8) pass a run layer that replaces
// what follows three equal symbols by a repeat count, and each value is then sent as the
// prefix code of its position in a frequency list that both sides keep in step.
#pragma once

#include <cstdint>

#include "compression/compress_state.h"
#include "compression/space_code.h"
#include "streams/file_object.h"

namespace txf {

// Start of each 3-bit class of positions; class k carries max(k, 1) offset bits.
constexpr uint16_t ClassBase[8] = {0, 2, 4, 8, 16, 32, 64, 128};

struct PosCodeTable {
    uint16_t word[256];
    uint8_t length[256];
};

// Position r: its 3-bit class k, then r - ClassBase[k] in max(k, 1) bits; position 255
// is class 7 with an all-ones offset followed by a 0 bit.
constexpr PosCodeTable BuildPosCodes() {
    PosCodeTable t{};
    for (int r = 0; r < 255; ++r) {
        int k = 7;
        while (ClassBase[k] > r) --k;
        int m = k == 0 ? 1 : k;
        unsigned code = (static_cast<unsigned>(k) << m) | static_cast<unsigned>(r - ClassBase[k]);
        int length = 3 + m;
        t.word[r] = static_cast<uint16_t>(code << (16 - length));
        t.length[r] = static_cast<uint8_t>(length);
    }
    t.word[255] = 0xFFC0;
    t.length[255] = 11;
    return t;
}

inline constexpr PosCodeTable kPosCodes = BuildPosCodes();
// The code of each position, left-aligned in 16 bits, and its length in bits.
inline constexpr const uint16_t *PosCodeWord = kPosCodes.word;
inline constexpr const uint8_t *PosCodeLength = kPosCodes.length;
// End of stream: class 7, offset all ones, then a 1 bit (position 255 ends with a 0).
constexpr uint16_t END_CODE = 0xFFE0;
constexpr uint8_t EndCodeLength = 11;

constexpr int16_t RunCountMax = 250;

// Sets starts[c], for every count c, to the number of entries whose count exceeds c,
// given countAt(i), the count at position i, in descending order, and n, the number of
// entries whose count is above 0 (which exceed count 0). A count some entry has gets
// its first position (the last the backward pass stores); one that none has gets that
// of the next count below that one has, where the prefix minimum leaves it.
template <class CountAt>
void FillCountStarts(uint16_t *starts, unsigned n, CountAt countAt) {
    for (unsigned c = 0; c < 256; ++c) starts[c] = 0xFFFF;
    for (unsigned i = n; i-- > 0;) starts[countAt(i)] = static_cast<uint16_t>(i);
    starts[0] = static_cast<uint16_t>(n);
    unsigned least = n;
    for (unsigned c = 1; c < 256; ++c) {
        least = starts[c] < least ? starts[c] : least;
        starts[c] = static_cast<uint16_t>(least);
    }
}

// Replaces every count of the frequency list by its half, rounded down.
void HalveCounts(CompressState &cs);
// Counts one more use of position r and moves its entry up in front of the entries it
// now outnumbers: the count grows to c and, when entries above it have smaller counts,
// r swaps with the first of them (the first entry of count c - 1, as the counts run in
// descending order). A count reaching 255 halves them all.
inline void UpdateFreq(CompressState &cs, uint16_t r) {
    FreqEntry *list = cs.freqList;
    unsigned c = ++list[r].count;
    unsigned t = cs.countStart[c - 1];
    if (t != r) {
        FreqEntry moved = list[r];
        list[r] = list[t];
        list[t] = moved;
        cs.freqPos[list[r].symbol] = static_cast<uint8_t>(r);
        cs.freqPos[list[t].symbol] = static_cast<uint8_t>(t);
    }
    // One entry more exceeds c - 1; the number that exceed any other count stays.
    cs.countStart[c - 1] = static_cast<uint16_t>(t + 1);
    if (c == 255) HalveCounts(cs);
}

namespace adaptive_detail {

// Appends the code of position r (or END_CODE) to the bit queue.
inline void QueueBits(CompressState &cs, uint16_t word, uint8_t length) {
    cs.bitBuffer |= static_cast<uint32_t>(word) << (16 - cs.bitCount);
    cs.bitCount = static_cast<uint16_t>(cs.bitCount + length);
}

inline int16_t TakeByte(CompressState &cs) {
    int16_t out = static_cast<int16_t>(cs.bitBuffer >> 24);
    cs.bitBuffer <<= 8;
    cs.bitCount = static_cast<uint16_t>(cs.bitCount - 8);
    return out;
}

template <class Chain>
int16_t NextSymbol(CompressState &cs, Chain &io) {
    return cs.method == COMPRESS_TEXT ? SpaceEncodeNext(cs, io) : io.RawGet();
}

// Next value of the run layer: a symbol, a repeat count, -1 at the end, -2 on failure
// (also for a state this encoder never sets).
template <class Chain>
int16_t RunLayerNext(CompressState &cs, Chain &io) {
    int16_t s;
    switch (cs.runState) {
        case 0:
            s = NextSymbol(cs, io);
            cs.runPrev = s;
            cs.runState = 1;
            return s;
        case 1:
            s = NextSymbol(cs, io);
            if (s == cs.runPrev)
                cs.runState = 2;
            else
                cs.runPrev = s;
            return s;
        case 2:
            s = NextSymbol(cs, io);
            if (s == cs.runPrev) {
                cs.runState = 3;
            } else {
                cs.runPrev = s;
                cs.runState = 1;
            }
            return s;
        case 3: {
            int16_t n = 0;
            // The symbol that stops the count, a 251st copy included, starts the next
            // sequence.
            while ((s = NextSymbol(cs, io)) == cs.runPrev && s >= 0 && n < RunCountMax) ++n;
            cs.runPrev = s;
            cs.runState = 4;
            return n;
        }
        case 4:
            cs.runState = 1;
            return cs.runPrev;
        case 5:
        case 6:
            return EndOfFile;
        default:
            return ByteFailed;
    }
}

// What a negative value of the run layer does to the stream: true when the byte call
// returns *result (-1 at the end, -2 on a failure, or the last partial byte filled with
// 1 bits), false when END_CODE was queued and whole bytes wait.
inline bool EndOfValues(CompressState &cs, int16_t v, int16_t *result) {
    if (v == ByteFailed) {
        *result = ByteFailed;
        return true;
    }
    switch (cs.runState) {
        case 1:
        case 2:
        case 3:
        case 4:
            if (cs.bitCount == 0) {  // the code ends on a byte boundary
                cs.runState = 5;
                *result = EndOfFile;
                return true;
            }
            QueueBits(cs, END_CODE, EndCodeLength);
            cs.runState = 6;
            return false;
        case 6:
            if (cs.bitCount == 0) {
                cs.runState = 5;
                *result = EndOfFile;
                return true;
            }
            // Fill the last partial byte with 1 bits.
            *result = static_cast<int16_t>((cs.bitBuffer >> 24) | (0xFFu >> cs.bitCount));
            cs.bitBuffer = 0;
            cs.bitCount = 0;
            cs.runState = 5;
            return true;
        default:
            *result = EndOfFile;
            return true;
    }
}

}  // namespace adaptive_detail

// Next byte of the adaptive-coded stream: 0..255, -1 once the stream has ended (on every
// later call too), -2 on a failure of the symbol source.
template <class Chain>
int16_t AdaptiveEncodeNext(CompressState &cs, Chain &io) {
    using namespace adaptive_detail;
    while (cs.bitCount < 8) {
        int16_t v = RunLayerNext(cs, io);
        if (v >= 0) {
            uint16_t r = cs.freqPos[v];
            QueueBits(cs, PosCodeWord[r], PosCodeLength[r]);
            UpdateFreq(cs, r);
            continue;
        }
        int16_t result;
        if (EndOfValues(cs, v, &result)) return result;
    }
    return TakeByte(cs);
}

// Hands one decoded symbol on: to the space decoder for method 4, to the stream for
// method 8.
template <class Chain>
int16_t AdaptivePutSymbol(CompressState &cs, Chain &io, int16_t s) {
    if (cs.method == COMPRESS_TEXT)
        return SpaceDecodePut(cs, io, static_cast<uint8_t>(s)) < 0 ? ByteFailed : s;
    return io.RawPut(s) < 0 ? ByteFailed : s;
}

// Takes one byte of an adaptive-coded stream. Gives b when it was taken, -1 when the
// stream has ended (END_CODE lies in this byte or before it, so the byte is not taken),
// -2 when writing the expansion failed or the state is not one this decoder sets.
template <class Chain>
int16_t AdaptiveDecodePut(CompressState &cs, Chain &io, uint8_t b) {
    cs.inWord = static_cast<uint16_t>((cs.inWord & 0xFF00) | b);
    int avail = 8;
    for (;;) {
        if (cs.decodePhase == 0) {
            cs.fieldBits = 3;
            cs.inWord &= 0x00FF;
            cs.decodePhase = 1;
        }
        int k = avail < cs.fieldBits ? avail : cs.fieldBits;
        // The field's bits move up out of the low byte; bits above the field drop out.
        cs.inWord = static_cast<uint16_t>(cs.inWord << k);
        cs.fieldBits = static_cast<uint8_t>(cs.fieldBits - k);
        avail -= k;
        if (cs.fieldBits > 0) return b;  // b is used up inside a field
        uint16_t v = cs.inWord >> 8;
        uint16_t r;
        switch (cs.decodePhase) {
            case 1:
                cs.fieldClass = static_cast<uint8_t>(v);
                cs.fieldBits = static_cast<uint8_t>(v == 0 ? 1 : v);
                cs.inWord &= 0x00FF;
                cs.decodePhase = 2;
                continue;
            case 2:
                if (cs.fieldClass == 7 && v == 127) {
                    cs.decodePhase = 3;
                    cs.fieldBits = 1;
                    cs.inWord &= 0x00FF;
                    continue;
                }
                r = static_cast<uint16_t>(ClassBase[cs.fieldClass & 7] + v);
                break;
            case 3:
                // The phase stays at 3 with the 1 bit collected, so every later byte is
                // refused here too.
                if (v == 1) return EndOfFile;
                r = 255;
                break;
            default:
                return ByteFailed;
        }
        cs.decodePhase = 0;
        int16_t s = cs.freqList[r].symbol;
        UpdateFreq(cs, r);
        switch (cs.runState) {
            case 0:
                cs.runPrev = s;
                cs.runState = 1;
                break;
            case 1:
                if (s == cs.runPrev)
                    cs.runState = 2;
                else
                    cs.runPrev = s;
                break;
            case 2:
                if (s == cs.runPrev) {
                    cs.runState = 3;
                } else {
                    cs.runPrev = s;
                    cs.runState = 1;
                }
                break;
            case 3:
                cs.runState = 0;
                for (int16_t n = s; n > 0; --n)
                    if (AdaptivePutSymbol(cs, io, cs.runPrev) < 0) return ByteFailed;
                s = -1;  // a count, not a symbol
                break;
            default:
                return ByteFailed;
        }
        if (s >= 0 && AdaptivePutSymbol(cs, io, s) < 0) return ByteFailed;
        // Go on with the bits of b that are left; none left returns at the next field.
    }
}

}  // namespace txf
