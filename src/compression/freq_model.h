// The frequency list of a CompressState as the block loops of methods 8 and 4 keep it
// while they run, and its update, shared by the decoder and the encoder.
#pragma once

#include <cstdint>

#include "compression/compress_state.h"

namespace txf {

// The frequency list of a CompressState while a block loop runs, in one array of 16-bit
// words: the entries (count in the low byte, symbol in the high one, as FreqEntry lies
// in memory), then the countStart words, at a fixed distance from the entries so that
// one register reaches both; every load is of the width of the store before it.
constexpr unsigned StartWords = 256;  // distance from an entry word to its countStart word

class FreqModel {
  public:
    explicit FreqModel(const CompressState &cs) {
        for (unsigned i = 0; i < 256; ++i) {
            word_[i] = static_cast<uint16_t>(cs.freqList[i].count | cs.freqList[i].symbol << 8);
            word_[StartWords + i] = cs.countStart[i];
            pos_[i] = cs.freqPos[i];
        }
    }
    // Back into the state. The decoder does not keep the positions here, so they are
    // rebuilt from the list.
    void Store(CompressState &cs, bool positionsKept) {
        const uint16_t *entry = Entries();
        if (!positionsKept)
            for (unsigned i = 0; i < 256; ++i) pos_[entry[i] >> 8] = static_cast<uint8_t>(i);
        for (unsigned i = 0; i < 256; ++i) {
            cs.freqList[i].count = static_cast<uint8_t>(entry[i]);
            cs.freqList[i].symbol = static_cast<uint8_t>(entry[i] >> 8);
            cs.countStart[i] = entry[StartWords + i];
            cs.freqPos[i] = pos_[i];
        }
    }

    uint16_t *Entries() { return word_; }
    uint8_t *Positions() { return pos_; }

  private:
    uint16_t word_[StartWords + 256];
    uint8_t pos_[256];
};

// UpdateFreq on the model: entry r, the word er (count c - 1), takes count c and swaps
// with the first entry of count c - 1, t, which keeps c - 1; one entry more exceeds
// c - 1. Gives t, the symbol's new position, and the word that moved to r.
struct Moved {
    unsigned to;    // t
    unsigned word;  // the entry now at r
};
inline Moved UpdateModel(uint16_t *entry, unsigned r, unsigned er) {
    uint16_t *const start = entry + StartWords;
    const unsigned t = start[er & 0xFF];
    const unsigned et = entry[t];
    entry[r] = static_cast<uint16_t>(et);
    entry[t] = static_cast<uint16_t>(er + 1);
    start[er & 0xFF] = static_cast<uint16_t>(t + 1);
    return {t, et};
}

// HalveCounts on the model: the counts halved eight entries a step, then for every count
// c the number of entries whose count exceeds c, in one pass down the list (the counts
// run in descending order, so the counts from that of entry i up to below that of entry
// i - 1 are exceeded by i entries).
[[gnu::noinline]] void HalveModel(uint16_t *entry);

}  // namespace txf
