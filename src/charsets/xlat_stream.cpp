// The translating reader and writer of a file: XlatState, the byte-at-a-time layer with
// its dead-key accents, the block read and write with their single-table fast paths,
// and the exports that attach, switch and suspend the translation.
#include <cstring>

#include "charsets/dead_keys.h"
#include "charsets/unicode_layer.h"
#include "charsets/unicode_over_dbcs.h"
#include "charsets/xlat_over_text.h"
#include "charsets/xlat_state.h"
#include "charsets/xlat_strict.h"
#include "charsets/xlat_table.h"
#include "doublebyte/dbcs.h"
#include "frame/windows.h"
#include "streams/byte_scan.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "streams/text_mode.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint16_t kDoubleByteRead = XF_MICRO_TO_HOST | XF_ACTIVE;
constexpr uint16_t kDoubleByteWrite = XF_HOST_TO_MICRO | XF_ACTIVE;

bool Has(uint16_t flags, uint16_t bits) { return (flags & bits) == bits; }

// Gives the first byte of a NUL-terminated sequence now and queues the rest, then `then`.
int16_t EmitSequence(XlatState *st, const char *seq, int16_t then) {
    for (const char *p = seq + 1; *p; ++p) st->outQueue.push(static_cast<uint8_t>(*p));
    st->outQueue.push(then);
    return static_cast<uint8_t>(seq[0]);
}

// The block paths may skip the byte chain when a single table (or none) is all that
// acts and nothing is held: the result is the same, a whole run at a time.
bool ReadFastPathApplies(const FileObject *fo, const XlatState *st) {
    return !st->unicode && fo->stream && !(fo->flags & FO_TEXT) && !st->memCursor &&
           !Has(st->flags, kDoubleByteRead) && st->accentMode == ACCENT_NONE &&
           st->outQueue.empty() && st->inQueue.empty() &&
           (st->shiftState == SHIFT_NONE || st->kanjiOut[0] == '\0');
}

bool WriteFastPathApplies(const FileObject *fo, const XlatState *st) {
    return !st->unicode && fo->stream && !(fo->flags & FO_TEXT) && !st->memCursor &&
           !Has(st->flags, kDoubleByteWrite) && st->accentMode == ACCENT_NONE &&
           st->outQueue.empty();
}

// Fast read: a table lookup over each run of the stream buffer.
int16_t ReadBlockFast(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                      uint16_t *outCount) {
    StreamBuffer *s = fo->stream;
    const uint8_t *table = (st->flags & XF_ACTIVE) ? st->table : IdentityTable.data();
    uint16_t n = 0;
    while (n < count) {
        if (s->count == 0 && count - n >= 2 * StreamBufferSize && StreamCanRefill(s)) {
            // Whole blocks in one DOS read straight into the caller's buffer, translated
            // there; the stream is left as the refills would have left it.
            uint16_t got = 0;
            auto want = static_cast<uint16_t>((count - n) / StreamBufferSize * StreamBufferSize);
            if (!DirectRead(s, buf + n, want, &got)) return 0;
            if (got == 0) break;
            MapBytes(table, buf + n, buf + n, got);
            n = static_cast<uint16_t>(n + got);
            continue;
        }
        if (s->count == 0) {
            int16_t v = StreamFill(s);
            if (v == EndOfFile) break;
            if (v < 0) return 0;
            buf[n++] = table[v];
            continue;
        }
        uint16_t run = s->count < count - n ? s->count : static_cast<uint16_t>(count - n);
        MapBytes(table, s->ptr, buf + n, run);
        s->ptr += run;
        s->count -= run;
        n += run;
    }
    *outCount = n;
    return 1;
}

// Fast write: a table lookup over each run that fits the stream buffer.
int16_t WriteBlockFast(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                       uint16_t *outCount) {
    StreamBuffer *s = fo->stream;
    const uint8_t *table = (st->flags & XF_ACTIVE) ? st->table : IdentityTable.data();
    uint16_t n = 0;
    while (n < count) {
        if (s->count == 0 && count - n > StreamBufferSize && (s->mode & SB_WRITE)) {
            // The blocks the flushes would write one at a time go to DOS translated, a
            // few at a time; the last block stays in the buffer as it would have.
            if (StreamFlush(s, EndOfFile) < 0) return 0;
            uint8_t block[4 * StreamBufferSize];
            auto whole =
                static_cast<uint16_t>((count - n - 1) / StreamBufferSize * StreamBufferSize);
            while (whole != 0) {
                uint16_t k = whole < sizeof block ? whole : static_cast<uint16_t>(sizeof block);
                MapBytes(table, buf + n, block, k);
                if (!DirectWrite(s, block, k)) return 0;
                n = static_cast<uint16_t>(n + k);
                whole = static_cast<uint16_t>(whole - k);
            }
            continue;
        }
        if (s->count == 0) {
            if (StreamFlush(s, table[buf[n]]) < 0) return 0;
            ++n;
            continue;
        }
        uint16_t run = s->count < count - n ? s->count : static_cast<uint16_t>(count - n);
        MapBytes(table, buf + n, s->ptr, run);
        s->ptr += run;
        s->count -= run;
        n += run;
    }
    *outCount = n;
    return 1;
}

