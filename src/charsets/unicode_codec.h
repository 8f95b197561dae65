// Conversion through Unicode between a set and one of the Unicode sets (UTF-8, the
// extension set 100, and UTF-16LE, set 47): a decoder that turns the bytes of a set into
// characters and an encoder that turns characters into the bytes of a set. The decoder
// is a resumable state machine that takes one byte at a time, so a sequence cut by a
// buffer edge is finished by the next byte whenever it comes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charsets/charset_registry.h"
#include "charsets/dbcs_unicode.h"

namespace txf {

inline constexpr CharSetId kCharSetUtf8 = 100;

// UTF-8 and UTF-16LE: the sets whose bytes encode Unicode itself.
inline bool IsUnicodeEncoding(CharSetId id) { return id == kCharSetUtf8 || id == 47; }

// What a decoder gives besides characters.
inline constexpr uint32_t kUniMalformed = 0xFFFFFFFFu;  // a malformed sequence
inline constexpr uint32_t kUniUnmapped = 0xFFFFFFFEu;   // a byte without a character
inline constexpr uint32_t kUniReplacement = 0xFFFD;

enum class UniKind : uint8_t { Utf8, Utf16Le, SingleByte, DoubleByte };

// The kind of conversion a set takes part in through Unicode; false when it has none
// (the identity, a host double-byte code, a number without a table).
bool UnicodeKindOf(CharSetId id, UniKind *kind);

struct UniDecoder {
    UniKind kind;
    uint8_t need;            // UTF-8: continuation bytes still to come
    uint8_t lo, hi;          // UTF-8: the range the next continuation byte must lie in
    uint8_t held;            // bytes of the sequence taken so far
    uint8_t bytes[4];        // those bytes
    uint32_t cp;             // the character built so far
    uint16_t highSurrogate;  // UTF-16: a high surrogate waiting for its low one, else 0
    bool atStart;            // no character given yet: a leading U+FEFF is dropped
    const uint16_t *single;  // single-byte table (single-byte and double-byte sets)
    const DbcsUnicodeTable *dbcs;
    const uint16_t *pairs;  // double-byte sets: the character of every lead << 8 | second
    // The bytes of the malformed sequences given by the last call, by result (one byte can
    // end one malformed sequence and be another), for reports.
    uint8_t bad[2][4];
    uint8_t badLen[2];
    bool pcControls;  // a PC code page: 00h..1Fh and 7Fh are read as the controls
};

// Prepares a decoder for set `id` (UnicodeKindOf must hold); false when the set's table
// cannot be had.
bool InitUniDecoder(UniDecoder *d, CharSetId id);
void FreeUniDecoder(UniDecoder *d);

// Takes one byte; stores up to two results in out (characters, kUniMalformed or
// kUniUnmapped) and gives their count. A byte that ends a malformed sequence without
// belonging to it starts the next one, so one byte can give a malformed result and a
// character.
int UniDecodeByte(UniDecoder *d, uint8_t b, uint32_t out[2]);

// The end of the input: true when a cut sequence was pending (a malformed result); the
// decoder is idle again either way.
bool UniDecodeEnd(UniDecoder *d);

// Bytes the decoder holds of an unfinished sequence.
inline bool UniDecoderIdle(const UniDecoder *d) { return d->held == 0 && d->highSurrogate == 0; }

// How a character reaches the target.
enum class UniOutcome : uint8_t { Exact, Fallback };

struct UniEncoder {
    UniKind kind;
    uint8_t defaultByte;  // for a character the target lacks (single- and double-byte)
    bool asciiSame;       // every character below 80h is the same byte in the target
    // Single-byte targets: the byte of every BMP character, and a bit per character
    // that the target holds exactly. Double-byte targets: the code of every BMP
    // character (below 100h a single byte), and the same bits.
    uint8_t *singleOf;
    uint16_t *codeOf;
    uint8_t *exact;
    uint16_t blockId;  // the local-heap block behind the tables, 0 when none
};

// Prepares an encoder for set `id`; false when its tables cannot be had (no local
// memory, or the set has none). FreeUniEncoder releases what it holds.
bool InitUniEncoder(UniEncoder *e, CharSetId id, uint8_t defaultByte);
void FreeUniEncoder(UniEncoder *e);

// Writes the target bytes of character cp (or of kUniMalformed / kUniUnmapped, which
// become U+FFFD in a Unicode target and the default byte elsewhere) into out (room for
// four); gives their count and how the character got there.
int UniEncode(const UniEncoder *e, uint32_t cp, uint8_t out[4], UniOutcome *how);

// Byte-order marks.
inline constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};
inline constexpr uint8_t kUtf16LeBom[2] = {0xFF, 0xFE};

}  // namespace txf
