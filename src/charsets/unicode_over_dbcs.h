// A host double-byte code received into a Unicode set, a block at a time: the host
// decoder's block loop into a bounded Shift-JIS buffer, then the Shift-JIS to Unicode
// runs over that buffer; and the reverse for sending. The byte chain decodes each host
// byte into Shift-JIS and hands every Shift-JIS byte to the Unicode layer (or converts
// each Unicode character into Shift-JIS and hands every byte to the host code); the same
// two passes a stretch at a time give the same bytes and the same state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charsets/xlat_state.h"
#include "streams/file_object.h"

namespace txf {

// The length of the longest start of host[0, n) that the host decoder, from the state in
// st (holding nothing), takes as whole characters and designations with no substitute
// nor loss for the strict check to count; the decoder holds nothing after it.
size_t CleanHostStretch(const XlatState *st, const uint8_t *host, size_t n);

// A host code written into UTF-8 or UTF-16 through Shift-JIS, on a plain stream, without
// strict mode (whose failure must stop the host decoder at the byte that failed).
bool UnicodeOverDbcsWriteApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeOverDbcsWrite(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                             uint16_t *outCount);

// The same the other way: UTF-8 or UTF-16 read out in a host code with shifts (the
// seven-bit forms and the ESC K code) through Shift-JIS, on a plain stream, without
// strict mode or the count: the Unicode runs convert a stretch ahead into the layer's
// Shift-JIS buffer, and the double-byte reader's block loop takes the stretches of it that
// its strict check would not count.
bool UnicodeOverDbcsReadApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeOverDbcsRead(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                            uint16_t *outCount);

}  // namespace txf
