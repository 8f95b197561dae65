// TXFILEREAD and TXFILEWRITE: the choice of the top layer of a file, the plain block
// paths over the stream, the byte chain between the layers, and the byte counters.
#include <cstring>

#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txf {

namespace {

// A block against the stream's current direction is refused as its refill or flush
// would be (error 1), even while bytes of the other direction sit in the buffer.
bool DirectionAllows(StreamBuffer *s, bool reading) {
    if (reading && (s->mode & SB_WRITE)) return StreamFill(s) != ByteFailed;
    if (!reading && (s->mode & SB_READ)) return StreamFlush(s, EndOfFile) != ByteFailed;
    return true;
}

int16_t ReadPath(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *n) {
    if (fo->flags & (FO_COMPRESS | FO_RECORDS)) return CompressedRead(fo, buf, count, n);
    if (fo->flags & FO_XLAT) return XlatReadBlock(fo, buf, count, n);
    if (fo->flags & FO_TEXT) return TextReadBlock(fo, buf, count, n);
    return StreamReadBlock(fo->stream, buf, count, n);
}

int16_t WritePath(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *n) {
    if (fo->flags & (FO_COMPRESS | FO_RECORDS)) return CompressedWrite(fo, buf, count, n);
    if (fo->flags & FO_XLAT) return XlatWriteBlock(fo, buf, count, n);
    if (fo->flags & FO_TEXT) return TextWriteBlock(fo, buf, count, n);
    return StreamWriteBlock(fo->stream, buf, count, n);
}

// The plain block paths need a stream and a place for their count.
bool BlockArgumentsGiven(const StreamBuffer *s, const uint16_t *outCount) {
    if (!s) {
        SetError(ERR_INVALID_HANDLE);
        return false;
    }
    if (!outCount) {
        SetError(ERR_INTERNAL);
        return false;
    }
    return true;
}

}  // namespace

int16_t StreamReadBlock(StreamBuffer *s, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    if (!BlockArgumentsGiven(s, outCount)) return 0;
    *outCount = 0;
    uint16_t done = 0;
    while (done < count) {
        if (s->count == 0 && count - done >= 2 * StreamBufferSize && StreamCanRefill(s)) {
            // Whole blocks go straight to the caller in one DOS read; the buffer is left
            // as the refills would have left it, holding the last block with nothing unread.
            uint16_t got = 0;
            uint16_t want =
                static_cast<uint16_t>((count - done) / StreamBufferSize * StreamBufferSize);
            if (!DirectRead(s, buf + done, want, &got)) return 0;
            if (got == 0) break;  // the end of the file
            done = static_cast<uint16_t>(done + got);
            continue;
        }
        if (s->count == 0) {
            int16_t first = StreamFill(s);
            if (first == EndOfFile) break;
            if (first == ByteFailed) return 0;
            buf[done++] = static_cast<uint8_t>(first);
        }
        uint16_t run = s->count < count - done ? s->count : static_cast<uint16_t>(count - done);
        std::memcpy(buf + done, s->ptr, run);
        s->ptr += run;
        s->count = static_cast<uint16_t>(s->count - run);
        done = static_cast<uint16_t>(done + run);
    }
    *outCount = done;
    return 1;
}

int16_t StreamWriteBlock(StreamBuffer *s, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    if (!BlockArgumentsGiven(s, outCount)) return 0;
    *outCount = 0;
    uint16_t done = 0;
    while (done < count) {
        if (s->count == 0 && !s->batch && (s->mode & SB_WRITE) && !(s->mode & SB_READ) &&
            s->ptr == s->buffer + StreamBufferSize && count - done > StreamBufferSize) {
            // The full block the last call left goes with the blocks that follow it: the
            // flush and the write of those blocks as one DOS write.
            uint16_t blocks =
                static_cast<uint16_t>((count - done - 1) / StreamBufferSize * StreamBufferSize);
            if (!DirectWriteAfterBlock(s, buf + done, blocks)) return 0;
            done = static_cast<uint16_t>(done + blocks);
        }
        if (s->count == 0 && StreamFlush(s, EndOfFile) == ByteFailed) return 0;
        if ((s->mode & SB_WRITE) && s->count == StreamBufferSize &&
            count - done > StreamBufferSize) {
            // The blocks that the flushes would write one at a time go to DOS in one
            // write; the last block stays in the buffer as it would have.
            uint16_t blocks =
                static_cast<uint16_t>((count - done - 1) / StreamBufferSize * StreamBufferSize);
            if (!DirectWrite(s, buf + done, blocks)) return 0;
            done = static_cast<uint16_t>(done + blocks);
        }
        uint16_t run = s->count < count - done ? s->count : static_cast<uint16_t>(count - done);
        std::memcpy(s->ptr, buf + done, run);
        s->ptr += run;
        s->count = static_cast<uint16_t>(s->count - run);
        done = static_cast<uint16_t>(done + run);
    }
    *outCount = done;
    return 1;
}

