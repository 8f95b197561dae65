// The 4 KB buffered stream over one DOS handle, the file object behind each handle,
// opening an existing file and closing any file.
#include <cstdint>
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "streams/text_mode.h"
#include "streams/write_batch.h"

namespace txf {

namespace {

// Moves bytes between callers and a DOS handle through one buffer per stream, whose fields change
// meaning with the direction. While reading, ptr is the next unread byte and count the unread
// bytes left; while writing, the bytes before ptr wait and count is the room left. Filling sets
// SB_READ and flushing sets SB_WRITE, and each refuses while the other's bit is set. A failed
// transfer sets SB_ERROR, which makes StreamClose skip its final flush. A handle leads to a
// FileObject holding the stream and the layer states; TXFILECLOSE finishes the layers, then closes
// the stream, then frees the object.
uint16_t WaitingBytes(const StreamBuffer *s) { return static_cast<uint16_t>(s->ptr - s->buffer); }

// Bit 0 wins over bit 1, so 3 gives SB_WRITE; other bits are ignored, so 42h gives SB_UPDATE.
uint16_t ModeFromOpenByte(uint8_t mode) {
    if (mode & 0x01) return SB_WRITE;
    if (mode & 0x02) return SB_UPDATE;
    return SB_READ;
}

}  // namespace

// Mode 1 makes critical device errors come back as failed calls instead of a system prompt. The
// destructor restores the old mode on every way out of the scope, early returns included.
CriticalErrorMode::CriticalErrorMode() : old_(SetErrorMode(1)) {}
CriticalErrorMode::~CriticalErrorMode() { SetErrorMode(old_); }

// An update stream may read until a write sets SB_WRITE; StreamSeek clears that bit again.
bool StreamCanRefill(const StreamBuffer *s) {
    return (s->mode & (SB_READ | SB_UPDATE)) && !(s->mode & SB_WRITE);
}

bool DirectRead(StreamBuffer *s, uint8_t *dest, uint16_t want, uint16_t *got) {
    return DirectReadView(s, dest, want, got, nullptr);
}

// Reads past the buffer straight into dest, or with `at` lets DosReadView say where the bytes lie.
// Call it with nothing unread in the buffer, because count ends at 0 either way.
bool DirectReadView(StreamBuffer *s, uint8_t *dest, uint16_t want, uint16_t *got,
                    const uint8_t **at) {
    s->mode |= SB_READ;
    *got = 0;
    const uint8_t *from = dest;
    uint16_t rc = at ? DosReadView(s->dosHandle, dest, want, got, &from)
                     : DosRead(s->dosHandle, dest, want, got);
    if (at) *at = from;
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        s->mode |= SB_ERROR;
        s->count = 0;
        *got = 0;
        return false;
    }
    if (*got > want) *got = want;
    s->inserted = 0;
    if (*got != 0) {
        // The tail of the read goes into the buffer as a block already consumed: 10000 bytes leave
        // 1808 there, while 8192 leave a full 4096 rather than 0.
        uint16_t last = static_cast<uint16_t>((*got - 1) % StreamBufferSize + 1);
        std::memcpy(s->buffer, from + *got - last, last);
        s->ptr = s->buffer + last;
        s->readTotal += *got;
    }
    s->count = 0;
    return true;
}

// Writes src without passing through the buffer, so no bytes may be waiting there: they would land
// after src, or be overwritten on a failure. Success leaves ptr and count alone.
bool DirectWrite(StreamBuffer *s, const uint8_t *src, uint16_t length) {
    uint16_t written = 0;
    uint16_t rc = DosWrite(s->dosHandle, src, length, &written);
    if (written > length) written = length;
    s->writeTotal += written;
    if (rc != DOS_OK || written < length) {
        SetError(rc != DOS_OK ? MapDosError(rc) : uint16_t{ERR_DISK_FULL});
        s->mode |= SB_ERROR;
        // What the file did not take of the block it stopped in waits in the buffer,
        // as after a failed flush of that block.
        uint16_t blockEnd =
            static_cast<uint16_t>((written / StreamBufferSize + 1) * StreamBufferSize);
        // With 5000 of 8192 bytes taken, blockEnd is 8192 and 3192 bytes are kept. The copy runs
        // to the block boundary, so length must be whole blocks.
        uint16_t rest = static_cast<uint16_t>(blockEnd - written);
        std::memcpy(s->buffer, src + written, rest);
        s->ptr = s->buffer + rest;
        s->count = 0;
        return false;
    }
    return true;
}

