// The frequency model of the adaptive frequency code and the start of a state.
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
    // The entries that exceed c are those before the first of count c or less.
    unsigned above = 256;
    for (unsigned c = 0; c < 256; ++c) {
        while (above > 0 && cs.freqList[above - 1].count <= c) --above;
        cs.countStart[c] = static_cast<uint16_t>(above);
    }
}

}  // namespace txf
