// Where the caller is in a file, moving there, the file's size, forcing buffered bytes
// out, cutting the file, and putting bytes back in front of the unread data.
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txf {

// Relates three positions: the DOS handle's, the caller's, and the file's end. While reading, the
// DOS position runs ahead of the caller by the unread bytes; while writing, it lags by the waiting
// ones. StreamTell64 corrects for both, and StreamSeek builds relative moves on it, flushing
// waiting bytes before it empties the buffer. Positions are 64-bit inside and narrowed to 32 bits
// at the edges, where too large a value gives ERR_MISC. The exported calls turn a handle into its
// stream and record the codes returned to them.
uint16_t DosTell(uint16_t dosHandle, uint32_t *pos) {
    // Moving by 0 from the current place (method 1) only reports where the handle stands.
    uint16_t rc = DosSeek(dosHandle, 1, 0, pos);
    return rc == DOS_OK ? 0 : MapDosError(rc);
}

uint16_t DosTell64(uint16_t dosHandle, uint64_t *pos) {
    uint16_t rc = DosSeek64(dosHandle, 1, 0, pos);
    return rc == DOS_OK ? 0 : MapDosError(rc);
}

uint16_t DosFileSize64(uint16_t dosHandle, uint64_t *size) {
    uint64_t here = 0, back = 0;
    uint16_t rc = DosSeek64(dosHandle, 1, 0, &here);
    if (rc == DOS_OK) rc = DosSeek64(dosHandle, 2, 0, size);
    // Back to the position saved first, since StreamTell64 works out the caller's place from it.
    if (rc == DOS_OK) rc = DosSeek64(dosHandle, 0, static_cast<int64_t>(here), &back);
    return rc == DOS_OK ? 0 : MapDosError(rc);
}

uint16_t DosFileSize(uint16_t dosHandle, uint32_t *size) {
    uint64_t size64 = 0;
    uint16_t rc = DosFileSize64(dosHandle, &size64);
    if (rc != 0) return rc;
    // A file of 4294967296 bytes would narrow to 0, so it is refused instead.
    if (size64 > UINT32_MAX) return ERR_MISC;
    *size = static_cast<uint32_t>(size64);
    return 0;
}

uint16_t StreamTell64(StreamBuffer *s, uint64_t *pos) {
    if (!s) return ERR_INVALID_HANDLE;
    uint64_t p = 0;
    uint16_t rc = DosTell64(s->dosHandle, &p);
    if (rc != 0) return rc;
    uint32_t inBuffer = static_cast<uint32_t>(s->ptr - s->buffer);
    // Nothing has come from or gone to the file yet, so the buffer offset alone counts. With 5
    // inserted bytes unread, p - count would wrap below zero.
    if (p == 0)
        *pos = inBuffer;
    else if (s->mode & SB_READ)
        *pos = p - s->count;
    else
        *pos = p + inBuffer;
    return 0;
}

uint16_t StreamTell(StreamBuffer *s, uint32_t *pos) {
    uint64_t p = 0;
    uint16_t rc = StreamTell64(s, &p);
    if (rc != 0) return rc;
    if (p > UINT32_MAX) return ERR_MISC;
    *pos = static_cast<uint32_t>(p);
    return 0;
}

// Positions past 4 GiB - 1 do not fit the interface's 32 bits. A move there, or a query
// made where the position is past it, fails with 9 (recorded: the code a DOS move
// refused for any other reason gives) before anything moves: the buffer keeps its
// bytes, so the next read goes on where the last one stopped.
int16_t StreamSeek(StreamBuffer *s, int32_t offset, uint16_t method, uint32_t *newPos) {
    if (!s) return ERR_INVALID_HANDLE;
    int64_t target = offset;
    // Relative moves start at the caller's place, not the DOS handle's: with DOS at 4096 and 4000
    // bytes unread, an offset of 10 goes to 106, not 4106.
    if (method == 1) {
        uint64_t here = 0;
        uint16_t rc = StreamTell64(s, &here);
        if (rc != 0) return static_cast<int16_t>(rc);
        target = static_cast<int64_t>(here) + offset;
        if (target > static_cast<int64_t>(UINT32_MAX)) {
            SetError(ERR_MISC);
            return ERR_MISC;
        }
    }
    // Waiting bytes must go out before the move, or they would land at the new position.
    if ((s->mode & SB_WRITE) && StreamFlush(s, EndOfFile) == ByteFailed) return ByteFailed;
    uint16_t rc;
    uint64_t pos = 0;
    if (method == 2) {
        // Only the 32-bit move knows the end; it refuses one past 4 GiB without moving.
        uint32_t pos32 = 0;
        rc = DosSeek(s->dosHandle, 2, offset, &pos32);
        pos = pos32;
        if (rc == DOS_SEEK_ERROR) {
            SetError(ERR_MISC);
            return ERR_MISC;
        }
    } else {
        // A relative move has become an absolute target above, so it goes to DOS as method 0.
        rc = DosSeek64(s->dosHandle, method == 1 ? 0 : static_cast<uint8_t>(method), target, &pos);
    }
    // An update stream loses its direction here, so either a read or a write may follow;
    // StreamFill and StreamFlush refuse while the other's bit is set.
    if (s->mode & SB_UPDATE) s->mode &= static_cast<uint16_t>(~(SB_READ | SB_WRITE));
    s->count = 0;
    s->ptr = s->buffer;
    s->inserted = 0;
    if (rc != DOS_OK) return static_cast<int16_t>(MapDosError(rc));
    *newPos = static_cast<uint32_t>(pos);
    return 0;
}

int16_t StreamSize(StreamBuffer *s, uint32_t *size) {
    if (!s) return ERR_INVALID_HANDLE;
    // Without this flush, bytes still waiting in the buffer would be left out of the size.
    if ((s->mode & SB_WRITE) && StreamFlush(s, EndOfFile) == ByteFailed) return ByteFailed;
    return static_cast<int16_t>(DosFileSize(s->dosHandle, size));
}

int16_t StreamTruncate(StreamBuffer *s) {
    if (!s) {
        SetError(ERR_INVALID_HANDLE);
        return 0;
    }
    if (StreamFlush(s, EndOfFile) == ByteFailed) return 0;
    uint16_t written = 0;
    // A DOS write of zero bytes cuts the file at the current position, which after the flush is
    // the caller's own place.
    uint16_t rc = DosWrite(s->dosHandle, s->buffer, 0, &written);
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        return 0;
    }
    return 1;
}

