// The file object behind each file handle, its buffered stream, and the byte chain
// through which every layer of a file reads and writes.
#pragma once

#include <cstdint>

#include "frame/errors.h"
#include "txfile.h"

namespace txf {

class WriteBatch;

// Values between the byte layers: 0..255 a data byte, EndOfRecord, -1 end of file,
// -2 failure already recorded.
constexpr int16_t EndOfRecord = 511;
constexpr int16_t EndOfFile = -1;
constexpr int16_t ByteFailed = -2;

constexpr uint16_t StreamBufferSize = 4096;

struct StreamBuffer {
    uint16_t count;  // reading: bytes not yet consumed; writing: free bytes left
    uint8_t *ptr;    // next byte to consume or fill
    uint8_t buffer[StreamBufferSize];
    uint16_t dosHandle;
    uint16_t mode;  // SB_READ, SB_WRITE, SB_UPDATE, SB_ERROR
    // The counters run in 64 bits, so that past 4 GiB a query fails instead of wrapping.
    uint64_t readTotal;
    uint64_t writeTotal;
    uint16_t markCount;
    uint8_t *markPtr;
    uint16_t markMode;
    uint64_t markReadTotal;
    uint64_t markFilePos;  // the host's position: a mark past 4 GiB returns to its place
    // The unread bytes are ones TXFILEINSERTDATA put back, not a block of the file, so
    // a return to a mark cannot read them again: StreamMark keeps a copy of them.
    uint16_t inserted;
    uint16_t markInserted;
    uint8_t *markSaved;  // that copy (a local heap block), or nullptr
    // While a writer's block loop batches its flushes, the batch (write_batch.h): the
    // buffer being filled is then one of its blocks, and StreamFlush hands over to it.
    WriteBatch *batch;
};

struct TextState;
struct XlatState;
struct CompressState;

struct FileObject {
    uint16_t flags;  // FO_COMPRESS, FO_XLAT, FO_TEXT, FO_RECORDS
    StreamBuffer *stream;
    CompressState *compress;
    XlatState *xlat;
    TextState *text;
    uint64_t bytesRead;  // 64 bits, as the stream's totals
    uint64_t bytesWritten;
    int16_t recordLength;
    uint16_t recordsEnded;
    uint8_t *carryData;
    uint16_t recordFlag;
    char fullName[128];
};

// Refill and flush (stream_buffer.cpp).
int16_t StreamFill(StreamBuffer *s);
int16_t StreamFlush(StreamBuffer *s, int16_t byte);

inline int16_t StreamGetByte(StreamBuffer *s) {
    if (s->count != 0) {
        --s->count;
        return *s->ptr++;
    }
    return StreamFill(s);
}

inline int16_t StreamPutByte(StreamBuffer *s, int16_t byte) {
    if (s->count != 0) {
        --s->count;
        *s->ptr++ = static_cast<uint8_t>(byte);
        return byte & 0xFF;
    }
    return StreamFlush(s, byte);
}

// The file object of a handle: nullptr (and error 11 recorded) for 0, a freed handle,
// a handle never given out, or one that names a record of another kind.
FileObject *LookupFile(uint16_t handle);

// The reader and writer chains below the compression layer: the translating layer when
// FO_XLAT is set, else text mode when FO_TEXT is set, else the stream.
int16_t ByteSourceGet(FileObject *fo);
int16_t ByteSinkPut(FileObject *fo, int16_t value);

// The chain below the translating layer: text mode when FO_TEXT is set, else the stream.
int16_t TextOrStreamGet(FileObject *fo);
int16_t TextOrStreamPut(FileObject *fo, int16_t value);

}  // namespace txf
