// The block loops of methods 8 and 4 against their byte loops on any bytes (block_fuzz.h):
// decoding, the input written as a compressed stream on a drive that may fill up (method
// 8 through its output batch), by both forms of the decoder's block loop; encoding, the
// input read as a file. Method 4 runs on a plain file or under text mode. Every call must
// give the same result and state, and the two the same file or stream.
#include "block_fuzz.h"
#include "compression/adaptive_code.h"
#include "frame/host_config.h"

namespace {

int16_t Decode(txf::CompressState &cs, txf::FileChain &io, uint8_t b) {
    return txf::AdaptiveDecodePut(cs, io, b);
}
int16_t Encode(txf::CompressState &cs, txf::FileChain &io) {
    return txf::AdaptiveEncodeNext(cs, io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    blockfuzz::Input in;
    if (!blockfuzz::ReadInput(data, size, &in)) return 0;
    txffuzz::MountDrive();
    const uint16_t method = in.choice % 3 == 0 ? COMPRESS_RAW : COMPRESS_TEXT;
    const uint16_t text = in.choice % 3 == 2 ? TM_LF_ENDS_LINE | TM_EOL_AS_CRLF : 0;
    if (in.decode) {
        using Decoder = int16_t(txf::CompressState &, txf::FileChain &, uint8_t);
        Decoder *none = nullptr;
        const auto bytes = blockfuzz::Decode(in.data, method, text, in.call, in.quota, &Decode);
        // Both forms of the block loop: groups of codes by the x86-64 loop, and portable.
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const bool same =
                blockfuzz::Decode(in.data, method, text, in.call, in.quota, none) == bytes;
            txf::Host().noAvx2 = false;
            FUZZ_CHECK(same);
        }
    } else {
        using Encoder = int16_t(txf::CompressState &, txf::FileChain &);
        Encoder *none = nullptr;
        FUZZ_CHECK(blockfuzz::Encode(in.data, method, text, in.call, none) ==
                   blockfuzz::Encode(in.data, method, text, in.call, &Encode));
    }
    return 0;
}