// A single table over the text mode: the byte chain hands each translated byte to the
// text writer, so a piece translated at once and given to the text layer's block writer
// makes the same file.
bool WriteOverTextApplies(const FileObject *fo, const XlatState *st) {
    return !st->unicode && fo->stream && fo->text && (fo->flags & FO_TEXT) && !st->memCursor &&
           !Has(st->flags, kDoubleByteWrite) && st->accentMode == ACCENT_NONE &&
           st->outQueue.empty();
}

int16_t WriteOverText(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                      uint16_t *outCount) {
    const uint8_t *table = (st->flags & XF_ACTIVE) ? st->table : IdentityTable.data();
    uint8_t piece[8 * StreamBufferSize];
    for (uint16_t n = 0; n < count;) {
        const auto k = static_cast<uint16_t>(
            count - n < static_cast<int>(sizeof piece) ? count - n : sizeof piece);
        MapBytes(table, buf + n, piece, k);
        uint16_t put = 0;
        if (!TextWriteBlock(fo, piece, k, &put)) return 0;
        n = static_cast<uint16_t>(n + k);
    }
    *outCount = count;
    return 1;
}

// The same on reading: the text reader's block gives what the byte chain reads below
// the table, and the table maps it in place. A line end the reader makes (EndOfRecord,
// stored as FFh) passes the byte chain untranslated, so the block is taken only where
// none can come, or where the table keeps FFh.
bool ReadOverTextApplies(const FileObject *fo, const XlatState *st) {
    if (st->unicode || !fo->stream || !fo->text || !(fo->flags & FO_TEXT) || st->memCursor ||
        Has(st->flags, kDoubleByteRead) || st->accentMode != ACCENT_NONE || !st->outQueue.empty() ||
        !st->inQueue.empty() || (st->shiftState != SHIFT_NONE && st->kanjiOut[0] != '\0'))
        return false;
    const uint8_t *table = (st->flags & XF_ACTIVE) ? st->table : IdentityTable.data();
    const bool lineEnds =
        (fo->text->flags & (TM_CR_ENDS_LINE | TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE)) != 0 ||
        fo->text->endMark;
    return !lineEnds || table[0xFF] == 0xFF;
}

int16_t ReadOverText(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                     uint16_t *outCount) {
    const uint8_t *table = (st->flags & XF_ACTIVE) ? st->table : IdentityTable.data();
    if (!TextReadBlock(fo, buf, count, outCount)) return 0;
    MapBytes(table, buf, buf, *outCount);
    return 1;
}

}  // namespace

XlatState *NewXlatState(uint16_t source, uint16_t target, uint16_t flags, uint16_t variant,
                        uint16_t *error) {
    XlatState *st = LocalNew<XlatState>(HeapKind::XlatState);
    if (!st) {
        *error = ERR_NO_MEMORY;
        return nullptr;
    }
    st->source = source;
    st->target = target;
    st->flags = flags;
    st->variant = variant;
    st->kanaToFull = (flags & XF_KANA_FULL) ? 1 : 0;
    st->kanaToHalf = (flags & XF_KANA_HALF) ? 1 : 0;
    st->detectPending = (flags & XF_DETECT) ? 1 : 0;
    SetupShiftSequences(st);
    if (st->flags & XF_ENABLE) st->flags |= XF_ACTIVE;
    st->accentMode = BuildFileTable(source, target, flags, variant, st->table);
    *error = ERR_NONE;
    return st;
}

void FreeXlatState(XlatState *state) {
    if (state) FreeUnicodeLayer(state->unicode);
    LocalFreePtr(state);
}

// The Unicode layer converts on the file's side; a CheckTable layer only watches the
// table.
bool Converting(const XlatState *st) { return UnicodeConverts(st); }
bool Checking(const XlatState *st) {
    return st->unicode && st->unicode->role == UnicodeRole::CheckTable;
}

int16_t XlatInput(FileObject *fo, XlatState *st) {
    if (!st->inQueue.empty()) return st->inQueue.pop();
    if (Converting(st)) return UnicodeTake(fo, st);
    if (st->memCursor) {
        if (st->memCursor >= st->memEnd) return EndOfFile;
        return *st->memCursor++;
    }
    return TextOrStreamGet(fo);
}