// Sends the waiting block and src in one DOS call. The buffer must hold a full block, since
// StreamBufferSize bytes are written from it whatever ptr says.
bool DirectWriteAfterBlock(StreamBuffer *s, const uint8_t *src, uint16_t length) {
    uint32_t written = 0;
    uint16_t rc = DosWriteTwo(s->dosHandle, s->buffer, StreamBufferSize, src, length, &written);
    // Summed in 32 bits, because 4096 + 61440 is already 65536.
    const uint32_t all = uint32_t{StreamBufferSize} + length;
    if (written > all) written = all;
    s->writeTotal += written;
    // Both parts are out, so the buffer is empty with its whole size free, as after a flush.
    if (rc == DOS_OK && written == all) {
        s->ptr = s->buffer;
        s->count = StreamBufferSize;
        return true;
    }
    SetError(rc != DOS_OK ? MapDosError(rc) : uint16_t{ERR_DISK_FULL});
    s->mode |= SB_ERROR;
    s->count = 0;
    if (written < StreamBufferSize) {
        // As after the failed flush of the waiting block: what the file did not take waits.
        const auto rest = static_cast<uint16_t>(StreamBufferSize - written);
        // If 1000 bytes were taken, the other 3096 move to the front; the regions can overlap,
        // hence memmove.
        std::memmove(s->buffer, s->buffer + written, rest);
        s->ptr = s->buffer + rest;
        return false;
    }
    // As after a failed DirectWrite of src: the rest of the block it stopped in waits.
    const uint32_t at = written - StreamBufferSize;
    // With 9096 bytes written, at is 5000 and the 3192 bytes up to 8192 in src are kept.
    const auto rest = static_cast<uint16_t>((at / StreamBufferSize + 1) * StreamBufferSize - at);
    std::memcpy(s->buffer, src + at, rest);
    s->ptr = s->buffer + rest;
    return false;
}

// Replaces the buffer with the next block and hands out its first byte, so it is meant for a
// stream with count 0. The result is a byte value, EndOfFile or ByteFailed.
int16_t StreamFill(StreamBuffer *s) {
    if (!s) {
        SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    if (!StreamCanRefill(s)) {
        // Refused for the direction only: the bytes already written still reach the
        // file at close, so the stream is not marked as failed.
        SetError(ERR_ACCESS_DENIED);
        return ByteFailed;
    }
    s->mode |= SB_READ;
    s->inserted = 0;
    uint16_t got = 0;
    uint16_t rc = DosRead(s->dosHandle, s->buffer, StreamBufferSize, &got);
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        s->mode |= SB_ERROR;
        s->count = 0;
        return ByteFailed;
    }
    s->count = got;
    // The end of the file is no error: nothing is recorded and SB_ERROR stays as it was.
    if (got == 0) return EndOfFile;
    s->readTotal += got;
    s->ptr = s->buffer + 1;
    // The returned byte is already consumed: a read of 100 bytes leaves 99 unread.
    --s->count;
    return s->buffer[0];
}

// Like StreamFill, but consumes no byte and may leave the data where DosReadView has it. Returns
// the byte count, 0 at the end and -1 on failure. It does not check the direction, so
// StreamCanRefill must hold beforehand.
int32_t StreamRefillView(StreamBuffer *s, const uint8_t **view) {
    *view = nullptr;
    s->mode |= SB_READ;
    s->inserted = 0;
    uint16_t got = 0;
    const uint8_t *at = nullptr;
    uint16_t rc = DosReadView(s->dosHandle, s->buffer, StreamBufferSize, &got, &at);
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        s->mode |= SB_ERROR;
        s->count = 0;
        return -1;
    }
    s->count = got;
    if (got == 0) return 0;
    s->readTotal += got;
    // ptr may now point outside s->buffer; until StreamKeepView brings it back, ptr - buffer is no
    // valid offset.
    s->ptr = const_cast<uint8_t *>(at);
    if (at != s->buffer) *view = at;
    return got;
}

