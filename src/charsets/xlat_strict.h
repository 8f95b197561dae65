// The strict check and the fallback count of a translating file (the extension options
// of txfile_set_xlat_options): the accounting that every path shares, what a plain file
// table loses byte by byte, and the checks of the double-byte stream, whose substitutes
// (a space, a white square, a byte in place of a pair) the Parts give without a word.
// Every hook does nothing when the file has no Unicode layer, so that the bytes given
// are those of the Parts; under strict a loss fails with error 9 and its place.
#pragma once

#include <cstdint>

#include "charsets/xlat_state.h"

namespace txf {

struct UnicodeLayer;

// Counts one character that did not reach the target exactly (a fallback, the default
// byte, U+FFFD, a host code's substitute); cp is a character, kUniMalformed or
// kUniUnmapped, and bytes (n of them) the input it came from. False when strict mode
// makes that a failure (error 9 recorded, the first failure kept for the report).
bool AccountFallback(UnicodeLayer *L, uint32_t cp, uint32_t offset, const uint8_t *bytes, int n);

// A plain table: marks in L->lossy each source byte whose file-table byte does not stand
// for the same character, OEM passes and national sets included, and keeps the
// character of each source byte in L->checkChar. The double-byte stream checks itself.
void MarkLossyBytes(const XlatState *st, UnicodeLayer *L);

// ---- The reader's double-byte stream (a PC code read out as a host code) ---------------
// The value c just taken in: `queued` when it came back from inQueue.
void DbcsReadNote(XlatState *st, bool queued);
// A byte read straight from below (a second byte, a look-ahead).
void DbcsRawTaken(XlatState *st);
// Byte c given as it is or as a substitute: false on a strict failure. `lost` says it
// became a substitute; a byte of 80h or above given as it is into a host code is lost too.
bool DbcsReadByte(XlatState *st, uint8_t c, bool lost);
// The pair (c, t) converted into `host` (`converted` false when refused): false on a
// strict failure when the pair is no character of the PC code or does not come back.
bool DbcsReadPair(XlatState *st, uint8_t c, uint8_t t, bool converted, uint16_t host);

// ---- The writer's double-byte stream (a host code stored as a PC code) -----------------
// Host byte c is about to be decoded.
void DbcsWriteNote(XlatState *st, uint8_t c);
// The byte or sequence held could start no character and was replaced: false on a
// strict failure.
bool DbcsWriteMalformed(XlatState *st);
// The host pair `host` of code `code` converted into `pc` (`converted` false when
// refused): false on a strict failure when it is no exact equivalent.
bool DbcsWritePair(XlatState *st, uint16_t host, uint16_t code, bool converted, uint16_t pc);
// ---- The dead keys of the HP sets (a writer's single-byte path) ------------------------
// Dead-key byte c is held, to be composed with the next byte.
void DeadKeyHeld(XlatState *st, uint8_t c);
// The held dead key composed (dropped false) or dropped: false on a strict failure.
bool DeadKeyDone(XlatState *st, bool dropped);

// Close: the writer still holds part of a host sequence or a dead key, which is dropped;
// -2 under strict.
int16_t StrictClose(XlatState *st);
// For the report: the bytes the writer holds and the offset of the first.
void WriterHolding(const XlatState *st, uint16_t *holding, uint32_t *offset);

}  // namespace txf
