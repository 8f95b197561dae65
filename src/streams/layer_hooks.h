// Entry points of the upper layers that the stream dispatch, the byte chain and the
// close call. Each is defined in its own subsystem folder.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

// Character-set layer (src/charsets).
int16_t XlatGetByte(FileObject *fo);
int16_t XlatPutByte(FileObject *fo, int16_t value);
int16_t XlatReadBlock(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t XlatWriteBlock(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount);
void FreeXlatState(XlatState *state);
// Close: what the character-set layer still holds goes out; -2 on a failure.
int16_t XlatFinish(FileObject *fo);

// Compression and record framing (src/compression).
int16_t CompressedRead(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t CompressedWrite(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount);
void FreeCompressState(CompressState *state);
uint16_t CompressBytesWritten(CompressState *state, uint32_t *out);

}  // namespace txf
