// The position code and the frequency model of the adaptive frequency code.
#include "compression/adaptive_code.h"

#include <cstring>

namespace txf {

void InitCompressState(CompressState *state, uint16_t method) {
    std::memset(state, 0, sizeof *state);
    state->method = method;
    if (method == COMPRESS_TEXT || method == COMPRESS_RAW) {
        for (int i = 0; i < 256; ++i) {
            state->freqList[i].symbol = static_cast<uint8_t>(i);
            state->freqPos[i] = static_cast<uint8_t>(i);
        }
    }
}

void HalveCounts(CompressState &cs) {
    for (FreqEntry &e : cs.freqList) e.count = static_cast<uint8_t>(e.count / 2);
}

void UpdateFreq(CompressState &cs, uint16_t r) {
    FreqEntry *list = cs.freqList;
    unsigned c = ++list[r].count;
    if (r > 0 && list[r - 1].count < c) {
        unsigned t = r - 1u;
        while (t > 0 && list[t - 1].count < c) --t;
        FreqEntry moved = list[r];
        list[r] = list[t];
        list[t] = moved;
        cs.freqPos[list[r].symbol] = static_cast<uint8_t>(r);
        cs.freqPos[list[t].symbol] = static_cast<uint8_t>(t);
        if (c == 255) HalveCounts(cs);
    } else if (r == 0 && c == 255) {
        HalveCounts(cs);
    }
}

}  // namespace txf
