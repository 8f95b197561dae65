// The character-set layer of one file: its state, the translating reader and writer,
// and the points where the double-byte stream joins them.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

// A small FIFO of 16-bit values. It keeps a count rather than ending at a 0 value, so a
// 0 byte queued behind a sequence or as a second byte is delivered like any other.
struct XlatQueue {
    static constexpr uint16_t Capacity = 10;
    int16_t values[Capacity];
    uint16_t count;

    bool empty() const { return count == 0; }
    void clear() { count = 0; }
    // False (nothing queued) when full; the longest use needs eight values.
    bool push(int16_t v) {
        if (count >= Capacity) return false;
        values[count++] = v;
        return true;
    }
    int16_t pop() {
        int16_t v = values[0];
        for (uint16_t i = 1; i < count; ++i) values[i - 1] = values[i];
        --count;
        return v;
    }
};

// shiftState values of the double-byte stream.
enum : uint16_t {
    SHIFT_NONE = 0,
    SHIFT_KANA = 1,
    SHIFT_LEAD = 2,
    SHIFT_KANJI = 3,
    SHIFT_EXT_KANJI = 4,
    SHIFT_ESC = 6,
    SHIFT_SS2 = 7,
    SHIFT_SS3 = 8,
    SHIFT_ESC_DOLLAR = 9,
    SHIFT_ESC_PAREN = 10,
};

struct XlatState {
    uint16_t source;      // CharSetId of the bytes taken in
    uint16_t target;      // CharSetId of the bytes given out
    uint16_t flags;       // XlatFlags, plus XF_HOST_TO_MICRO, XF_ACTIVE, XF_MICRO_TO_HOST
    uint16_t variant;     // national variant 0..17
    uint16_t accentMode;  // ACCENT_NONE, ACCENT_CIRCUMFLEX, ACCENT_ACUTE
    // Reader: values waiting to be delivered. Writer: the byte string to write before the
    // released byte (double-byte path) or one held accent number 1..4 (single-byte path).
    XlatQueue outQueue;
    XlatQueue inQueue;  // reader: input values read ahead and pushed back
    uint16_t shiftState;
    uint16_t kanaToFull;     // XF_KANA_FULL given
    uint16_t kanaToHalf;     // XF_KANA_HALF given
    uint16_t detectPending;  // XF_DETECT given and no block written yet
    // NUL-terminated shift sequences of the host code (empty for single-byte pairs).
    char kanaIn[4];
    char kanjiIn[7];
    char extKanjiIn[5];
    char kanjiOut[5];
    uint8_t table[256];  // the file table
    // When memCursor is set, the reader takes its bytes from, and the writer puts its
    // bytes into, caller memory [memCursor, memEnd) instead of the file.
    uint8_t *memCursor;
    uint8_t *memEnd;
    uint16_t hostHighCode;  // host code of bytes with the high bit set
    uint16_t hostLowCode;   // host code designated for bytes without the high bit
    // The conversion through Unicode and the strict check (unicode_layer.h), or nullptr.
    struct UnicodeLayer *unicode;
};

// A new state for the pair of sets, with its file table built; nullptr and *error = 10
// when the local heap is exhausted.
XlatState *NewXlatState(uint16_t source, uint16_t target, uint16_t flags, uint16_t variant,
                        uint16_t *error);

// The value the reader takes in next: pushed-back input, caller memory, or the layer below.
int16_t XlatInput(FileObject *fo, XlatState *st);
// Writes one value to caller memory (-1 when full) or to the layer below.
int16_t XlatOutput(FileObject *fo, XlatState *st, int16_t c);

// ---- Where the double-byte stream joins (defined by the double-byte code) -------------
// Fills the shift sequences, hostHighCode, hostLowCode and the direction bits
// (XF_MICRO_TO_HOST, XF_HOST_TO_MICRO) from source and target.
void SetupShiftSequences(XlatState *st);
// The reader's double-byte path for input value c (only with XF_MICRO_TO_HOST and
// XF_ACTIVE set): the value to give now; further values go into outQueue.
int16_t XlatReadDoubleByte(FileObject *fo, XlatState *st, int16_t c);
// The writer's double-byte path for one byte (only with XF_HOST_TO_MICRO and XF_ACTIVE
// set): 1 when *byte (possibly changed) is to be written now, after the byte string in
// outQueue; 0 when it is held; -2 on a strict failure (xlat_strict.h).
int16_t HostDecodeByte(XlatState *st, uint8_t *byte);
// The reader's block path when a Shift-JIS file goes out in a host double-byte code
// (dbcs_read_block.cpp): what XlatReadBytes gives, most bytes without the byte path.
bool DbcsReadFastApplies(const FileObject *fo, const XlatState *st);
int16_t DbcsReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                      uint16_t *outCount);
// The reader's byte loop: XlatGetByte until the block is full or the file ends (the
// reference of the block paths).
int16_t XlatReadBytes(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
// The writer's block path when a host double-byte stream becomes Shift-JIS
// (dbcs_write_block.cpp): what XlatWriteBytes gives, most bytes without the byte path.
bool DbcsWriteFastApplies(const FileObject *fo, const XlatState *st);
int16_t DbcsWriteBlock(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                       uint16_t *outCount);
// A stream with no file below it (a flush or a refill would fail) and a plain translating
// file over it and st: the layers stacked over text mode run the double-byte block loops
// on it, over bytes of their own.
struct FilelessStream {
    StreamBuffer stream{};
    FileObject file{};
    FilelessStream(uint16_t mode, XlatState *st) {
        stream.mode = mode;
        stream.dosHandle = 0xFFFF;
        file.flags = FO_XLAT;
        file.stream = &stream;
        file.xlat = st;
    }
    FilelessStream(const FilelessStream &) = delete;
    FilelessStream &operator=(const FilelessStream &) = delete;
};
// The writer's byte loop: XlatPutByte for each byte of the block (the reference of the
// block paths).
int16_t XlatWriteBytes(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount);
// The host double-byte code that a block shows: 51, 52, 54, 55, 57, 73, or 0.
uint16_t DetectJapaneseCode(const uint8_t *buffer, uint16_t count);

}  // namespace txf
