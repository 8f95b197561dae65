// The text-mode block paths: runs of bytes that the conversion passes through unchanged
// move between the caller's buffer and the stream buffer at once; each byte that needs
// the conversion (a line end, a tab, a space the writer may withhold, ...) goes through
// TextGetByte or TextPutByte. The result is byte for byte that of the byte loops.
#include <algorithm>
#include <cstring>

#include "frame/errors.h"
#include "streams/byte_scan.h"
#include "streams/text_mode.h"
#include "streams/write_batch.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t Tab = 9;
constexpr uint8_t Space = 32;
constexpr uint8_t CtrlZ = 26;

// The bytes the reader converts: every one of them ends a run.
ByteSet ReaderStops(const TextState *ts) {
    ByteSet set;
    set.Add(CR);  // line ends reset the column, whatever the flags make of them
    set.Add(LF);
    if (ts->flags & TM_CTRLZ_ENDS_FILE) set.Add(CtrlZ);
    if (ts->flags & TM_TAB_STOPS) set.Add(Tab);
    if (ts->endMark) set.Add(0xFF);
    return set;
}

// The bytes the writer converts, and with `quotes` those that start a quotation.
ByteSet WriterStops(const TextState *ts, bool quotes) {
    ByteSet set;
    set.Add(CR);
    set.Add(LF);
    if (ts->flags & (TM_SPACES_TO_TABS | TM_DROP_TRAILING_SPACES)) set.Add(Space);
    if (ts->flags & TM_TAB_STOPS) set.Add(Tab);
    if (quotes) {
        set.Add('"');
        set.Add('\'');
    }
    return set;
}

// Writes a run of bytes that TextPutByte would write unchanged one by one (none of the
// writer's stops), with the same effect on the state and the same flushes: the byte
// that finds the buffer full goes to DOS with the flush, as StreamPutByte sends it.
bool PutRun(TextState *ts, StreamBuffer *s, const uint8_t *p, size_t len) {
    while (len != 0) {
        if (s->count == 0) {
            ts->column = ColumnAfter(ts, 1);
            ts->lastWasCR = 0;
            ts->minRun = *p == '.' ? 2 : 1;
            if (StreamFlush(s, *p) == ByteFailed) return false;
            ++p;
            --len;
            continue;
        }
        size_t k = std::min<size_t>(s->count, len);
        std::memcpy(s->ptr, p, k);
        s->ptr += k;
        s->count = static_cast<uint16_t>(s->count - k);
        ts->column = ColumnAfter(ts, static_cast<uint32_t>(k));
        ts->lastWasCR = 0;
        ts->minRun = p[k - 1] == '.' ? 2 : 1;
        p += k;
        len -= k;
    }
    return true;
}

}  // namespace

int16_t TextReadBlock(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    TextState *ts = fo->text;
    StreamBuffer *s = fo->stream;
    if (!ts || !s) return TextReadBlockByBytes(fo, buf, count, outCount);
    const ByteSet stops = ReaderStops(ts);
    // Whether LF stays LF, and CR before it is dropped, by the flags.
    const uint16_t f = ts->flags;
    const bool lineEnds = !(f & (TM_LF_ENDS_LINE | TM_DROP_LF));
    const bool dropCR =
        (f & TM_DROP_CR) && !(f & (TM_CR_ENDS_LINE | TM_CRLF_ENDS_LINE | TM_CR_IS_LINE));
    uint16_t n = 0;
    while (n < count) {
        if (ts->state == TS_NORMAL && s->count != 0) {
            const size_t run =
                stops.CopyUntil(s->ptr, std::min<size_t>(s->count, count - n), buf + n);
            if (run != 0) {
                s->ptr += run;
                s->count = static_cast<uint16_t>(s->count - run);
                ts->column = ColumnAfter(ts, static_cast<uint32_t>(run));
                n = static_cast<uint16_t>(n + run);
                continue;
            }
        }
        if (ts->state == TS_NORMAL && s->count != 0 && lineEnds) {
            // A line end that stays one: LF, or CR LF with CR dropped, goes out as LF and
            // starts the column again, as TextGetByte gives it.
            const unsigned taken = s->ptr[0] == LF ? 1
                                   : s->ptr[0] == CR && dropCR && s->count >= 2 && s->ptr[1] == LF
                                       ? 2
                                       : 0;
            if (taken != 0) {
                buf[n++] = LF;
                s->ptr += taken;
                s->count = static_cast<uint16_t>(s->count - taken);
                ts->column = 0;
                continue;
            }
        }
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

namespace {

// The writer's loop over a block: runs at once, the rest through TextPutByte. False
// after a failed put.
bool WriteRuns(FileObject *fo, TextState *ts, StreamBuffer *s, const uint8_t *buf, uint16_t count) {
    const ByteSet stops = WriterStops(ts, false);
    const ByteSet stopsOutsideQuotes = WriterStops(ts, true);
    const bool crBeforeLF = (ts->flags & TM_CR_BEFORE_LF) && !(ts->flags & TM_DROP_LF);
    uint16_t i = 0;
    while (i < count) {
        if (ts->state == TS_NORMAL) {
            const ByteSet &set = ts->inQuote ? stops : stopsOutsideQuotes;
            size_t run = set.Find(buf + i, count - i);
            if (run != 0) {
                if (!PutRun(ts, s, buf + i, run)) return false;
                i = static_cast<uint16_t>(i + run);
                continue;
            }
        }
        if (buf[i] == LF && crBeforeLF && ts->state == TS_NORMAL && s->count >= 2) {
            // LF after anything but CR gets its CR, as TextPutByte writes them.
            const unsigned k = ts->lastWasCR ? 1 : 2;
            s->ptr[0] = CR;
            s->ptr[k - 1] = LF;
            s->ptr += k;
            s->count = static_cast<uint16_t>(s->count - k);
            ts->column = 0;
            ts->inQuote = 0;
            ts->lastWasCR = 0;
            ts->minRun = 1;
            ++i;
            continue;
        }
        if (TextPutByte(fo, buf[i]) == ByteFailed) return false;
        ++i;
    }
    return true;
}

// The writer's state at each deferred flush of a WriteBatch.
struct SavedStates {
    TextState *ts;
    TextFields at[WriteBatch::kBlocks];
};

void SaveWriterState(void *context, unsigned block) {
    auto *saved = static_cast<SavedStates *>(context);
    saved->at[block] = *saved->ts;
}

// Calls shorter than this fill at most a block or two: the batch's copies in and out
// would cost more than the flushes they save.
constexpr uint16_t kBatchFrom = 2 * StreamBufferSize;

}  // namespace

int16_t TextWriteBlock(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    TextState *ts = fo->text;
    StreamBuffer *s = fo->stream;
    if (!ts || !s) return TextWriteBlockByBytes(fo, buf, count, outCount);
    *outCount = 0;
    if (count >= kBatchFrom) {
        WriteBatch batch;
        SavedStates saved{ts, {}};
        if (batch.Begin(s, SaveWriterState, &saved)) {
            const bool ok = WriteRuns(fo, ts, s, buf, count);
            unsigned block = 0;
            if (!batch.End(&block)) {
                // The byte loop stopped at the flush of that block, with this state.
                static_cast<TextFields &>(*ts) = saved.at[block];
                return 0;
            }
            if (!ok) return 0;
            *outCount = count;
            return 1;
        }
    }
    if (!WriteRuns(fo, ts, s, buf, count)) return 0;
    *outCount = count;
    return 1;
}

}  // namespace txf