// A count past 4 GiB - 1 does not fit the 32-bit answer: 9, the code of the other
// answers that do not fit (sizes, positions), rather than a wrapped count.
static uint16_t CountFits(uint64_t n, uint32_t *out) {
    if (n > UINT32_MAX) return ERR_MISC;
    *out = static_cast<uint32_t>(n);
    return 0;
}

uint16_t StreamFileBytesRead(StreamBuffer *s, uint32_t *out) {
    if (!s) return ERR_INVALID_HANDLE;
    if (s->readTotal < s->count) {
        // More inserted bytes wait than refills brought in: the 32-bit difference, as
        // it has always been (0 while nothing was read).
        *out = s->readTotal == 0 ? 0 : static_cast<uint32_t>(s->readTotal - s->count);
        return 0;
    }
    return CountFits(s->readTotal - s->count, out);
}

uint16_t StreamFileBytesWritten(StreamBuffer *s, uint32_t *out) {
    if (!s) return ERR_INVALID_HANDLE;
    return CountFits(s->writeTotal + static_cast<uint64_t>(s->ptr - s->buffer), out);
}

int16_t TextOrStreamGet(FileObject *fo) {
    if (fo->flags & FO_TEXT) return TextGetByte(fo);
    if (!fo->stream) {
        SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    return StreamGetByte(fo->stream);
}

int16_t TextOrStreamPut(FileObject *fo, int16_t value) {
    if (fo->flags & FO_TEXT) return TextPutByte(fo, value);
    if (!fo->stream) {
        SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    return StreamPutByte(fo->stream, value);
}

int16_t ByteSourceGet(FileObject *fo) {
    return (fo->flags & FO_XLAT) ? XlatGetByte(fo) : TextOrStreamGet(fo);
}

int16_t ByteSinkPut(FileObject *fo, int16_t value) {
    return (fo->flags & FO_XLAT) ? XlatPutByte(fo, value) : TextOrStreamPut(fo, value);
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t TXFILEREAD(uint16_t handle, void *buffer, uint16_t count, uint16_t *bytesRead) {
    ExportLock lock;
    if (bytesRead) *bytesRead = 0;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    if (!buffer && count != 0) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    if (count != 0 && fo->stream && !DirectionAllows(fo->stream, true)) return 0;
    uint16_t n = 0;
    int16_t rc = ReadPath(fo, static_cast<uint8_t *>(buffer), count, &n);
    if (bytesRead) *bytesRead = rc ? n : 0;
    if (rc) fo->bytesRead += n;
    return rc;
}

TXFILE_API int16_t TXFILEWRITE(uint16_t handle, const void *buffer, uint16_t count,
                               uint16_t *bytesWritten) {
    ExportLock lock;
    if (bytesWritten) *bytesWritten = 0;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    if (!buffer && count != 0) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    if (count != 0 && fo->stream && !DirectionAllows(fo->stream, false)) return 0;
    uint16_t n = 0;
    int16_t rc = WritePath(fo, static_cast<const uint8_t *>(buffer), count, &n);
    if (bytesWritten) *bytesWritten = rc ? n : 0;
    if (rc) fo->bytesWritten += n;
    return rc ? 1 : 0;
}

TXFILE_API uint32_t TXFILEGETBYTESREAD(uint16_t handle, uint16_t selector) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    uint32_t n = 0;
    uint16_t rc =
        (selector & 1) ? CountFits(fo->bytesRead, &n) : StreamFileBytesRead(fo->stream, &n);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    return n;
}

TXFILE_API uint32_t TXFILEGETBYTESWRITTEN(uint16_t handle, uint16_t selector) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    uint32_t n = 0;
    uint16_t rc = 0;
    switch (selector) {
        case 1:
            rc = StreamFileBytesWritten(fo->stream, &n);
            break;
        case 2:
            if (!(fo->flags & FO_COMPRESS))
                rc = CountFits(fo->bytesWritten, &n);
            else if (!(fo->flags & FO_TEXT))
                rc = StreamFileBytesWritten(fo->stream, &n);
            else
                rc = CompressBytesWritten(fo->compress, &n);
            break;
        case 3:
            if (!(fo->flags & FO_TEXT))
                rc = ERR_MISC;
            else if (!fo->text)
                rc = ERR_INVALID_HANDLE;
            else
                rc = CountFits(fo->text->linesWritten, &n);
            break;
        default:
            rc = ERR_MISC;
            break;
    }
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    return n;
}

}  // extern "C"