// Makes the given bytes the whole unread content of the buffer, ahead of the file's next bytes;
// the DOS position stays put. Everything buffered must have been read, and at most 4095 bytes fit.
uint16_t StreamInsert(StreamBuffer *s, const uint8_t *data, uint16_t length) {
    if (!s) return ERR_INVALID_HANDLE;
    if (!(s->mode & (SB_READ | SB_UPDATE))) return ERR_ACCESS_DENIED;
    if (s->count != 0 || (s->mode & SB_WRITE)) return ERR_INSERT_PENDING;
    if (length >= StreamBufferSize) return ERR_INSERT_TOO_MUCH;
    s->mode |= SB_READ;
    // Tells StreamMark that these bytes cannot be read again from the file and need a copy.
    s->inserted = length != 0;
    if (length != 0) std::memcpy(s->buffer, data, length);
    s->ptr = s->buffer;
    s->count = length;
    return 0;
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t TXFILESETPOS(uint16_t handle, uint16_t method, int32_t *position) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return -1;
    if (!position) {
        SetError(ERR_INTERNAL);
        return ERR_INTERNAL;
    }
    uint32_t newPos = 0;
    int16_t rc = StreamSeek(fo->stream, *position, method, &newPos);
    // The caller's value changes only on success; 3000000000 comes back as -1294967296 in the
    // signed type.
    if (rc == 0) *position = static_cast<int32_t>(newPos);
    return rc;
}

TXFILE_API uint32_t TXFILEGETSIZE(uint16_t handle) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    uint32_t size = 0;
    int16_t rc = StreamSize(fo->stream, &size);
    if (rc == ByteFailed) return 0;
    if (rc != 0) {
        SetError(static_cast<uint16_t>(rc));
        return 0;
    }
    return size;
}

TXFILE_API int16_t TXFILEFLUSH(uint16_t handle) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    return StreamFlush(fo->stream, EndOfFile) == ByteFailed ? 0 : 1;
}

TXFILE_API int16_t TXFILETRUNCATE(uint16_t handle) {
    ExportLock lock;
    // Handle 0 fails without recording an error, unlike other handles LookupFile rejects.
    if (handle == 0) return 0;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    return StreamTruncate(fo->stream);
}

TXFILE_API int16_t TXFILEINSERTDATA(uint16_t handle, const void *data, uint16_t length) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    if (!data && length != 0) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    uint16_t rc = StreamInsert(fo->stream, bytes, length);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    constexpr uint16_t lineEnds = TM_CR_ENDS_LINE | TM_LF_ENDS_LINE | TM_CRLF_ENDS_LINE;
    TextState *ts = (fo->flags & FO_TEXT) ? fo->text : nullptr;
    // Done only once the insert has succeeded; the length test guards the look at the last byte.
    if (ts && length >= 1 && bytes[length - 1] == 0xFF && !(ts->flags & lineEnds)) ts->endMark = 1;
    return 1;
}

}  // extern "C"
