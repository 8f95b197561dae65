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
    // The entries of count 2 or more keep a count above 0.
    const unsigned n = cs.countStart[1];
    for (FreqEntry &e : cs.freqList) e.count = static_cast<uint8_t>(e.count / 2);
    FillCountStarts(cs.countStart, n, [&](unsigned i) { return cs.freqList[i].count; });
}

}  // namespace txf
