// The reader's block path when a Shift-JIS file goes out in a host double-byte code: a
// single byte that needs no shift back, and a whole pair that converts without a shift or
// a supplementary set, go from the stream buffer to the caller at once; everything else
// (half-width katakana, shift sequences, a pair cut by the buffer or the block, failed
// conversions, the end of the file) takes the byte path (XlatGetByte). The bytes are
// those of the byte path.
#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
#include "streams/layer_hooks.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint16_t kShiftJis = 51;

constexpr bool SjisLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The pair (h, l) goes out as it is: Kanji() would give h and queue l, and no other case
// of the byte path applies.
bool PlainPair(const XlatState *st, uint8_t h, uint8_t l) {
    const uint16_t t = st->target;
    if ((t == 52 || t == 53) && (h & 0x80)) return false;  // the supplementary set
    if (t == 57 && !(l & 0x80)) return false;              // EUC's supplementary prefix
    if (st->shiftState != SHIFT_KANJI && st->kanjiIn[0] != '\0') return false;
    if (st->shiftState == SHIFT_KANA && st->kanjiOut[0] != '\0') return false;
    return true;
}

}  // namespace

bool DbcsReadFastApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kDoubleByteRead = XF_MICRO_TO_HOST | XF_ACTIVE;
    return !st->unicode && fo->stream && !(fo->flags & FO_TEXT) && !st->memCursor &&
           (st->flags & kDoubleByteRead) == kDoubleByteRead && st->source == kShiftJis &&
           !st->kanaToFull;
}

int16_t DbcsReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                      uint16_t *outCount) {
    *outCount = 0;
    StreamBuffer *s = fo->stream;
    uint16_t n = 0;
    while (n < count) {
        if (st->outQueue.empty() && st->inQueue.empty() && s->count != 0) {
            const uint8_t c = *s->ptr;
            if (c >= 0xA1 && c <= 0xDF) {
                // half-width katakana: the byte path
            } else if (!SjisLead(c)) {
                if (st->shiftState == SHIFT_NONE || st->kanjiOut[0] == '\0') {
                    buf[n++] = c;
                    ++s->ptr;
                    --s->count;
                    continue;
                }
            } else if (s->count >= 2 && count - n >= 2) {
                uint16_t r = static_cast<uint16_t>(c << 8 | s->ptr[1]);
                if (MicroToHostDbcs(r, &r, st->target)) {
                    auto h = static_cast<uint8_t>(r >> 8), l = static_cast<uint8_t>(r);
                    if (PlainPair(st, h, l)) {
                        buf[n++] = h;
                        buf[n++] = l;
                        s->ptr += 2;
                        s->count = static_cast<uint16_t>(s->count - 2);
                        continue;
                    }
                }
            }
        }
        int16_t v = XlatGetByte(fo);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    *outCount = n;
    return 1;
}

}  // namespace txf
