// The decoder of COMPRESS_REPEATS.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::CheckDecoder(COMPRESS_REPEATS, data, size);
    return 0;
}
