// The Unicode layer of a translating file: the conversion through Unicode when a Unicode
// set (UTF-8, UTF-16LE) is on either side, and the strict check and fallback count of
// the extension options. It sits on the file's side of the character-set layer: the
// reader takes its input through it, the writer gives its output through it.
#pragma once

#include <cstdint>

#include "charsets/unicode_codec.h"
#include "charsets/unicode_run_tables.h"
#include "charsets/xlat_state.h"

namespace txf {

enum class UnicodeRole : uint8_t {
    Whole,       // the layer converts source to target; the file table is the identity
    BeforeHost,  // reader: Unicode source to the PC code, then the host code's stream
    AfterHost,   // writer: the host code's stream to the PC code, then to Unicode
    CheckTable,  // no conversion: the plain table, checked and counted byte by byte
};

struct UnicodeLayer {
    UnicodeRole role;
    uint16_t options;  // TXFILE_XLAT_*
    CharSetId from, to;
    bool bomPending;  // a Unicode target's byte-order mark is still to go out
    UniDecoder dec;
    UniEncoder enc;
    UniRunTables run;  // the block form's tables
    // Reader: converted values not yet given.
    int16_t pending[12];
    uint8_t pendHead, pendCount;
    bool asciiIn;             // every byte below 80h decodes to itself
    uint8_t lossy[32];        // CheckTable: source bytes that reach the target by a fallback
    uint16_t checkChar[256];  // CheckTable: the character of each source byte, FFFFh none
    uint32_t taken;           // bytes taken in
    uint32_t seqStart;        // offset of the first byte of the sequence being decoded
    uint32_t fallbacks, malformed;
    uint16_t failed;  // TXFILE_XLAT_UNMAPPABLE or _MALFORMED after a strict failure
    uint32_t failOffset, failChar;
    uint8_t failBytes[4];
    uint8_t failLen;
    uint32_t lastStart;  // offset of the first byte of the last character decoded
    // The double-byte stream (xlat_strict.h): the offset of the reader's current value;
    // the writer's host bytes taken, and the bytes and offset of the sequence it holds.
    uint32_t current;
    uint32_t hostTaken, hostStart;
    uint8_t hostBytes[4];
    uint8_t hostLen;
    uint8_t deadKey;  // CheckTable writer: the dead-key byte held, 0 for none
    // BeforeHost block path: Shift-JIS converted ahead, taken before anything else.
    uint8_t mid[4096];
    uint16_t midHead, midCount;
};

// The layer converts (any role but CheckTable).
inline bool UnicodeConverts(const XlatState *st) {
    return st->unicode && st->unicode->role != UnicodeRole::CheckTable;
}

// Gives a new file state its Unicode layer when a Unicode set is on either side, and
// turns the state's own table and double-byte setup to what the layer leaves them;
// ERR_NONE, ERR_NO_MEMORY, or ERR_MISC for a pair the library cannot convert.
uint16_t AttachUnicodeLayer(XlatState *st);
// Sets the options; a plain table translation gets a CheckTable layer when asked.
uint16_t SetUnicodeOptions(XlatState *st, uint16_t options);
void FreeUnicodeLayer(UnicodeLayer *layer);

// Reader: the next value from the file through the layer (0..255, 511, -1, -2).
int16_t UnicodeTake(FileObject *fo, XlatState *st);
// Writer: one value to the file through the layer; as XlatOutput.
int16_t UnicodePut(FileObject *fo, XlatState *st, int16_t c);
// CheckTable: counts (and under strict refuses) a source byte the table maps by a
// fallback; false after recording the failure.
bool UnicodeCheckByte(XlatState *st, uint8_t c);
// Close: what the writer still holds of a cut sequence; -2 on a strict failure.
int16_t UnicodeFinish(FileObject *fo, XlatState *st);

// Block paths of the Whole role on a plain stream (no text mode, no caller memory):
// whole runs at a time, giving what the byte paths give.
bool UnicodeBlockApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                         uint16_t *outCount);
int16_t UnicodeWriteBlock(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                          uint16_t *outCount);
// The reader's block path of the BeforeHost role from Shift-JIS on (a plain stream): the
// Unicode input goes to Shift-JIS a run at a time, and single bytes and pairs that need no
// shift go to the host code at once; the rest takes the byte path.
bool UnicodeHostBlockApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeHostReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                             uint16_t *outCount);
// Converts whole characters of in[0, n) into out (room bytes) while nothing needs the
// byte path; gives the input bytes taken (0 when the byte path must take the next one)
// and the output bytes in *produced.
size_t UnicodeFastRun(UnicodeLayer *L, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                      size_t *produced);
// The same for a Shift-JIS layer before a host code (UnicodeHostRunApplies): whole
// characters straight into the host code, as the double-byte reader gives them in the
// single-byte state.
bool UnicodeHostRunApplies(const XlatState *st);
size_t UnicodeHostFastRun(UnicodeLayer *L, const uint8_t *in, size_t n, uint8_t *out, size_t room,
                          size_t *produced);

// The byte path's steps, for the layer stacked over text mode (xlat_over_text.cpp): one
// input byte into out (room for twelve), -1 on a strict failure; whole input as
// ConvertAll does it, what does not fit waiting in pending; the most output bytes one
// input byte can give.
int UnicodeFeedByte(UnicodeLayer *L, uint8_t b, uint8_t out[12]);
bool UnicodeConvertAll(UnicodeLayer *L, const uint8_t *in, size_t len, uint8_t *buf, uint16_t count,
                       uint16_t *n);
size_t UnicodeMaxGrowth(const UnicodeLayer *L);

}  // namespace txf