int16_t XlatOutput(FileObject *fo, XlatState *st, int16_t c) {
    if (Converting(st)) return UnicodePut(fo, st, c);
    if (st->memCursor) {
        if (st->memCursor >= st->memEnd) return EndOfFile;
        *st->memCursor++ = static_cast<uint8_t>(c);
        return c & 0xFF;
    }
    return TextOrStreamPut(fo, c);
}

int16_t XlatGetByte(FileObject *fo) {
    XlatState *st = fo->xlat;
    if (!st) {
        SetError(ERR_INTERNAL);
        return ByteFailed;
    }
    if (!st->outQueue.empty()) return st->outQueue.pop();

    const bool queued = !st->inQueue.empty();
    int16_t c = XlatInput(fo, st);
    if (c < 0) {
        // The stream always ends in single-byte mode.
        if (st->shiftState != SHIFT_NONE && st->kanjiOut[0] != '\0') {
            st->shiftState = SHIFT_NONE;
            return EmitSequence(st, st->kanjiOut, c);
        }
        return c;
    }
    // Double-byte stream: the PC code read from the file becomes the host code.
    if (Has(st->flags, kDoubleByteRead)) {
        if (c != EndOfRecord) DbcsReadNote(st, queued);
        return XlatReadDoubleByte(fo, st, c);
    }

    if (c == EndOfRecord) return c;
    if (st->flags & XF_ACTIVE) {
        if (Checking(st) && !UnicodeCheckByte(st, static_cast<uint8_t>(c))) return ByteFailed;
        c = st->table[c & 0xFF];
    }
    if (st->accentMode != ACCENT_NONE) {
        const auto &decompose =
            st->accentMode == ACCENT_CIRCUMFLEX ? DecomposeTable1 : DecomposeTable2;
        if (uint8_t e = decompose[c & 0xFF]) {
            st->outQueue.push(AccentBases[e >> 4]);
            return AccentMarks[e & 0x0F];
        }
    }
    return c;
}

int16_t XlatPutByte(FileObject *fo, int16_t c) {
    XlatState *st = fo->xlat;
    if (!st) {
        SetError(ERR_INTERNAL);
        return ByteFailed;
    }
    // Double-byte stream: the host code received becomes the PC code in the file.
    if (Has(st->flags, kDoubleByteWrite)) {
        if (c == EndOfRecord) return XlatOutput(fo, st, c);
        uint8_t byte = static_cast<uint8_t>(c);
        DbcsWriteNote(st, byte);
        const int16_t decoded = HostDecodeByte(st, &byte);
        if (decoded < 0) return decoded;
        if (!decoded) return c;
        while (!st->outQueue.empty()) {
            const int16_t r = XlatOutput(fo, st, st->outQueue.pop());
            // A strict failure of the Unicode layer behind the host code stops the write.
            if (r == EndOfFile || (r == ByteFailed && Converting(st))) {
                st->outQueue.clear();
                return r;
            }
        }
        return XlatOutput(fo, st, byte);
    }

    if (!st->outQueue.empty()) {
        // A dead key is held: compose it with a following vowel or space, else drop it.
        int16_t accent = st->outQueue.pop();
        st->outQueue.clear();
        bool composed = false;
        if (c != EndOfRecord) {
            int base = BaseNumber(static_cast<uint8_t>(c));
            composed = base >= 0 && accent >= 1 && accent <= 4;
            if (composed) c = ComposeTable[accent][base];
        }
        if (!DeadKeyDone(st, !composed)) return ByteFailed;
    } else {
        if (c == EndOfRecord) {
            st->shiftState = SHIFT_NONE;
            return XlatOutput(fo, st, c);
        }
        int16_t accent = 0;
        if (st->accentMode == ACCENT_CIRCUMFLEX) {
            if (c == 0x7E)
                accent = 4;
            else if (c == 0x5E)
                accent = 3;
        } else if (st->accentMode == ACCENT_ACUTE) {
            if (c == 0x7E)
                accent = 4;
            else if (c == 0x27)
                accent = 1;
            else if (c == 0x60)
                accent = 2;
        }
        if (accent != 0) {
            st->outQueue.push(accent);
            DeadKeyHeld(st, static_cast<uint8_t>(c));
            return c;
        }
    }
    if ((st->flags & XF_ACTIVE) && c != EndOfRecord) {
        if (Checking(st) && !UnicodeCheckByte(st, static_cast<uint8_t>(c))) return ByteFailed;
        c = st->table[c & 0xFF];
    }
    return XlatOutput(fo, st, c);
}

