// Record framing: each record of the file's reader chain travels as a little-endian
// length word, its bytes and a pad byte when the length is odd.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

constexpr int16_t RecordLengthMax = 32767;
constexpr uint16_t RecordStreamEnd = 0xFFFF;

int16_t RecordRead(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t RecordWrite(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount);

}  // namespace txf
