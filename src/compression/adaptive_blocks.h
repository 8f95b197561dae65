// Block loops of methods 8 and 4. They give byte for byte what
// the byte-at-a-time coders of adaptive_code.h give and leave the CompressState as those
// leave it, so a stream cut anywhere goes on in either.
#pragma once

#include <cstdint>

#include "compression/compress_state.h"
#include "streams/file_object.h"

namespace txf {

// Decodes buf[0, count) into the stream. 1: done, with *taken the bytes taken (fewer
// than count when END_CODE ended the stream); 0: writing failed, the error recorded and
// *taken untouched; -1: the state is not one this loop starts from (left by the other
// direction, or unknown), so the byte loop takes the call.
int16_t AdaptiveDecodeRawBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf,
                               uint16_t count, uint16_t *taken);

// Encodes from the stream into buf[0, count). 1 with *stored bytes stored; when fewer
// than count (the input has ended, or the state is one this loop leaves alone) the byte
// loop goes on from there. 0: reading failed, the error recorded.
int16_t AdaptiveEncodeRawBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                               uint16_t *stored);

// The same for method 4, whose symbols are the bytes of the space code: the decoder
// hands them to the space decoder, the encoder takes them from the space encoder, each
// over the file's reader or writer chain.
int16_t AdaptiveDecodeTextBlock(CompressState &cs, FileObject *fo, const uint8_t *buf,
                                uint16_t count, uint16_t *taken);
int16_t AdaptiveEncodeTextBlock(CompressState &cs, FileObject *fo, uint8_t *buf, uint16_t count,
                                uint16_t *stored);

}  // namespace txf
