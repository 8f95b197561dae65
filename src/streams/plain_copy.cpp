// txfile_copy: a read of one file and the write of what it gave to another, as
// TXFILEREAD and TXFILEWRITE would make them. Between two plain files (no layer on
// either) whole blocks go from file to file in the kernel: the host layer's span read
// leaves them in the input file and its span write copies them from there, one DOS call
// each, as the read and write through memory. Only the block each stream holds passes
// through memory, so both streams, every counter, every error and the DOS calls are
// those of the two calls.
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/streams.h"
#include "txfile_ext.h"

namespace txf {

namespace {

FileObject *QuietLookup(uint16_t handle) {
    return handle ? static_cast<FileObject *>(LocalLock(handle, HeapKind::FileObject)) : nullptr;
}

// After a span write that the file took only in part: the rest of the block it stopped
// in waits in the buffer, as after the failed flush of that block.
void KeepRestOfBlock(StreamBuffer *s, const DosSpan &span, uint32_t at) {
    const auto rest = static_cast<uint16_t>((at / StreamBufferSize + 1) * StreamBufferSize - at);
    DosSpanBytes(span, at, s->buffer, rest);
    s->ptr = s->buffer + rest;
}

// DirectWrite and DirectWriteAfterBlock (with `afterBlock`) of the span's first
// `length` bytes.
bool SpanWrite(StreamBuffer *s, const DosSpan &span, uint32_t length, bool afterBlock) {
    const uint16_t first = afterBlock ? StreamBufferSize : 0;
    uint32_t written = 0;
    uint16_t rc = DosWriteSpan(s->dosHandle, s->buffer, first, span, 0, length, &written);
    const uint32_t all = first + length;
    if (written > all) written = all;
    s->writeTotal += written;
    if (rc == DOS_OK && written == all) {
        s->ptr = s->buffer;
        s->count = StreamBufferSize;
        return true;
    }
    SetError(rc != DOS_OK ? MapDosError(rc) : uint16_t{ERR_DISK_FULL});
    s->mode |= SB_ERROR;
    s->count = 0;
    if (written < first) {
        const auto rest = static_cast<uint16_t>(first - written);
        std::memmove(s->buffer, s->buffer + written, rest);
        s->ptr = s->buffer + rest;
    } else {
        KeepRestOfBlock(s, span, written - first);
    }
    return false;
}

enum class Copied { No, Done, Failed };

// The two calls from file to file, when both streams stand where StreamReadBlock reads
// whole blocks in one DOS read and StreamWriteBlock writes all but the last block in
// one DOS write; Copied::No (nothing done) otherwise.
Copied CopyBlocks(FileObject *in, FileObject *out, uint8_t *scratch, uint16_t count, uint16_t *read,
                  uint16_t *written) {
    StreamBuffer *r = in->stream, *w = out->stream;
    if (in->flags || out->flags || !r || !w || count < 2 * StreamBufferSize ||
        count % StreamBufferSize != 0 || r->count != 0 || !StreamCanRefill(r) || w->batch ||
        !(w->mode & (SB_WRITE | SB_UPDATE)) || (w->mode & SB_READ))
        return Copied::No;
    const bool afterBlock =
        (w->mode & SB_WRITE) && w->count == 0 && w->ptr == w->buffer + StreamBufferSize;
    const bool empty = w->ptr == w->buffer &&
                       (w->count == 0 || (w->count == StreamBufferSize && (w->mode & SB_WRITE)));
    if ((!afterBlock && !empty) || !DosSpansPossible(r->dosHandle, w->dosHandle)) return Copied::No;

    // The read: DirectRead of the whole count.
    r->mode |= SB_READ;
    uint16_t got = 0;
    DosSpan span;
    uint16_t rc =
        DosReadSpan(r->dosHandle, scratch, count, r->buffer, StreamBufferSize, &got, &span);
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        r->mode |= SB_ERROR;
        r->count = 0;
        return Copied::Failed;
    }
    r->inserted = 0;
    r->count = 0;
    if (span.length == 0) {
        // Fewer bytes followed than asked for: they are in scratch, and the read and the
        // write go on as through memory.
        if (got > count) got = count;
        uint16_t more = 0;
        if (got != 0) {
            const auto last = static_cast<uint16_t>((got - 1) % StreamBufferSize + 1);
            std::memcpy(r->buffer, scratch + got - last, last);
            r->ptr = r->buffer + last;
            r->readTotal += got;
            if (!StreamReadBlock(r, scratch + got, static_cast<uint16_t>(count - got), &more))
                return Copied::Failed;
        }
        const auto n = static_cast<uint16_t>(got + more);
        in->bytesRead += n;
        *read = n;
        if (n == 0) return Copied::Done;
        uint16_t put = 0;
        if (!StreamWriteBlock(w, scratch, n, &put)) return Copied::Failed;
        out->bytesWritten += put;
        *written = put;
        return Copied::Done;
    }
    r->ptr = r->buffer + StreamBufferSize;
    r->readTotal += got;
    in->bytesRead += got;
    *read = got;

    // The write: all but the last block in one DOS write (after the block that waits, if
    // one does); the last block waits in the buffer.
    if (!afterBlock && w->count == 0 && StreamFlush(w, EndOfFile) == ByteFailed)
        return Copied::Failed;
    if (!SpanWrite(w, span, got - StreamBufferSize, afterBlock)) return Copied::Failed;
    std::memcpy(w->ptr, r->buffer, StreamBufferSize);
    w->ptr += StreamBufferSize;
    w->count = 0;
    out->bytesWritten += got;
    *written = got;
    return Copied::Done;
}

}  // namespace

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t txfile_copy(uint16_t from, uint16_t to, uint16_t count, uint16_t *bytesRead,
                               uint16_t *bytesWritten) {
    ExportLock lock;
    uint16_t read = 0, written = 0;
    uint8_t scratch[65535];
    int16_t rc = 1;
    FileObject *in = QuietLookup(from), *out = QuietLookup(to);
    const Copied copied =
        in && out ? CopyBlocks(in, out, scratch, count, &read, &written) : Copied::No;
    if (copied == Copied::Failed) {
        rc = 0;
    } else if (copied == Copied::No) {
        // The two calls as they are.
        rc = TXFILEREAD(from, scratch, count, &read);
        if (rc && read != 0) rc = TXFILEWRITE(to, scratch, read, &written);
    }
    if (bytesRead) *bytesRead = read;
    if (bytesWritten) *bytesWritten = written;
    return rc ? 1 : 0;
}

}  // extern "C"
