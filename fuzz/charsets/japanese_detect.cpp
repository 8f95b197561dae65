// DetectJapaneseCode on any block: it reads only the block and names a known code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "charsets/xlat_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFF) size = 0xFFFF;
    // A copy of exactly the block's size, so that a read past it is caught.
    uint8_t *block = static_cast<uint8_t *>(std::malloc(size ? size : 1));
    if (size) std::memcpy(block, data, size);
    uint16_t code = txf::DetectJapaneseCode(block, static_cast<uint16_t>(size));
    std::free(block);
    switch (code) {
        case 0:
        case 51:
        case 52:
        case 54:
        case 55:
        case 57:
        case 73:
            return 0;
        default:
            std::abort();
    }
}
