// Block loops of methods 1 and 2 on a file without text mode or translation, where the
// reader and writer chains are the stream itself. Stretches of bytes that the code passes
// through unchanged are found sixteen bytes at a time and copied whole; every other byte
// goes through the byte coders of space_code.h and repeat_code.h. They give byte for byte
// what those give and leave the CompressState and the stream as they leave them.
#pragma once

#include <cstdint>

#include "compression/compress_state.h"
#include "streams/file_object.h"

namespace txf {

// Encoders: 1 with *stored bytes stored (fewer than count only at the end of the
// stream), 0 when reading failed (the error recorded), as the byte loop.
int16_t SpaceEncodeBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                         uint16_t *stored);
int16_t RepeatEncodeBlock(CompressState &cs, StreamBuffer *s, uint8_t *buf, uint16_t count,
                          uint16_t *stored);

// Decoders: 1 with *taken = count; 0 when writing failed (the error recorded, *taken
// untouched); -1 when the stream or the state is not one the loop starts from, so the
// byte loop takes the call.
int16_t SpaceDecodeBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf, uint16_t count,
                         uint16_t *taken);
int16_t RepeatDecodeBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf, uint16_t count,
                          uint16_t *taken);

}  // namespace txf
