// Unicode tables: for each single-byte set, the UTF-16 value of each of its 256 bytes,
// kept as resources of type 108h numbered by CharSetId (512 bytes, little-endian), and
// the six-slot cache through which they are loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charsets/charset_registry.h"
#include "frame/windows.h"

namespace txf {

inline constexpr uint16_t kUnicodeTableResourceType = 0x108;
inline constexpr uint16_t kNoUnicode = 0xFFFF;        // a byte without a character
inline constexpr uint16_t kReservedUnicode = 0xE93B;  // a position the terminal reserves
inline constexpr size_t kUnicodeTableBytes = 512;
inline constexpr size_t kUnicodeCacheSlots = 6;

// The cached table of a set: 256 values, entry i the Unicode value of byte i, or
// nullptr when the set has none (47, 8..13, numbers without a table resource, or a
// resource that cannot be loaded or is shorter than 512 bytes). 52..62, 73 and 77 give
// the table of 51. A hit does not reorder the cache; a load into a full cache drops the
// oldest load. The pointer stays valid until a later load reuses its slot, so callers
// use it at once (two tables at a time are always safe).
const uint16_t *LoadUnicodeTable(CharSetId id);

// Copies the table resource `id` (no replacement of numbers, no cache) into `out`;
// false when there is none or it is shorter than 512 bytes.
bool ReadUnicodeTable(CharSetId id, uint16_t out[256]);

// For tests: the numbers held, oldest load first; gives the count (at most six).
size_t UnicodeCacheContents(CharSetId out[kUnicodeCacheSlots]);
// For tests: empties the cache, as when the library is loaded.
void ResetUnicodeCache();

// The library's compiled-in resources of type 108h (Unicode tables and the 256-byte
// identity tables 8..13), in ascending number order; generated into
// resources/unicode_tables.cpp and registered with the host layer's FindResource on
// the first read.
const ResourceEntry *UnicodeTableResources(size_t *count);

}  // namespace txf
