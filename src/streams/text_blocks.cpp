// The text-mode block paths: runs of bytes that the conversion passes through unchanged
// move between the caller's buffer and the stream buffer at once; each byte that needs
// the conversion (a line end, a tab, a space the writer may withhold, ...) goes through
// TextGetByte or TextPutByte. The result is byte for byte that of the byte loops.
#include <algorithm>
#include <cstring>

#include "frame/errors.h"
#include "frame/host_config.h"
#include "streams/byte_scan.h"
#include "streams/streams.h"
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

// ---- 32-byte steps ------------------------------------------------------------------
// Where no stop needs a look at what follows it or at what the writer withholds, the
// loops below take 32 bytes at a time: one mask of the stops, a copy of the stretches
// between them, and each stop handled in place. They run while 64 bytes of input are
// left (so that every 32-byte copy reads inside it) and the output has room for a step's
// most (so that every 32-byte store lands inside the buffer); the rest is the byte steps'.

#define TXF_ALWAYS_INLINE inline __attribute__((always_inline))

// The column where steps from `in` stopped at p: lineStart is just after the last CR or
// LF they took (nullptr: none), and every byte since moved the column on by one.
void ColumnAfterSteps(TextState *ts, const uint8_t *in, const uint8_t *p,
                      const uint8_t *lineStart) {
    if (lineStart) {
        ts->column = 0;
        in = lineStart;
    }
    ts->column = ColumnAfter(ts, static_cast<uint32_t>(p - in));
}

// What the reader's steps do: CR dropped or passed on, LF made a line end, dropped or
// passed on; any other stop (Ctrl-Z, a tab, the marked 255) ends the steps before it.
struct ReaderPlan {
    uint8_t stops[Scan32::kMax];
    unsigned count;
    bool dropCR, lfEnds, dropLF;
};

// The reader's steps apply under these flags (a CR that ends a line looks at the next byte).
bool ReaderStepsApply(const TextState *ts, ReaderPlan *plan) {
    const uint16_t f = ts->flags;
    if (f & (TM_CR_ENDS_LINE | TM_CRLF_ENDS_LINE | TM_CR_IS_LINE)) return false;
    unsigned n = 0;
    plan->stops[n++] = CR;
    plan->stops[n++] = LF;
    if (f & TM_CTRLZ_ENDS_FILE) plan->stops[n++] = CtrlZ;
    if (f & TM_TAB_STOPS) plan->stops[n++] = Tab;
    if (ts->endMark) plan->stops[n++] = 0xFF;
    plan->count = n;
    plan->dropCR = (f & TM_DROP_CR) != 0;
    plan->lfEnds = (f & TM_LF_ENDS_LINE) != 0;
    plan->dropLF = (f & TM_DROP_LF) != 0;
    return true;
}

// Reads from the stream buffer into out (room bytes), as TextGetByte would value by value;
// gives the bytes stored. The column follows the bytes given since the last line end.
template <class Scan>
TXF_ALWAYS_INLINE uint32_t ReadStepsOf(TextState *ts, StreamBuffer *s, uint8_t *out, uint32_t room,
                                       const ReaderPlan &plan) {
    const Scan scan(plan.stops, plan.count);
    const uint8_t *const in = s->ptr;
    const uint8_t *const inEnd = in + s->count;
    const uint8_t *p = in;
    const uint8_t *lineStart = nullptr;  // just after the last CR or LF taken
    uint8_t *o = out;
    uint8_t *const outEnd = out + room;
    while (inEnd - p >= 64 && outEnd - o >= 64) {
        const uint8_t *const chunk = p;
        uint32_t m = scan.Mask(chunk);
        if (m == 0) {
            Scan::Copy32(o, p);
            o += 32;
            p += 32;
            continue;
        }
        bool other = false;
        do {
            const uint8_t *const q = chunk + __builtin_ctz(m);
            m &= m - 1;
            const uint8_t c = *q;
            if (c == CR || c == LF) {
                lineStart = q + 1;
                const bool drop = c == CR ? plan.dropCR : plan.lfEnds || plan.dropLF;
                if (!drop) continue;  // passed on as it is, in the stretch
                Scan::Copy32(o, p);
                o += q - p;
                p = q + 1;
                if (c == CR && q + 1 < chunk + 32 && (m & 1u << (q + 1 - chunk)) != 0 &&
                    q[1] == LF) {
                    // CR LF, the usual line end, as one stop: the LF is taken here.
                    m &= m - 1;
                    lineStart = q + 2;
                    if (!plan.lfEnds && !plan.dropLF) continue;  // the LF starts the next stretch
                    p = q + 2;
                }
                if (plan.lfEnds && p[-1] == LF) *o++ = 0xFF;  // EndOfRecord as a block stores it
                continue;
            }
            Scan::Copy32(o, p);
            o += q - p;
            p = q;
            other = true;
        } while (m != 0 && !other);
        if (other) break;
        Scan::Copy32(o, p);
        o += chunk + 32 - p;
        p = chunk + 32;
    }
    ColumnAfterSteps(ts, in, p, lineStart);
    s->count = static_cast<uint16_t>(s->count - (p - in));
    s->ptr = const_cast<uint8_t *>(p);
    return static_cast<uint32_t>(o - out);
}

