// Text-mode conversion of one file: line ends, records, tabs, trailing spaces and
// Ctrl-Z, one byte at a time between the layers above and the buffered stream.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

// Reader states: a byte waits in pushback, normal, delivering a tab's spaces, at the
// end of the file. Writer states: normal, spaces withheld.
enum : uint16_t {
    TS_PUSHBACK = 0,
    TS_NORMAL = 1,
    TS_TAB_SPACES = 2,
    TS_AT_END = 3,
    TS_SPACES_HELD = 4,
};

// The working fields of a TextState; a second copy is the save area.
struct TextFields {
    uint16_t flags;
    uint16_t tabWidth;
    uint16_t state;
    uint16_t pending;
    uint16_t column;
    int16_t pushback;
    uint16_t inQuote;
    uint16_t minRun;
    uint64_t linesWritten;  // 64 bits: past 4 G lines a query fails instead of wrapping
    uint16_t lastWasCR;
    uint16_t endMark;
};

struct TextState : TextFields {
    TextFields saved;  // written by SaveTextState, read back by RestoreTextState
};

// The column after moving on by n. Only a column's place between two tab stops matters,
// so a line longer than 65535 columns goes on counting modulo the tab width instead of
// wrapping, which would move every later tab stop: a step that reaches 65536 goes back to
// 65536 modulo the width (r), and from there the column cycles through [r, 65536), whose
// length is a multiple of the width. Moving on by a + b is moving on by a, then by b.
inline uint16_t ColumnAfter(const TextFields *ts, uint32_t n) {
    const uint32_t c = uint32_t{ts->column} + n;
    if (c <= 0xFFFF || ts->tabWidth == 0) return static_cast<uint16_t>(c);
    const uint32_t r = 0x10000u % ts->tabWidth;
    return static_cast<uint16_t>(r + (c - 0x10000u) % (0x10000u - r));
}

int16_t TextGetByte(FileObject *fo);
int16_t TextPutByte(FileObject *fo, int16_t value);
int16_t TextEmitSpaces(TextState *ts, FileObject *fo);
// Writes what the writer still withholds (unless trailing spaces are dropped) and the
// final Ctrl-Z when asked for. 0; -2 when a byte could not be put; 11 without a state.
int16_t TextFinish(FileObject *fo);
// The block paths of TXFILEREAD and TXFILEWRITE (text_blocks.cpp): whole runs of bytes
// that need no conversion move at once, the rest goes through TextGetByte and TextPutByte.
int16_t TextReadBlock(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t TextWriteBlock(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount);
// The same one value at a time: the reference that the block paths give byte for byte.
int16_t TextReadBlockByBytes(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t TextWriteBlockByBytes(FileObject *fo, const uint8_t *buf, uint16_t count,
                              uint16_t *outCount);

// Copy the working fields to the save area and back (record framing reads a record a
// second time). A null state is ignored.
void SaveTextState(TextState *ts);
void RestoreTextState(TextState *ts);

void FreeTextState(TextState *ts);

}  // namespace txf
