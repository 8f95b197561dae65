// The block loops of methods 1 and 2 against their byte loops on any bytes (block_fuzz.h):
// decoding, the input written as a compressed stream on a drive that may fill up;
// encoding, the input read as a file. Every call must give the same result and state,
// and the two the same file or stream.
#include "block_fuzz.h"
#include "compression/repeat_code.h"
#include "compression/space_code.h"

namespace {

int16_t SpaceDecode(txf::CompressState &cs, txf::FileChain &io, uint8_t b) {
    return txf::SpaceDecodePut(cs, io, b);
}
int16_t RepeatDecode(txf::CompressState &cs, txf::FileChain &io, uint8_t b) {
    return txf::RepeatDecodePut(cs, io, b);
}
int16_t SpaceEncode(txf::CompressState &cs, txf::FileChain &io) {
    return txf::SpaceEncodeNext(cs, io);
}
int16_t RepeatEncode(txf::CompressState &cs, txf::FileChain &io) {
    return txf::RepeatEncodeNext(cs, io);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    blockfuzz::Input in;
    if (!blockfuzz::ReadInput(data, size, &in)) return 0;
    txffuzz::MountDrive();
    const bool repeats = in.choice & 1;
    const uint16_t method = repeats ? COMPRESS_REPEATS : COMPRESS_SPACES;
    if (in.decode) {
        using Decoder = int16_t(txf::CompressState &, txf::FileChain &, uint8_t);
        Decoder *none = nullptr, *bytes = repeats ? RepeatDecode : SpaceDecode;
        FUZZ_CHECK(blockfuzz::Decode(in.data, method, 0, in.call, in.quota, none) ==
                   blockfuzz::Decode(in.data, method, 0, in.call, in.quota, bytes));
    } else {
        using Encoder = int16_t(txf::CompressState &, txf::FileChain &);
        Encoder *none = nullptr, *bytes = repeats ? RepeatEncode : SpaceEncode;
        FUZZ_CHECK(blockfuzz::Encode(in.data, method, 0, in.call, none) ==
                   blockfuzz::Encode(in.data, method, 0, in.call, bytes));
    }
    return 0;
}