int16_t XlatReadBlock(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    XlatState *st = fo->xlat;
    if (!st || !buf) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    if (ReadFastPathApplies(fo, st)) return ReadBlockFast(fo, st, buf, count, outCount);
    if (ReadOverTextApplies(fo, st)) return ReadOverText(fo, st, buf, count, outCount);
    if (UnicodeBlockApplies(fo, st)) return UnicodeReadBlock(fo, st, buf, count, outCount);
    if (UnicodeReadOverTextApplies(fo, st))
        return UnicodeReadOverText(fo, st, buf, count, outCount);
    if (UnicodeOverDbcsReadApplies(fo, st))
        return UnicodeOverDbcsRead(fo, st, buf, count, outCount);
    if (UnicodeHostBlockApplies(fo, st)) return UnicodeHostReadBlock(fo, st, buf, count, outCount);
    if (DbcsReadFastApplies(fo, st)) return DbcsReadBlock(fo, st, buf, count, outCount);
    if (DbcsReadOverTextApplies(fo, st)) return DbcsReadOverText(fo, st, buf, count, outCount);
    return XlatReadBytes(fo, buf, count, outCount);
}

int16_t XlatFinish(FileObject *fo) {
    XlatState *st = fo->xlat;
    if (!(fo->flags & FO_XLAT) || !st || !st->unicode) return 0;
    if (StrictClose(st) < 0) return ByteFailed;
    return UnicodeFinish(fo, st);
}

int16_t XlatReadBytes(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    uint16_t n = 0;
    while (n < count) {
        int16_t v = XlatGetByte(fo);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);  // EndOfRecord is stored as FFh
    }
    *outCount = n;
    return 1;
}

int16_t XlatWriteBlock(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    XlatState *st = fo->xlat;
    if (!st || (!buf && count != 0)) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    if (st->detectPending) {
        // The host's double-byte code shows in the first block written, even an empty one.
        st->detectPending = 0;
        if (uint16_t code = DetectJapaneseCode(buf, count)) {
            st->source = code;
            SetupShiftSequences(st);
        }
    }
    if (WriteFastPathApplies(fo, st)) return WriteBlockFast(fo, st, buf, count, outCount);
    if (WriteOverTextApplies(fo, st)) return WriteOverText(fo, st, buf, count, outCount);
    if (UnicodeBlockApplies(fo, st)) return UnicodeWriteBlock(fo, st, buf, count, outCount);
    if (UnicodeWriteOverTextApplies(fo, st))
        return UnicodeWriteOverText(fo, st, buf, count, outCount);
    if (DbcsWriteOverTextApplies(fo, st)) return DbcsWriteOverText(fo, st, buf, count, outCount);
    if (UnicodeOverDbcsWriteApplies(fo, st))
        return UnicodeOverDbcsWrite(fo, st, buf, count, outCount);
    if (!st->unicode && DbcsWriteFastApplies(fo, st))
        return DbcsWriteBlock(fo, st, buf, count, outCount);
    return XlatWriteBytes(fo, buf, count, outCount);
}

int16_t XlatWriteBytes(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    uint16_t n = 0;
    while (n < count) {
        int16_t r = XlatPutByte(fo, buf[n]);
        if (r == EndOfFile) break;  // caller memory full: the refused byte is not counted
        if (r < 0) return 0;
        ++n;
    }
    *outCount = n;
    return 1;
}

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t TXFILESETCHARSETFLAGS(uint16_t hFile, uint16_t source,
                                                    uint16_t target, uint16_t flags,
                                                    uint16_t variant) {
    ExportLock lock;
    FileObject *fo = LookupFile(hFile);
    if (!fo) return ERR_INVALID_HANDLE;
    if (flags == 0 && source == target) {
        if (fo->flags & FO_XLAT) FreeXlatState(fo->xlat);
        fo->xlat = nullptr;
        fo->flags &= ~FO_XLAT;
        return 0;
    }
    uint16_t error = ERR_NONE;
    XlatState *st = NewXlatState(source, target, flags, variant, &error);
    if (st) {
        // Extension: a Unicode set on either side converts through Unicode.
        error = AttachUnicodeLayer(st);
        if (error != ERR_NONE) {
            FreeXlatState(st);
            st = nullptr;
        }
    }
    if (!st) {
        SetError(error);
        return static_cast<int16_t>(error);
    }
    if (fo->flags & FO_XLAT) FreeXlatState(fo->xlat);
    fo->xlat = st;
    fo->flags |= FO_XLAT;
    // The code-60 tables are loaded again on their next use.
    if (target == 60)
        ReleaseMicroToHostTable();
    else if (source == 60)
        ReleaseHostToMicroTable();
    return 0;
}

extern "C" TXFILE_API int16_t TXFILESETCHARSETSTATE(uint16_t hFile, uint16_t on) {
    ExportLock lock;
    FileObject *fo = LookupFile(hFile);
    if (!fo) return ERR_INVALID_HANDLE;
    if (!(fo->flags & FO_XLAT) || !fo->xlat) return 0;
    TXFILEFLUSH(hFile);
    XlatState *st = fo->xlat;
    if (on != 0 && (st->flags & XF_ENABLE))
        st->flags |= XF_ACTIVE;
    else
        st->flags &= ~XF_ACTIVE;
    return 0;
}