// What the writer's steps do: CR dropped or written, LF dropped, written, or written after
// a CR of its own; a quotation mark or apostrophe starts a quotation.
struct WriterPlan {
    bool dropCR, dropLF, crBeforeLF;
};

// The writer's steps apply where it withholds no spaces and keeps no tab stops.
bool WriterStepsApply(const TextState *ts, WriterPlan *plan) {
    const uint16_t f = ts->flags;
    if (f & (TM_SPACES_TO_TABS | TM_DROP_TRAILING_SPACES | TM_TAB_STOPS)) return false;
    plan->dropCR = (f & TM_DROP_CR) != 0;
    plan->dropLF = (f & TM_DROP_LF) != 0;
    plan->crBeforeLF = (f & TM_CR_BEFORE_LF) && !plan->dropLF;
    return true;
}

constexpr uint8_t kWriterStops[] = {CR, LF, '"', '\''};

// Writes in[0, n) into the stream buffer, as TextPutByte would byte by byte, while a
// step's most fits before the block's end (no flush happens here); gives the bytes taken.
template <class Scan>
TXF_ALWAYS_INLINE uint32_t WriteStepsOf(TextState *ts, StreamBuffer *s, const uint8_t *in,
                                        uint32_t n, const WriterPlan &plan) {
    const Scan scan(kWriterStops, sizeof kWriterStops);
    const uint8_t *p = in;
    const uint8_t *const inEnd = in + n;
    const uint8_t *lineStart = nullptr;
    uint8_t *const start = s->ptr;
    uint8_t *o = start;
    uint8_t *const outEnd = start + s->count;
    bool lastCR = ts->lastWasCR != 0;
    bool inQuote = ts->inQuote != 0;
    // 32 bytes give at most 64 (each LF with its CR), and the last copy stores 32 more.
    while (inEnd - p >= 64 && outEnd - o >= 96) {
        const uint8_t *const chunk = p;
        uint32_t m = scan.Mask(chunk);
        while (m != 0) {
            const uint8_t *const q = chunk + __builtin_ctz(m);
            m &= m - 1;
            const uint8_t c = *q;
            if (c != CR && c != LF) {
                inQuote = true;  // written as it is, in the stretch
                continue;
            }
            Scan::Copy32(o, p);
            if (q != p) lastCR = false;
            o += q - p;
            p = q + 1;
            lineStart = p;
            inQuote = false;
            if (c == CR) {
                if (!plan.dropCR) {
                    *o++ = CR;
                    lastCR = true;
                }
            } else if (!plan.dropLF) {
                if (plan.crBeforeLF && !lastCR) *o++ = CR;
                *o++ = LF;
                lastCR = false;
            }
        }
        Scan::Copy32(o, p);
        if (p != chunk + 32) lastCR = false;
        o += chunk + 32 - p;
        p = chunk + 32;
    }
    ColumnAfterSteps(ts, in, p, lineStart);
    ts->inQuote = inQuote;
    if (o != start) {
        // What the writer remembers of the last byte written.
        ts->lastWasCR = o[-1] == CR;
        ts->minRun = o[-1] == '.' ? 2 : 1;
    }
    s->count = static_cast<uint16_t>(s->count - (o - start));
    s->ptr = o;
    return static_cast<uint32_t>(p - in);
}

using ReadStepsFn = uint32_t (*)(TextState *, StreamBuffer *, uint8_t *, uint32_t,
                                 const ReaderPlan &);
