// The block loops between UTF-8 and a single-byte set, a window of 32 bytes a step (AVX2,
// or two SSE2 halves): ASCII and two-byte UTF-8 forms (Latin, Greek, Cyrillic, Hebrew letters) are
// told apart for the whole window by vector compares, and the window is copied whole
// with only its non-ASCII characters put in by table. Anything else ends the loop where
// it stands, for the caller's per-character loop and the byte path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txf {

// Both stop short of the end of the input and the room by a window's slack (below 160
// bytes), which the caller's per-character loop takes.
//
// UTF-8 into a single-byte target: bytesOf and twoOf are the target's entries of every BMP
// character and of every two-byte form (unicode_run_tables.h). Under strict mode a
// fallback ends the run before the character; otherwise it is counted in *fallbacks.
// Gives the input bytes taken, the output bytes in *produced.
size_t Utf8ToSingleRun(const uint32_t *bytesOf, const uint32_t *twoOf, bool strict,
                       const uint8_t *in, size_t n, uint8_t *out, size_t room, size_t *produced,
                       uint32_t *fallbacks);

// A single-byte set whose bytes below 80h are ASCII into UTF-8: utf8Of is the entry of
// every byte, 0 where the byte path must take it. Gives the input bytes taken, the output
// bytes in *produced.
size_t SingleToUtf8Run(const uint32_t *utf8Of, const uint8_t *in, size_t n, uint8_t *out,
                       size_t room, size_t *produced);

}  // namespace txf
