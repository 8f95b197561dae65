// Shift-JIS read into a host double-byte code over text mode, in blocks. The byte chain
// takes each character's first byte from the text reader and its second byte straight
// from the stream, so the text reader never sees (nor counts in its column) a second
// byte. Over a stretch of the stream buffer where no byte the text reader acts on is a
// second byte, and none ends the file, the text reader's block gives what the chain
// takes in; the double-byte reader's block loop converts it from a buffer of its own,
// and the text reader's column is set to what the chain counts. The rest (a lead byte
// before a line end, a Ctrl-Z or the buffer's end, the last bytes of a call) goes by the
// chain.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charsets/dbcs_stream.h"
#include "charsets/xlat_over_text.h"
#include "charsets/xlat_state.h"
#include "streams/byte_scan.h"
#include "streams/layer_hooks.h"
#include "streams/text_mode.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint16_t kShiftJis = 51;
constexpr uint8_t kCtrlZ = 0x1A;

// The text reader's flags the block path takes: CR and LF pass or are dropped, a Ctrl-Z
// ends the file; writer flags do nothing here.
constexpr uint16_t kReaderTaken = TM_DROP_CR | TM_DROP_LF | TM_CTRLZ_ENDS_FILE;
constexpr uint16_t kReaderFlags = TM_TAB_STOPS | TM_CR_ENDS_LINE | TM_LF_ENDS_LINE |
                                  TM_CRLF_ENDS_LINE | TM_CTRLZ_ENDS_FILE | TM_CR_IS_LINE |
                                  TM_DROP_LF | TM_DROP_CR;

// Fewer bytes than this left of a stretch go by the chain's steps: another pass of the
// block loop would cost more.
constexpr uint16_t kFewLeft = 48;

// The number of lead bytes that end at p[end - 1], back to p[0] at most (p[0] starts a
// character).
unsigned LeadsBefore(const uint8_t *p, size_t end) {
    unsigned k = 0;
    while (end > k && SjisLead(p[end - 1 - k])) ++k;
    return k;
}

// The characters of p[0, n), which starts a character and ends one.
uint32_t Characters(const uint8_t *p, size_t n) {
    uint32_t chars = 0;
    for (size_t i = 0; i < n; i += SjisLead(p[i]) ? 2 : 1) ++chars;
    return chars;
}

#if defined(__SSE2__)
// The bits set in a 16-bit mask (no popcnt instruction is assumed).
inline unsigned Bits(unsigned x) {
    x -= (x >> 1) & 0x5555u;
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

// A bit for each of the sixteen bytes of x that is a Shift-JIS lead byte.
inline unsigned LeadMask(__m128i x) {
    const auto in = [x](uint8_t lo, uint8_t hi) {
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
    };
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(in(0x81, 0x9F), in(0xE0, 0xFC))));
}
#endif

// The stretch at the start of the stream buffer the block path takes: up to the first
// Ctrl-Z that ends the file, up to the first CR or LF that would be a second byte, cut
// back to the end of a character; the CRs and LFs in it that the text reader drops are
// counted in *dropped. A CR or LF is a second byte only after an
// odd run of bytes that can be lead bytes (a byte that cannot ends a character), so only
// those after such a byte are looked at closer.
size_t Stretch(const TextState *ts, const uint8_t *p, size_t avail, size_t *dropped) {
    size_t m = avail;
    const bool ctrlZ = ts->flags & TM_CTRLZ_ENDS_FILE;
    const bool dropCr = ts->flags & TM_DROP_CR, dropLf = ts->flags & TM_DROP_LF;
    size_t gone = 0, i = 0;
#if defined(__SSE2__)
    const auto hits = [](__m128i x, char b) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(b))));
    };
    for (; i + 16 <= m; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned cr = hits(x, '\r'), lf = hits(x, '\n'), z = ctrlZ ? hits(x, kCtrlZ) : 0;
        if ((cr | lf | z) == 0) continue;
        // The bytes of the block before a cut: the Ctrl-Z, or a CR or LF after a lead byte.
        unsigned below = z ? (1u << __builtin_ctz(z)) - 1 : 0xFFFF;
        const unsigned afterLead = (LeadMask(x) << 1 | (i != 0 && SjisLead(p[i - 1]))) & 0xFFFF;
        for (unsigned c = (cr | lf) & afterLead & below; c != 0; c &= c - 1) {
            const auto j = static_cast<unsigned>(__builtin_ctz(c));
            if (LeadsBefore(p, i + j) & 1) {
                below = (1u << j) - 1;
                break;
            }
        }
        gone += Bits(((dropCr ? cr : 0) | (dropLf ? lf : 0)) & below);
        if (below != 0xFFFF) {
            m = i + Bits(below);
            i = m;
            break;
        }
    }
#endif
    for (; i < m; ++i) {
        if (ctrlZ && p[i] == kCtrlZ) {
            m = i;
            break;
        }
        if (p[i] != '\r' && p[i] != '\n') continue;
        if (LeadsBefore(p, i) & 1) {
            m = i;
            break;
        }
        if ((p[i] == '\r' && dropCr) || (p[i] == '\n' && dropLf)) ++gone;
    }
    *dropped = gone;
    if (LeadsBefore(p, m) & 1) --m;
    return m;
}

