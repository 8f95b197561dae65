// The compression state of one file and the chain adapters its coders read and write
// through. The encoders and decoders are state machines over CompressState alone: every
// call may stop anywhere and the next call goes on from the fields kept here.
#pragma once

#include <cstdint>

namespace txf {

struct FreqEntry {
    uint8_t count;
    uint8_t symbol;
};

struct CompressState {
    uint16_t method;
    uint64_t bytesOut;  // bytes the space and repeat decoders handed to the sink
    // Space code.
    uint16_t spaceState;
    int16_t spacePending;
    // Tilde repeat code.
    uint16_t repState;
    uint16_t repNextState;
    int16_t repCount;
    int16_t repByte;
    int16_t repAhead1;
    int16_t repAhead2;
    // Adaptive frequency code: the encoder's bit queue (left-aligned)...
    uint32_t bitBuffer;
    uint16_t bitCount;
    // ...the decoder's shift word: high byte the field being collected, low byte what is
    // left of the input byte.
    uint16_t inWord;
    uint8_t fieldClass;
    uint8_t fieldBits;
    // Run layer, shared by both directions.
    int16_t runPrev;
    uint16_t runState;
    uint16_t decodePhase;
    FreqEntry freqList[256];  // most frequent first
    uint8_t freqPos[256];     // position of each symbol in freqList (encoder)
    // For each count c, the number of entries whose count exceeds c: as the counts run in
    // descending order, the first position of the entries of count c. Kept by both sides.
    uint16_t countStart[256];
};

// A state for `method` from the local heap, or nullptr when the heap has no room.
CompressState *NewCompressState(uint16_t method);

// Fills a zero state for `method`: the frequency list in symbol order for methods 4
// and 8, every other field 0.
void InitCompressState(CompressState *state, uint16_t method);

}  // namespace txf
