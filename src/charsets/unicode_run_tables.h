// The tables of the Unicode layer's block form: what each character becomes, worked out
// once when the layer is made, so that the block loops take one lookup a character and
// decide nothing else. The byte paths do not use them.
#pragma once

#include <cstdint>

#include "charsets/charset_registry.h"

namespace txf {

struct UniDecoder;
struct UniEncoder;

// An entry: the output bytes, first byte lowest, in bits 0..23; their count (1..3) in
// bits 24..25, 0 when the byte path must take the character; bit 31 when the character
// reaches the target by a fallback (counted, and refused under strict mode).
inline constexpr uint32_t kRunLengthMask = 3u << 24;
inline constexpr uint32_t kRunFallback = 1u << 31;
inline uint32_t RunLength(uint32_t e) { return (e >> 24) & 3u; }

// The index of a three-byte UTF-8 form in the permuted tables, from its bytes loaded
// little-endian (lead byte lowest): the low four bits of the lead, then the six of each
// continuation byte, without putting them back in order.
inline uint32_t RunThreeIndex(uint32_t w) {
    return (w & 0x0Fu) | (w >> 4 & 0x3F0u) | (w >> 6 & 0xFC00u);
}
// The index of a two-byte UTF-8 form in twoOf, from its bytes as a big-endian word (lead
// byte highest): the low five bits of the lead byte and the six of the continuation byte
// where they stand, so that the characters of one lead byte lie together.
inline constexpr uint32_t kRunTwoMask = 0x1F3Fu;
inline constexpr size_t kRunTwoEntries = kRunTwoMask + 1;
inline uint32_t RunTwoIndex(uint32_t w) { return w & kRunTwoMask; }
// The same index of a character.
inline uint32_t RunThreeIndexOf(uint32_t cp) {
    return cp >> 12 | (cp >> 6 & 0x3Fu) << 4 | (cp & 0x3Fu) << 10;
}

struct UniRunTables {
    // A single- or double-byte target: the entry of every BMP character.
    const uint32_t *bytesOf;
    // The same by RunThreeIndex, 0 where a three-byte form is overlong or a surrogate.
    const uint32_t *threeOf;
    // A single-byte target: the same for two-byte forms by RunTwoIndex, 0 where no
    // two-byte form has that index.
    const uint32_t *twoOf;
    // A Shift-JIS layer before a host code that needs no shift for it: the entry of every
    // BMP character in the host code, as the double-byte reader would give it in the
    // single-byte state (0 where it would shift, or read one more byte).
    const uint32_t *hostOf;
    const uint32_t *hostThreeOf;  // and by RunThreeIndex, as threeOf
    // A double-byte target: the two bytes of every BMP character whose entry is one plain
    // pair (two bytes, the first 80h or above, no fallback), first byte lowest, and 0 for
    // every other character: half the memory of bytesOf for the vector loop's lookups.
    const uint16_t *pairOf;
    const uint16_t *hostPairOf;  // the same of hostOf
    // A UTF-8 target from a single-byte set: the entry of every byte (256). From a
    // double-byte set: the entry of every pair, lead << 8 | trail (65536), then of every
    // single byte (256; 0 for a lead byte).
    const uint32_t *utf8Of;
    uint16_t blockId;  // the local-heap block behind them, 0 when none
};

// The Shift-JIS pair `code` comes back from its form `hostPair` in `host` as itself (the
// supplementary set of seven-bit JIS and EUC read as JIS X 0212): the reader's strict
// check counts a loss otherwise.
bool RunPairComesBack(uint16_t code, uint16_t hostPair, CharSetId host);

// The host codes whose Shift-JIS characters hostOf can hold.
bool RunHostCodeApplies(CharSetId host);

// Builds the tables the pair of decoder and encoder uses (host: the host code after a
// Shift-JIS layer, else 0); false when the local heap has no room.
bool BuildRunTables(UniRunTables *t, const UniDecoder *dec, const UniEncoder *enc, CharSetId host);
void FreeRunTables(UniRunTables *t);

}  // namespace txf