// The column the chain leaves after the stretch p[0, n) from `column`: CR and LF start a
// line (none of them is a second byte there), and each character counts one.
uint16_t ColumnAfterStretch(const TextState *ts, uint16_t column, const uint8_t *p, size_t n) {
    size_t from = n;
    while (from > 0 && p[from - 1] != '\r' && p[from - 1] != '\n') --from;
    TextFields line = *ts;
    line.column = from > 0 ? 0 : column;
    return ColumnAfter(&line, Characters(p + from, n - from));
}

// Converts characters of stage[0, k) into out[0, room), by the double-byte reader's
// block loop over a stream of its own, and gives how many bytes of the stage it took.
// That loop falls back on the chain when its stream runs dry, which here would be a
// false end of the file. Into the Japanese host codes every pair converts, so every byte
// taken in gives at least one out: a call for no more bytes than are left stops, at the
// latest, as the last is taken. Where the room ends first, the bytes not taken stay.
bool ConvertStage(FileObject *plain, uint8_t *stage, uint16_t k, uint8_t *out, uint16_t room,
                  uint16_t *made, uint16_t *taken) {
    StreamBuffer &own = *plain->stream;
    own.ptr = stage;
    own.count = k;
    uint16_t n = 0;
    while (own.count > kFewLeft && n < room) {
        const uint16_t want = own.count < room - n ? own.count : static_cast<uint16_t>(room - n);
        uint16_t got = 0;
        if (DbcsReadBlock(plain, plain->xlat, out + n, want, &got) != 1) return false;
        n = static_cast<uint16_t>(n + got);
    }
    // The few bytes the shift sequences left over go by the chain's steps, which take no
    // byte past a character.
    XlatQueue &queued = plain->xlat->outQueue;
    while ((own.count != 0 || !queued.empty()) && n < room) {
        const int16_t v = XlatGetByte(plain);
        if (v < 0) return false;
        out[n++] = static_cast<uint8_t>(v);
    }
    *made = n;
    *taken = static_cast<uint16_t>(k - own.count);
    return true;
}

// The offset in p[0, m) after the first `kept` bytes the text reader keeps (it drops CRs
// or LFs as its flags say), the dropped bytes after them not taken.
size_t RawOffset(const TextState *ts, const uint8_t *p, size_t kept) {
    const auto drops = [ts](uint8_t b) {
        return (b == '\r' && (ts->flags & TM_DROP_CR)) || (b == '\n' && (ts->flags & TM_DROP_LF));
    };
    size_t i = 0;
    for (; kept != 0; ++i)
        if (!drops(p[i])) --kept;
    return i;
}

// The host codes into which MicroToHostDbcs converts every pair with a lead byte.
bool EveryPairConverts(uint16_t target) { return (target >= 52 && target <= 57) || target == 73; }

}  // namespace

bool DbcsReadOverTextApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kDoubleByteRead = XF_MICRO_TO_HOST | XF_ACTIVE;
    const TextState *ts = fo->text;
    return !st->unicode && fo->stream && ts && (fo->flags & FO_TEXT) && !st->memCursor &&
           (st->flags & kDoubleByteRead) == kDoubleByteRead && st->source == kShiftJis &&
           EveryPairConverts(st->target) && !st->kanaToFull &&
           !(ts->flags & kReaderFlags & ~kReaderTaken) && !ts->endMark;
}

int16_t DbcsReadOverText(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                         uint16_t *outCount) {
    *outCount = 0;
    StreamBuffer *s = fo->stream;
    TextState *ts = fo->text;
    uint8_t stage[StreamBufferSize];
    // The stream of the double-byte reader's block loop.
    FilelessStream fileless(SB_READ, st);
    FileObject &plain = fileless.file;
    uint16_t n = 0;
    while (n < count) {
        if (ts->state == TS_NORMAL && s->count != 0) {
            size_t dropped = 0;
            uint8_t *const from = s->ptr;
            const uint16_t avail = s->count;
            const size_t m = Stretch(ts, from, avail, &dropped);
            const uint16_t column = ts->column;
            // Where the text reader drops nothing it would give the stretch as it stands,
            // which is converted where it lies; else its block reader gives the rest.
            uint8_t *in = from;
            uint16_t k = static_cast<uint16_t>(m);
            size_t read = m;
            if (dropped != 0 && m != dropped) {
                if (TextReadBlock(fo, stage, static_cast<uint16_t>(m - dropped), &k) != 1) return 0;
                in = stage;
                read = static_cast<size_t>(s->ptr - from);
            }
            if (k != 0 && m != dropped) {
                uint16_t made = 0, taken = 0;
                if (!ConvertStage(&plain, in, k, buf + n, static_cast<uint16_t>(count - n), &made,
                                  &taken))
                    return 0;
                // The stream and the text reader's column as the chain leaves them: past
                // the characters taken.
                const size_t raw = taken == k   ? read
                                   : in == from ? taken
                                                : RawOffset(ts, from, taken);
                s->ptr = from + raw;
                s->count = static_cast<uint16_t>(avail - raw);
                ts->column = ColumnAfterStretch(ts, column, from, raw);
                n = static_cast<uint16_t>(n + made);
                continue;
            }
        }
        // A lead byte before a line end or the end mark, the stream's refill, the end of
        // the file and the last bytes of the call go by the chain.
        const int16_t v = XlatGetByte(fo);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    *outCount = n;
    return 1;
}

}  // namespace txf
