// Text-mode conversion: the reader turns the file's line ends into EndOfRecord, expands
// tabs and stops at Ctrl-Z; the writer turns EndOfRecord into the file's line end,
// packs spaces into tabs, drops trailing spaces and adds or drops CR and LF.
#include "streams/text_mode.h"

#include <cstring>

#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "streams/streams.h"

namespace txf {

namespace {

// Converts between a file's bytes and the values a program reads or writes, using a small state
// machine kept in the file's TextState. Reading runs from StreamGetByte through TextGetByte, which
// may keep a byte or owe spaces for later calls. Writing runs through TextPutByte, which withholds
// spaces until another byte shows what to do with them. Both directions share state, pending and
// column. TXFILESETTRANSLATION sets up the state, and TextFinish must follow the last write, or
// withheld spaces never go out.
constexpr int16_t CR = 13;
constexpr int16_t LF = 10;
constexpr int16_t Tab = 9;
constexpr int16_t Space = 32;
constexpr int16_t CtrlZ = 26;

StreamBuffer *StreamOf(FileObject *fo) {
    if (!fo->stream) SetError(ERR_INVALID_HANDLE);
    return fo->stream;
}

// Writes one byte of the converted output, keeping what the writer remembers of it.
int16_t WriteOut(TextState *ts, StreamBuffer *s, int16_t b) {
    ts->lastWasCR = b == CR;
    // After a period a run needs three spaces before it may become tabs, elsewhere two:
    // ReleaseSpaces asks for pending > minRun.
    ts->minRun = b == '.' ? 2 : 1;
    return StreamPutByte(s, b) == ByteFailed ? ByteFailed : b;
}

// Writes the withheld spaces as the writer would: packed into tabs where allowed,
// else one space at a time.
int16_t ReleaseSpaces(TextState *ts, FileObject *fo, StreamBuffer *s) {
    if ((ts->flags & TM_SPACES_TO_TABS) && ts->inQuote == 0 && ts->pending > ts->minRun)
        return TextEmitSpaces(ts, fo);
    while (ts->pending != 0) {
        if (WriteOut(ts, s, Space) == ByteFailed) return ByteFailed;
        // Counted down only after a successful put, so after a failure pending holds the spaces
        // still unwritten and the state stays TS_SPACES_HELD.
        --ts->pending;
        ts->column = ColumnAfter(ts, 1);
    }
    ts->state = TS_NORMAL;
    return 0;
}

// The first value read after a CR when CR LF ends a line.
int16_t AfterCR(TextState *ts, StreamBuffer *s) {
    int16_t next = StreamGetByte(s);
    if (next == LF) return EndOfRecord;
    // The byte after a lone CR passes all of TextGetByte's tests on the next call: CR CR LF gives
    // CR, then EndOfRecord, and an end of file or failure kept here is reported then.
    ts->pushback = next;
    ts->state = TS_PUSHBACK;
    return CR;
}

}  // namespace

int16_t TextGetByte(FileObject *fo) {
    TextState *ts = fo->text;
    StreamBuffer *s = StreamOf(fo);
    if (!ts || !s) {
        if (!ts) SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    int16_t c;
    switch (ts->state) {
        // Once here, calls no longer touch the stream, even when bytes follow a Ctrl-Z.
        case TS_AT_END:
            return EndOfFile;
        case TS_TAB_SPACES:
            if (--ts->pending == 0) ts->state = TS_NORMAL;
            ts->column = ColumnAfter(ts, 1);
            return Space;
        case TS_PUSHBACK:
            c = ts->pushback;
            ts->state = TS_NORMAL;
            break;
        default:
            c = StreamGetByte(s);
            break;
    }
    const uint16_t f = ts->flags;
    // Only a dropped CR or LF goes round again. The byte that replaces it needs every test from
    // the top, as it may be another CR, the end or a failure.
    for (;;) {
        if (c == EndOfFile) {
            ts->state = TS_AT_END;
            return EndOfFile;
        }
        if (c == ByteFailed) return ByteFailed;
        if (c == CtrlZ && (f & TM_CTRLZ_ENDS_FILE)) {
            ts->state = TS_AT_END;
            return EndOfFile;
        }
        if (c == CR) {
            ts->column = 0;
            if (f & TM_CR_ENDS_LINE) return EndOfRecord;
            // With TM_CR_IS_LINE the CR ends the record without a look at the next byte; an LF
            // after it is left to the next call.
            if (f & TM_CRLF_ENDS_LINE) return (f & TM_CR_IS_LINE) ? EndOfRecord : AfterCR(ts, s);
            if (f & TM_CR_IS_LINE) {
                // One CR reads as CR LF: the added LF comes next and passes the LF tests, so
                // TM_LF_ENDS_LINE and TM_DROP_LF apply to it.
                ts->pushback = LF;
                ts->state = TS_PUSHBACK;
                return CR;
            }
            if (f & TM_DROP_CR) {
                c = StreamGetByte(s);
                continue;
            }
            return CR;
        }
        if (c == LF) {
            ts->column = 0;
            if (f & TM_LF_ENDS_LINE) return EndOfRecord;
            if (f & TM_DROP_LF) {
                c = StreamGetByte(s);
                continue;
            }
            return LF;
        }
        if (c == Tab && (f & TM_TAB_STOPS)) {
            // This call returns the first space, so pending counts the rest: width 8 at column 3
            // gives 8 - 3 - 1 = 4 more, ending at column 8. The width cannot be 0 here, because
            // TXFILESETTRANSLATION then clears TM_TAB_STOPS.
            ts->pending = static_cast<uint16_t>(ts->tabWidth - ts->column % ts->tabWidth - 1);
            if (ts->pending != 0) ts->state = TS_TAB_SPACES;
            ts->column = ColumnAfter(ts, 1);
            return Space;
        }
        if (c == 0xFF && ts->endMark) {
            // Good for one FFh only. TextPutByte writes that byte for a record end when no
            // line-end flag is set.
            ts->endMark = 0;
            ts->column = 0;
            return EndOfRecord;
        }
        ts->column = ColumnAfter(ts, 1);
        return c;
    }
}

int16_t TextPutByte(FileObject *fo, int16_t c) {
    TextState *ts = fo->text;
    StreamBuffer *s = StreamOf(fo);
    if (!ts || !s) {
        if (!ts) SetError(ERR_INVALID_HANDLE);
        return ByteFailed;
    }
    const uint16_t f = ts->flags;
    if (ts->state == TS_SPACES_HELD) {
        if (c == Space) {
            // A run longer than the count can hold goes out as far as it has come, by
            // the writer's rule, and goes on as a new run: no space is lost to a wrap.
            if (ts->pending == UINT16_MAX) {
                if (ReleaseSpaces(ts, fo, s) == ByteFailed) return ByteFailed;
                ts->pending = 1;
                ts->state = TS_SPACES_HELD;
                return Space;
            }
            // Reported as written although nothing has gone out; a failed put shows up in the
            // later call that releases the run. Meanwhile column stays where the run began, which
            // TextEmitSpaces relies on.
            ++ts->pending;
            return Space;
        }
        if ((c == CR || c == LF || c == EndOfRecord) && (f & TM_DROP_TRAILING_SPACES)) {
            ts->pending = 0;
            ts->state = TS_NORMAL;
        } else if (ReleaseSpaces(ts, fo, s) == ByteFailed) {
            return ByteFailed;
        }
    }
    if (c == Space && (f & (TM_SPACES_TO_TABS | TM_DROP_TRAILING_SPACES))) {
        ts->pending = 1;
        ts->state = TS_SPACES_HELD;
        return Space;
    }
    if (c == EndOfRecord) {
        ++ts->linesWritten;
        ts->column = 0;
        ts->inQuote = 0;
        if (f & TM_EOL_AS_CR) return WriteOut(ts, s, CR);
        if (f & TM_EOL_AS_LF) return WriteOut(ts, s, LF);
        if (f & TM_EOL_AS_CRLF) {
            if (StreamPutByte(s, CR) == ByteFailed) return ByteFailed;
            return WriteOut(ts, s, LF);
        }
        if (f & TM_EOL_AS_NOTHING) return EndOfRecord;
        return WriteOut(ts, s, 0xFF);
    }
    if (c == LF) {
        ts->column = 0;
        ts->inQuote = 0;
        if (f & TM_DROP_LF) return LF;
        // lastWasCR keeps a caller's own CR LF from becoming CR CR LF. A CR removed by TM_DROP_CR
        // never reaches WriteOut and so does not set it.
        if ((f & TM_CR_BEFORE_LF) && !ts->lastWasCR && StreamPutByte(s, CR) == ByteFailed)
            return ByteFailed;
        return WriteOut(ts, s, LF);
    }
    if (c == CR) {
        ts->column = 0;
        ts->inQuote = 0;
        if (f & TM_DROP_CR) return CR;
        return WriteOut(ts, s, CR);
    }
    if (c == Tab && (f & TM_TAB_STOPS)) {
        ts->column = ColumnAfter(ts, ts->tabWidth - ts->column % ts->tabWidth);
        return WriteOut(ts, s, Tab);
    }
    // A closing quote does not end this: spaces stay unpacked until a line end clears inQuote.
    if (c == '"' || c == '\'') ts->inQuote = 1;
    ts->column = ColumnAfter(ts, 1);
    return WriteOut(ts, s, c);
}

int16_t TextEmitSpaces(TextState *ts, FileObject *fo) {
    StreamBuffer *s = StreamOf(fo);
    if (!s) return ByteFailed;
    // Measured from the last tab stop before the run. Width 8, column 6 and 5 spaces give t = 11:
    // one tab to column 8, then 3 spaces to column 11. Below the width no stop is reached and the
    // spaces go out as they are. The sum needs 32 bits, since pending alone may be 65535.
    uint32_t t = ts->column % ts->tabWidth + uint32_t{ts->pending};
    uint32_t tabs = 0;
    uint32_t spaces = ts->pending;
    if (t >= ts->tabWidth) {
        tabs = t / ts->tabWidth;
        spaces = t % ts->tabWidth;
    }
    for (; tabs != 0; --tabs)
        if (WriteOut(ts, s, Tab) == ByteFailed) return ByteFailed;
    for (; spaces != 0; --spaces)
        if (WriteOut(ts, s, Space) == ByteFailed) return ByteFailed;
    ts->column = ColumnAfter(ts, ts->pending);
    ts->pending = 0;
    ts->state = TS_NORMAL;
    return 0;
}

int16_t TextFinish(FileObject *fo) {
    TextState *ts = fo->text;
    if (!ts) return ERR_INVALID_HANDLE;
    StreamBuffer *s = fo->stream;
    // A stream that is reading cannot take the writer's last bytes.
    if (!s || (s->mode & SB_READ)) return 0;
    int16_t rc = 0;
    if (ts->state == TS_SPACES_HELD) {
        if (ts->flags & TM_DROP_TRAILING_SPACES) {
            ts->pending = 0;
            ts->state = TS_NORMAL;
        } else if (ReleaseSpaces(ts, fo, s) == ByteFailed) {
            rc = ByteFailed;
        }
    }
    if (rc == 0 && (ts->flags & TM_CTRLZ_AT_CLOSE) && StreamPutByte(s, CtrlZ) == ByteFailed)
        rc = ByteFailed;
    return rc;
}

// A failure reports 0 bytes even if buf already holds some. The end of the file is a success with
// a short count, 0 when nothing was left.
int16_t TextReadBlockByBytes(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    uint16_t n = 0;
    while (n < count) {
        int16_t v = TextGetByte(fo);
        if (v == EndOfFile) break;
        if (v == ByteFailed) {
            *outCount = 0;
            return 0;
        }
        buf[n++] = static_cast<uint8_t>(v);
    }
    *outCount = n;
    return 1;
}

int16_t TextWriteBlockByBytes(FileObject *fo, const uint8_t *buf, uint16_t count,
                              uint16_t *outCount) {
    for (uint16_t i = 0; i < count; ++i) {
        if (TextPutByte(fo, buf[i]) == ByteFailed) {
            *outCount = 0;
            return 0;
        }
    }
    *outCount = count;
    return 1;
}

// The cast to the base class copies the working fields alone, leaving the save area out. The
// stream's position is not part of what is saved.
void SaveTextState(TextState *ts) {
    if (ts) ts->saved = static_cast<const TextFields &>(*ts);
}

void RestoreTextState(TextState *ts) {
    if (ts) static_cast<TextFields &>(*ts) = ts->saved;
}

void FreeTextState(TextState *ts) { LocalFreePtr(ts); }

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t TXFILESETTRANSLATION(uint16_t handle, uint16_t flags, uint16_t tabWidth) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return ERR_INVALID_HANDLE;
    char namePart[NameBufferSize] = {};
    // Done before the test for 0, so a printer for which only the Ctrl-Z was asked ends up with no
    // text state at all.
    if (ExtractNamePart(fo->fullName, namePart) && IsPrinterDevice(namePart))
        flags &= static_cast<uint16_t>(~TM_CTRLZ_AT_CLOSE);
    if (flags == 0) {
        if (fo->flags & FO_TEXT) FreeTextState(fo->text);
        fo->text = nullptr;
        fo->flags &= static_cast<uint16_t>(~FO_TEXT);
        return 0;
    }
    // Allocated before the old state is freed, so running out of memory leaves the present
    // translation in place.
    auto *ts = LocalNew<TextState>(HeapKind::TextState);
    if (!ts) {
        SetError(ERR_NO_MEMORY);
        return ERR_NO_MEMORY;
    }
    // Without a tab width there are no tab stops to expand to or pack into.
    if (tabWidth == 0) flags &= static_cast<uint16_t>(~(TM_TAB_STOPS | TM_SPACES_TO_TABS));
    ts->flags = flags;
    ts->tabWidth = tabWidth;
    // Has to be set: 0 is TS_PUSHBACK, which would deliver pushback as the first byte read.
    ts->state = TS_NORMAL;
    ts->minRun = 1;
    if (fo->flags & FO_TEXT) FreeTextState(fo->text);
    fo->text = ts;
    fo->flags |= FO_TEXT;
    return 0;
}

}  // extern "C"
