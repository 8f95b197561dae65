// Internal routines of the file streams: opening and closing, create and append, the
// plain block paths and counters, positioning. Results are the library's error codes
// (0 = success) unless noted; byte-level routines give -2 after recording the code.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

// Critical-error mode 1 for the life of the object, as every DOS call on a name runs.
class CriticalErrorMode {
  public:
    CriticalErrorMode();
    ~CriticalErrorMode();
    CriticalErrorMode(const CriticalErrorMode &) = delete;
    CriticalErrorMode &operator=(const CriticalErrorMode &) = delete;

  private:
    uint16_t old_;
};

// ---- Buffered stream (stream_buffer.cpp) ------------------------------------------
uint16_t StreamMark(StreamBuffer *s);
// The stream may refill now (reading, or an update stream that is not writing).
bool StreamCanRefill(const StreamBuffer *s);
// Whole blocks moved in one DOS call, leaving the stream as block-by-block refills or
// flushes would have: false after recording a failure as a refill or flush does.
bool DirectRead(StreamBuffer *s, uint8_t *dest, uint16_t want, uint16_t *got);
// The same, but where the host layer holds the blocks read ahead whole, *at points at
// them there (valid until the next DOS call) and nothing is copied to dest; else *at is
// dest, which holds them.
bool DirectReadView(StreamBuffer *s, uint8_t *dest, uint16_t want, uint16_t *got,
                    const uint8_t **at);
bool DirectWrite(StreamBuffer *s, const uint8_t *src, uint16_t length);
// The full block waiting in the buffer, then whole blocks of src, in one DOS call: the
// stream as the flush of that block and DirectWrite of src would have left it.
bool DirectWriteAfterBlock(StreamBuffer *s, const uint8_t *src, uint16_t length);
// The refill of StreamFill for a block loop that reads from s->ptr itself: the same DOS
// read and the same state after it, but the first byte is not taken, and the block may be
// left where the host layer holds it (*view is then its start, else nullptr); the loop
// must hand such a block to StreamKeepView before the next DOS call. The bytes brought
// in; 0 at the end of the file; -1 after recording a failure as StreamFill does.
int32_t StreamRefillView(StreamBuffer *s, const uint8_t **view);
// Moves a block that StreamRefillView left with the host layer into the stream buffer,
// where StreamFill would have put it: with copy false (nothing of it unread) only the
// pointer moves.
void StreamKeepView(StreamBuffer *s, const uint8_t *view, uint16_t length, bool copy);
uint16_t StreamReturnToMark(StreamBuffer *s);
uint16_t StreamOpen(const char *name, uint8_t mode, StreamBuffer **out);
// 0; -2 when the final flush failed; or the mapped code when DOS refused the close.
int16_t StreamClose(StreamBuffer *s);
// A stream over an open DOS handle in the given mode bits; nullptr when the heap is
// spent (the DOS handle is then closed again).
StreamBuffer *NewStreamBuffer(uint16_t dosHandle, uint16_t mode);
// The two steps of NewStreamBuffer apart, for a create that must hold the record before
// it touches the file: a zero-filled record (nullptr when the heap is spent), then set
// up over the DOS handle.
StreamBuffer *AllocStreamBuffer();
StreamBuffer *InitStreamBuffer(StreamBuffer *s, uint16_t dosHandle, uint16_t mode);
// The handle of a new FileObject over the stream, or 0 after recording error 10.
uint16_t NewFileObject(StreamBuffer *s);
// The handle of a new file object over a stream just opened, with the file's full name;
// 0 with error 10 recorded when the heap has no room (the stream is closed again).
uint16_t HandleForNewStream(StreamBuffer *s, const char *name);
// Gives a file object taken beforehand (NewFileObject(nullptr)) its stream and full
// name; gives the handle.
uint16_t AttachNewStream(uint16_t handle, StreamBuffer *s, const char *name);
// CheckFileName; a base name over 8 bytes is shortened in place and checked again.
uint16_t CheckAndShortenName(char *name);
// Frees the file object and its conversion states (not the stream).
void FreeFileObject(FileObject *fo);
// Switches a character device to raw mode; failures are ignored.
void SetRawModeIfDevice(uint16_t dosHandle);

// ---- Create and append (create_append.cpp) ----------------------------------------
uint16_t DosFileExists(const char *name);
uint16_t DosCreate(const char *name, uint8_t mode, uint16_t *dosHandle);
uint16_t DosOpenAppend(const char *name, bool takeBackCtrlZ, uint8_t mode, uint16_t *dosHandle);
uint16_t StreamCreate(const char *name, uint8_t mode, StreamBuffer **out);
uint16_t StreamOpenAppend(const char *name, bool takeBackCtrlZ, uint8_t mode, StreamBuffer **out);

// ---- Block paths and counters (dispatch.cpp) --------------------------------------
int16_t StreamReadBlock(StreamBuffer *s, uint8_t *buf, uint16_t count, uint16_t *outCount);
int16_t StreamWriteBlock(StreamBuffer *s, const uint8_t *buf, uint16_t count, uint16_t *outCount);
uint16_t StreamFileBytesRead(StreamBuffer *s, uint32_t *out);
uint16_t StreamFileBytesWritten(StreamBuffer *s, uint32_t *out);

// ---- Positioning (positioning.cpp) -------------------------------------------------
// The 32-bit forms give 9 for a position or size past 4 GiB - 1; the 64-bit forms are
// for the library's own bookkeeping, which works at any size.
uint16_t DosTell(uint16_t dosHandle, uint32_t *pos);
uint16_t DosTell64(uint16_t dosHandle, uint64_t *pos);
uint16_t DosFileSize(uint16_t dosHandle, uint32_t *size);
uint16_t DosFileSize64(uint16_t dosHandle, uint64_t *size);
uint16_t StreamTell(StreamBuffer *s, uint32_t *pos);
uint16_t StreamTell64(StreamBuffer *s, uint64_t *pos);
// 0, -2 (flush failed, code recorded), 11, or the mapped DOS code; 9, recorded, for a
// position past 4 GiB - 1, with nothing moved.
int16_t StreamSeek(StreamBuffer *s, int32_t offset, uint16_t method, uint32_t *newPos);
int16_t StreamSize(StreamBuffer *s, uint32_t *size);
int16_t StreamTruncate(StreamBuffer *s);  // 1 or 0
uint16_t StreamInsert(StreamBuffer *s, const uint8_t *data, uint16_t length);

}  // namespace txf