void StreamKeepView(StreamBuffer *s, const uint8_t *view, uint16_t length, bool copy) {
    // Compared as integers, since ordering pointers into different arrays has no defined meaning.
    // A ptr just past the view still counts as inside: all of it was read.
    const auto at = reinterpret_cast<uintptr_t>(s->ptr), start = reinterpret_cast<uintptr_t>(view);
    if (!view || at < start || at > start + length) return;  // the stream moved on from it
    if (copy) std::memcpy(s->buffer, view, length);
    // Keeps the offset, so view + 100 becomes buffer + 100; count needs no change.
    s->ptr = s->buffer + (at - start);
}

// Writes out what waits, then stores `byte` as the first of a fresh buffer; EndOfFile stores
// nothing and returns FFh. On ByteFailed the byte has not been stored.
int16_t StreamFlush(StreamBuffer *s, int16_t byte) {
    if (!s) {
        SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    // A batch takes over the whole flush, ahead of the direction check below.
    if (s->batch) return s->batch->Flush(s, byte);
    if (!(s->mode & (SB_WRITE | SB_UPDATE)) || (s->mode & SB_READ)) {
        // As for a refill: a refusal for the direction loses nothing, so the stream
        // keeps its final flush.
        SetError(ERR_ACCESS_DENIED);
        return ByteFailed;
    }
    s->mode |= SB_WRITE;
    uint16_t waiting = WaitingBytes(s);
    // An empty buffer must not reach DosWrite, because a DOS write of zero bytes would cut the
    // file at this point.
    if (waiting != 0) {
        uint16_t written = 0;
        uint16_t rc = DosWrite(s->dosHandle, s->buffer, waiting, &written);
        if (written > waiting) written = waiting;
        s->writeTotal += written;
        if (rc != DOS_OK || written < waiting) {
            SetError(rc != DOS_OK ? MapDosError(rc) : uint16_t{ERR_DISK_FULL});
            s->mode |= SB_ERROR;
            // Keep only what the file has not taken, so that a later flush does not
            // write the accepted part a second time.
            if (written != 0) {
                std::memmove(s->buffer, s->buffer + written, waiting - written);
                s->ptr = s->buffer + (waiting - written);
            }
            // No room is left on offer, so the kept bytes are not appended to before another flush
            // tries them.
            s->count = 0;
            return ByteFailed;
        }
    }
    s->ptr = s->buffer;
    s->count = StreamBufferSize;
    if (byte == EndOfFile) return 0xFF;
    *s->ptr++ = static_cast<uint8_t>(byte);
    --s->count;
    return byte & 0xFF;
}

// Remembers the place and the unread count rather than the bytes, which the file can give again. A
// stream has one mark; setting a new one frees the copy held for the old.
uint16_t StreamMark(StreamBuffer *s) {
    if (!s) return ERR_INVALID_HANDLE;
    LocalFreePtr(s->markSaved);
    s->markSaved = nullptr;
    uint64_t pos = 0;
    uint16_t rc = DosSeek64(s->dosHandle, 1, 0, &pos);
    if (rc != DOS_OK) return MapDosError(rc);
    // Inserted bytes exist nowhere in the file, so the unread ones are copied.
    if (s->inserted && s->count != 0) {
        s->markSaved = static_cast<uint8_t *>(LocalAllocPtr(HeapKind::Buffer, s->count));
        if (!s->markSaved) return ERR_NO_MEMORY;
        std::memcpy(s->markSaved, s->ptr, s->count);
    }
    s->markCount = s->count;
    s->markPtr = s->ptr;
    s->markMode = s->mode;
    s->markReadTotal = s->readTotal;
    s->markInserted = s->inserted;
    s->markFilePos = pos;
    return 0;
}

// Puts back the DOS position and the unread bytes of the mark: the bytes the file
// holds just before the marked position, read again, or the copy of inserted ones.
uint16_t StreamReturnToMark(StreamBuffer *s) {
    if (!s) return ERR_INVALID_HANDLE;
    uint64_t pos = 0;
    uint16_t rc = DosSeek64(s->dosHandle, 1, 0, &pos);
    if (rc != DOS_OK) return MapDosError(rc);
    // An unchanged DOS position is taken to mean no refill replaced the marked block, so its bytes
    // need no second read.
    if (pos != s->markFilePos) {
        bool fromFile = s->markCount != 0 && !s->markInserted;
        // Marked at 8192 with 1000 bytes unread, the move goes to 7192, and reading those 1000
        // bytes brings the handle back to 8192.
        uint64_t at = fromFile ? s->markFilePos - s->markCount : s->markFilePos;
        uint64_t newPos = 0;
        rc = DosSeek64(s->dosHandle, 0, static_cast<int64_t>(at), &newPos);
        if (rc != DOS_OK) return MapDosError(rc);
        if (fromFile) {
            uint16_t got = 0;
            rc = DosRead(s->dosHandle, s->markPtr, s->markCount, &got);
            if (rc != DOS_OK) return MapDosError(rc);
            // A file cut shorter since the mark cannot give its bytes again.
            if (got != s->markCount) return ERR_MISC;
        }
    }
    // Checked apart from the DOS position, since inserting other bytes overwrites the buffer
    // without moving the file.
    if (s->markInserted && s->markCount != 0) {
        if (!s->markSaved) return ERR_MISC;
        std::memcpy(s->markPtr, s->markSaved, s->markCount);
    }
    // The copy is spent, so a mark over unread inserted bytes serves one return; a second gives
    // ERR_MISC.
    LocalFreePtr(s->markSaved);
    s->markSaved = nullptr;
    s->count = s->markCount;
    s->ptr = s->markPtr;
    s->mode = s->markMode;
    s->readTotal = s->markReadTotal;
    s->inserted = s->markInserted;
    return 0;
}

void SetRawModeIfDevice(uint16_t dosHandle) {
    uint16_t info = 0;
    if (DosGetDeviceInfo(dosHandle, &info) != DOS_OK) return;
    // Bit 80h marks a device, and 20h asks for raw mode, where DOS passes control characters
    // through. The high byte must be zero when setting.
    if (info & 0x80) DosSetDeviceInfo(dosHandle, static_cast<uint16_t>((info & 0x00FF) | 0x20));
}

StreamBuffer *AllocStreamBuffer() { return LocalNew<StreamBuffer>(HeapKind::StreamBuffer); }

StreamBuffer *InitStreamBuffer(StreamBuffer *s, uint16_t dosHandle, uint16_t mode) {
    s->dosHandle = dosHandle;
    s->mode = mode;
    // Nothing is unread and no room is offered, so a writer gets its 4096 free bytes from the
    // first flush.
    s->count = 0;
    s->ptr = s->buffer;
    s->markPtr = s->buffer;
    return s;
}

// Takes over dosHandle: if memory runs out it is closed here, so the caller must not close it
// again. Recording the error is left to the caller.
StreamBuffer *NewStreamBuffer(uint16_t dosHandle, uint16_t mode) {
    StreamBuffer *s = AllocStreamBuffer();
    if (!s) {
        DosClose(dosHandle);
        return nullptr;
    }
    return InitStreamBuffer(s, dosHandle, mode);
}

uint16_t StreamOpen(const char *name, uint8_t mode, StreamBuffer **out) {
    *out = nullptr;
    uint16_t rc = PrepareDosName(name);
    if (rc != 0) return rc;
    uint16_t h = 0;
    {
        CriticalErrorMode errorMode;
        rc = DosOpenFile(DosNameBuffer, mode, &h);
        if (rc != DOS_OK) return MapDosError(rc);
        SetRawModeIfDevice(h);
    }
    StreamBuffer *s = NewStreamBuffer(h, ModeFromOpenByte(mode));
    if (!s) return ERR_NO_MEMORY;
    *out = s;
    return 0;
}

// Frees the stream on success and failure alike, so s must not be used afterwards. A DOS close
// error outranks a failed flush in the result.
int16_t StreamClose(StreamBuffer *s) {
    if (!s) {
        SetError(ERR_INVALID_HANDLE);
        return ERR_INVALID_HANDLE;
    }
    bool flushFailed = false;
    // After an earlier transfer error the waiting bytes are dropped, not tried again.
    if ((s->mode & SB_WRITE) && !(s->mode & SB_ERROR))
        flushFailed = StreamFlush(s, EndOfFile) == ByteFailed;
    uint16_t rc = DosClose(s->dosHandle);
    LocalFreePtr(s->markSaved);
    uint16_t code = 0;
    if (rc != DOS_OK) {
        code = MapDosError(rc);
        SetError(code);
    }
    LocalFreePtr(s);
    if (code != 0) return static_cast<int16_t>(code);
    return flushFailed ? ByteFailed : 0;
}

// On failure the stream stays open and still belongs to the caller; HandleForNewStream is the
// variant that closes it.
uint16_t NewFileObject(StreamBuffer *s) {
    uint16_t handle = LocalAlloc(HeapKind::FileObject, sizeof(FileObject));
    if (handle == 0) {
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    auto *fo = static_cast<FileObject *>(LocalLock(handle, HeapKind::FileObject));
    fo->stream = s;
    return handle;
}

FileObject *LookupFile(uint16_t handle) {
    auto *fo =
        handle ? static_cast<FileObject *>(LocalLock(handle, HeapKind::FileObject)) : nullptr;
    if (!fo) SetError(ERR_INVALID_HANDLE);
    return fo;
}

uint16_t HandleForNewStream(StreamBuffer *s, const char *name) {
    uint16_t handle = NewFileObject(s);
    if (handle == 0) {
        StreamClose(s);
        // Recorded after the close, whose own error would otherwise replace this one.
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    BuildFullName(name, LookupFile(handle)->fullName);
    return handle;
}

// Needs a valid handle whose object holds no open stream: the lookup is not tested, and an old
// stream would be overwritten without being closed.
uint16_t AttachNewStream(uint16_t handle, StreamBuffer *s, const char *name) {
    FileObject *fo = LookupFile(handle);
    fo->stream = s;
    BuildFullName(name, fo->fullName);
    return handle;
}

uint16_t CheckAndShortenName(char *name) {
    uint16_t rc = CheckFileName(name);
    if (rc == ERR_NAME_TOO_LONG) {
        rc = FixLongFileName(name);
        // The shortened name is checked again, as shortening cures only the length. The change is
        // made in the caller's own buffer.
        if (rc == 0) rc = CheckFileName(name);
    }
    return rc;
}

// The flags decide which layer states are freed. The stream is not touched, so it must be closed
// first, and fo is gone after the last line.
void FreeFileObject(FileObject *fo) {
    if (fo->flags & FO_TEXT) FreeTextState(fo->text);
    if (fo->flags & FO_XLAT) FreeXlatState(fo->xlat);
    if (fo->flags & FO_COMPRESS) FreeCompressState(fo->compress);
    fo->text = nullptr;
    fo->xlat = nullptr;
    fo->compress = nullptr;
    fo->flags = 0;
    LocalFree(LocalHandleOf(fo));
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API uint16_t TXFILEOPEN(char *name, uint16_t mode) {
    ExportLock lock;
    uint16_t rc = CheckAndShortenName(name);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    StreamBuffer *s = nullptr;
    // Only the low byte selects the access: 0102h opens like 2.
    rc = StreamOpen(name, static_cast<uint8_t>(mode & 0xFF), &s);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    return HandleForNewStream(s, name);
}

// The handle is freed even when the result is 0, so a failed close cannot be repeated.
TXFILE_API int16_t TXFILECLOSE(uint16_t handle) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    // What the text-mode writer still holds back goes out before the stream closes;
    // a byte that cannot be put makes the close fail like a failed final flush.
    bool finishFailed = XlatFinish(fo) == ByteFailed;
    // TextFinish stands first in the condition so that it still runs when XlatFinish has failed.
    finishFailed = ((fo->flags & FO_TEXT) && TextFinish(fo) == ByteFailed) || finishFailed;
    int16_t rc = StreamClose(fo->stream);  // a missing stream records 11
    fo->stream = nullptr;
    FreeFileObject(fo);
    return rc == 0 && !finishFailed ? 1 : 0;
}

TXFILE_API int16_t TXFILEGETFILENAME(uint16_t handle, char *destination) {
    ExportLock lock;
    if (handle == 0 || !destination) return 0;
    auto *fo = static_cast<FileObject *>(LocalLock(handle, HeapKind::FileObject));
    if (!fo || fo->fullName[0] == '\0') return 0;
    // Copies the whole field, not just up to the terminator, so destination needs room for all of
    // fullName however short the name is.
    std::memcpy(destination, fo->fullName, sizeof fo->fullName);
    destination[sizeof fo->fullName - 1] = '\0';
    return 1;
}

}  // extern "C"
