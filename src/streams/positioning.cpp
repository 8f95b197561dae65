// Where the caller is in a file, moving there, the file's size, forcing buffered bytes
// out, cutting the file, and putting bytes back in front of the unread data.
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txf {

uint16_t DosTell(uint16_t dosHandle, uint32_t *pos) {
    uint16_t rc = DosSeek(dosHandle, 1, 0, pos);
    return rc == DOS_OK ? 0 : MapDosError(rc);
}

uint16_t DosFileSize(uint16_t dosHandle, uint32_t *size) {
    uint32_t here = 0, back = 0;
    uint16_t rc = DosSeek(dosHandle, 1, 0, &here);
    if (rc == DOS_OK) rc = DosSeek(dosHandle, 2, 0, size);
    if (rc == DOS_OK) rc = DosSeek(dosHandle, 0, static_cast<int32_t>(here), &back);
    return rc == DOS_OK ? 0 : MapDosError(rc);
}

uint16_t StreamTell(StreamBuffer *s, uint32_t *pos) {
    if (!s) return ERR_INVALID_HANDLE;
    uint32_t p = 0;
    uint16_t rc = DosTell(s->dosHandle, &p);
    if (rc != 0) return rc;
    uint32_t inBuffer = static_cast<uint32_t>(s->ptr - s->buffer);
    if (p == 0)
        *pos = inBuffer;
    else if (s->mode & SB_READ)
        *pos = p - s->count;
    else
        *pos = p + inBuffer;
    return 0;
}

int16_t StreamSeek(StreamBuffer *s, int32_t offset, uint16_t method, uint32_t *newPos) {
    if (!s) return ERR_INVALID_HANDLE;
    if (method == 1) {
        uint32_t here = 0;
        uint16_t rc = StreamTell(s, &here);
        if (rc != 0) return static_cast<int16_t>(rc);
        offset = static_cast<int32_t>(here + static_cast<uint32_t>(offset));
        method = 0;
    }
    if ((s->mode & SB_WRITE) && StreamFlush(s, EndOfFile) == ByteFailed) return ByteFailed;
    if (s->mode & SB_UPDATE) s->mode &= static_cast<uint16_t>(~(SB_READ | SB_WRITE));
    s->count = 0;
    s->ptr = s->buffer;
    s->inserted = 0;
    uint16_t rc = DosSeek(s->dosHandle, static_cast<uint8_t>(method), offset, newPos);
    return rc == DOS_OK ? 0 : static_cast<int16_t>(MapDosError(rc));
}

int16_t StreamSize(StreamBuffer *s, uint32_t *size) {
    if (!s) return ERR_INVALID_HANDLE;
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
    uint16_t rc = DosWrite(s->dosHandle, s->buffer, 0, &written);
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        return 0;
    }
    return 1;
}

uint16_t StreamInsert(StreamBuffer *s, const uint8_t *data, uint16_t length) {
    if (!s) return ERR_INVALID_HANDLE;
    if (!(s->mode & (SB_READ | SB_UPDATE))) return ERR_ACCESS_DENIED;
    if (s->count != 0 || (s->mode & SB_WRITE)) return ERR_INSERT_PENDING;
    if (length >= StreamBufferSize) return ERR_INSERT_TOO_MUCH;
    s->mode |= SB_READ;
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
    if (ts && length >= 1 && bytes[length - 1] == 0xFF && !(ts->flags & lineEnds)) ts->endMark = 1;
    return 1;
}

}  // extern "C"
