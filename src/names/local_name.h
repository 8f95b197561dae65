// Local 8.3 names made from a host's file names, and free numbered names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txf {

// Longest path part of a host name that still leaves room for an 8.3 name and its NUL
// in a 128-byte buffer; a longer one is refused.
constexpr int LocalPathPartMax = 128 - 13;

int16_t IsLocalNameChar(uint8_t c);  // 1 for a byte a local name may hold
// The host name's path part (up to the last "\" or ":") unchanged, then its last
// component cut to 8.3 from the allowed characters. 1, or 0 when a pointer is null, the
// path part is longer than LocalPathPartMax, or no character and no dot is left.
int16_t BuildLocalName(const char *hostName, char *dest128);
// One candidate of the numbered names of `fileName` (no path): a three-digit number
// put into the base, which is cut so that it stays within 8 bytes. At most destSize
// bytes are written, the NUL included.
void MakeNumberedName(const char *fileName, int number, char *dest, size_t destSize = 128);

}  // namespace txf
