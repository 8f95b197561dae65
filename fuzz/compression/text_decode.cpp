// The decoder of COMPRESS_TEXT.
#include "decode_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::CheckDecoder(COMPRESS_TEXT, data, size);
    return 0;
}