using WriteStepsFn = uint32_t (*)(TextState *, StreamBuffer *, const uint8_t *, uint32_t,
                                  const WriterPlan &);

uint32_t ReadSteps(TextState *ts, StreamBuffer *s, uint8_t *out, uint32_t room,
                   const ReaderPlan &plan) {
    return ReadStepsOf<Scan32>(ts, s, out, room, plan);
}
uint32_t WriteSteps(TextState *ts, StreamBuffer *s, const uint8_t *in, uint32_t n,
                    const WriterPlan &plan) {
    return WriteStepsOf<Scan32>(ts, s, in, n, plan);
}

#if TXF_HAVE_SCAN32_AVX2
__attribute__((target("avx2"), flatten)) uint32_t ReadStepsAvx2(TextState *ts, StreamBuffer *s,
                                                                uint8_t *out, uint32_t room,
                                                                const ReaderPlan &plan) {
    return ReadStepsOf<Scan32Avx2>(ts, s, out, room, plan);
}
__attribute__((target("avx2"), flatten)) uint32_t WriteStepsAvx2(TextState *ts, StreamBuffer *s,
                                                                 const uint8_t *in, uint32_t n,
                                                                 const WriterPlan &plan) {
    return WriteStepsOf<Scan32Avx2>(ts, s, in, n, plan);
}
#endif

ReadStepsFn ChosenReadSteps() {
#if TXF_HAVE_SCAN32_AVX2
    if (Avx2Enabled()) return ReadStepsAvx2;
#endif
    return ReadSteps;
}

WriteStepsFn ChosenWriteSteps() {
#if TXF_HAVE_SCAN32_AVX2
    if (Avx2Enabled()) return WriteStepsAvx2;
#endif
    return WriteSteps;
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
    ReaderPlan plan{};
    const bool steps = ReaderStepsApply(ts, &plan);
    const ReadStepsFn readSteps = steps ? ChosenReadSteps() : nullptr;
    // The refills leave each block where the host layer read it ahead, when it can: the
    // loops take the bytes from there, and the block the call stops in goes into the
    // stream buffer at the end, as the refill one byte at a time would have put it.
    struct View {
        StreamBuffer *s;
        const uint8_t *start = nullptr;
        uint16_t length = 0;
        void Keep(bool copy) {
            StreamKeepView(s, start, length, copy);
            start = nullptr;
        }
        ~View() { Keep(true); }
    } view{s};
    uint16_t n = 0;
    while (n < count) {
        if (ts->state == TS_TAB_SPACES && ts->pending != 0) {
            // The spaces of a tab still owed, as many at once as fit, as TextGetByte
            // gives them one by one.
            const auto k = static_cast<uint16_t>(std::min<uint32_t>(ts->pending, count - n));
            std::memset(buf + n, Space, k);
            n = static_cast<uint16_t>(n + k);
            ts->pending = static_cast<uint16_t>(ts->pending - k);
            if (ts->pending == 0) ts->state = TS_NORMAL;
            ts->column = ColumnAfter(ts, k);
            continue;
        }
        if (s->count == 0 && ts->state == TS_NORMAL && StreamCanRefill(s)) {
            // The refill TextGetByte would make now, as it would make it.
            view.Keep(false);
            const int32_t got = StreamRefillView(s, &view.start);
            if (got < 0) {
                *outCount = 0;
                return 0;
            }
            if (got == 0) {
                ts->state = TS_AT_END;
                break;
            }
            view.length = static_cast<uint16_t>(got);
            continue;
        }
        if (steps && ts->state == TS_NORMAL && s->count >= 64 && count - n >= 64) {
            const uint16_t before = s->count;
            n = static_cast<uint16_t>(n + readSteps(ts, s, buf + n, count - n, plan));
            if (s->count != before) continue;
        }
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
    WriterPlan plan{};
    const bool steps = WriterStepsApply(ts, &plan);
    const WriteStepsFn writeSteps = steps ? ChosenWriteSteps() : nullptr;
    uint16_t i = 0;
    while (i < count) {
        if (steps && count - i >= 64 && s->count >= 96) {
            const uint32_t k = writeSteps(ts, s, buf + i, count - i, plan);
            i = static_cast<uint16_t>(i + k);
            if (k != 0) continue;
        }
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
