// The decoder of COMPRESS_RAW.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::CheckDecoder(COMPRESS_RAW, data, size);
    return 0;
}
