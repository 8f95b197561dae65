// The read and write paths of a file with a compression method: the encoders make the
// compressed stream that reads hand out, the decoders expand what writes bring.
#include "compression/adaptive_blocks.h"
#include "compression/adaptive_code.h"
#include "compression/file_chain.h"
#include "compression/literal_blocks.h"
#include "compression/record_framing.h"
#include "compression/repeat_code.h"
#include "compression/space_code.h"
#include "streams/layer_hooks.h"

namespace txf {

namespace {

// Stores the encoder's bytes until the count is reached or the stream ends.
template <class Next>
int16_t EncodeBlock(uint8_t *buf, uint16_t count, uint16_t *outCount, Next next) {
    uint16_t stored = 0;
    while (stored < count) {
        int16_t v = next();
        if (v == EndOfFile) break;
        if (v < 0) return 0;  // the failing layer recorded its code
        buf[stored++] = static_cast<uint8_t>(v);
    }
    *outCount = stored;
    return 1;
}

// Gives the caller's bytes to the decoder until it refuses one (the stream has ended).
template <class Put>
int16_t DecodeBlock(const uint8_t *buf, uint16_t count, uint16_t *outCount, Put put) {
    uint16_t taken = 0;
    for (; taken < count; ++taken) {
        int16_t r = put(buf[taken]);
        if (r == EndOfFile) break;
        if (r < 0) return 0;
    }
    *outCount = taken;
    return 1;
}

}  // namespace

int16_t CompressedRead(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    uint16_t local = 0;
    if (!outCount) outCount = &local;
    if (fo->flags & FO_RECORDS) return RecordRead(fo, buf, count, outCount);
    *outCount = 0;
    if (!fo->compress) {
        SetError(ERR_INVALID_HANDLE);
        return 0;
    }
    CompressState &cs = *fo->compress;
    FileChain io{fo};
    switch (cs.method) {
        case COMPRESS_SPACES:
            if (PlainFileChain(fo)) return SpaceEncodeBlock(cs, fo->stream, buf, count, outCount);
            return EncodeBlock(buf, count, outCount, [&] { return SpaceEncodeNext(cs, io); });
        case COMPRESS_REPEATS:
            if (PlainFileChain(fo)) return RepeatEncodeBlock(cs, fo->stream, buf, count, outCount);
            return EncodeBlock(buf, count, outCount, [&] { return RepeatEncodeNext(cs, io); });
        case COMPRESS_RAW:
        case COMPRESS_TEXT: {
            // The block loop first; the byte loop ends the stream and takes the states
            // the block loop leaves to it.
            uint16_t done = 0, rest = 0;
            if (!(cs.method == COMPRESS_RAW
                      ? AdaptiveEncodeRawBlock(cs, fo->stream, buf, count, &done)
                      : AdaptiveEncodeTextBlock(cs, fo, buf, count, &done)))
                return 0;
            if (done < count && !EncodeBlock(buf + done, static_cast<uint16_t>(count - done), &rest,
                                             [&] { return AdaptiveEncodeNext(cs, io); }))
                return 0;
            *outCount = static_cast<uint16_t>(done + rest);
            return 1;
        }
        default:
            SetError(ERR_MISC);
            return 0;
    }
}

int16_t CompressedWrite(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    uint16_t local = 0;
    if (!outCount) outCount = &local;
    if (fo->flags & FO_RECORDS) return RecordWrite(fo, buf, count, outCount);
    if (!fo->compress) {
        SetError(ERR_INVALID_HANDLE);
        return 0;
    }
    CompressState &cs = *fo->compress;
    FileChain io{fo};
    switch (cs.method) {
        case COMPRESS_SPACES:
            if (PlainFileChain(fo))
                if (int16_t rc = SpaceDecodeBlock(cs, fo->stream, buf, count, outCount); rc >= 0)
                    return rc;
            return DecodeBlock(buf, count, outCount,
                               [&](uint8_t b) { return SpaceDecodePut(cs, io, b); });
        case COMPRESS_REPEATS:
            if (PlainFileChain(fo))
                if (int16_t rc = RepeatDecodeBlock(cs, fo->stream, buf, count, outCount); rc >= 0)
                    return rc;
            return DecodeBlock(buf, count, outCount,
                               [&](uint8_t b) { return RepeatDecodePut(cs, io, b); });
        case COMPRESS_RAW:
        case COMPRESS_TEXT:
            if (int16_t rc = cs.method == COMPRESS_RAW
                                 ? AdaptiveDecodeRawBlock(cs, fo->stream, buf, count, outCount)
                                 : AdaptiveDecodeTextBlock(cs, fo, buf, count, outCount);
                rc >= 0)
                return rc;
            // A state the block loop does not start from.
            return DecodeBlock(buf, count, outCount,
                               [&](uint8_t b) { return AdaptiveDecodePut(cs, io, b); });
        default:
            SetError(ERR_MISC);
            return 0;
    }
}

}  // namespace txf
