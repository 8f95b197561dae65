// The Unicode layer of a translating file: where it sits for each pair of sets, its
// byte paths for the reader and the writer, the strict check and the fallback count, and
// the extension calls that set and report them.
#include "charsets/unicode_layer.h"

#include <cstring>

#include "charsets/dbcs_stream.h"
#include "charsets/unicode_table.h"
#include "charsets/xlat_strict.h"
#include "charsets/xlat_table.h"
#include "doublebyte/dbcs.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace txf {

namespace {

constexpr uint8_t kDefaultByte = 0x20;  // as every file table is built

// The PC code that a host double-byte code is sent from and received into.
CharSetId PcCodeOfHost(CharSetId id) {
    switch (id) {
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
        case 57:
        case 73:
            return kCharSetShiftJis;
        case 60:
        case 77:
            return 59;
        default:
            return 0;
    }
}

bool IsUnicodeTarget(const UnicodeLayer *L) {
    return L->enc.kind == UniKind::Utf8 || L->enc.kind == UniKind::Utf16Le;
}

// The raw bytes of the file's side: caller memory or the layer below.
int16_t RawInput(FileObject *fo, XlatState *st) {
    if (st->memCursor) {
        if (st->memCursor >= st->memEnd) return EndOfFile;
        return *st->memCursor++;
    }
    return TextOrStreamGet(fo);
}

int16_t RawOutput(FileObject *fo, XlatState *st, int16_t c) {
    if (st->memCursor) {
        if (st->memCursor >= st->memEnd) return EndOfFile;
        *st->memCursor++ = static_cast<uint8_t>(c);
        return c & 0xFF;
    }
    return TextOrStreamPut(fo, c);
}

// Encodes decoder result `slot` (cp) of input byte b into out (room for four bytes); -1
// on a strict failure.
int Convert(UnicodeLayer *L, uint32_t cp, uint32_t offset, int slot, uint8_t b, uint8_t out[4]) {
    UniOutcome how;
    int n = UniEncode(&L->enc, cp, out, &how);
    if (how == UniOutcome::Exact) return n;
    const bool bad = cp == kUniMalformed;
    if (!AccountFallback(L, cp, offset, bad ? L->dec.bad[slot] : &b,
                         bad                  ? L->dec.badLen[slot]
                         : cp == kUniUnmapped ? 1
                                              : 0))
        return -1;
    return n;
}

// Puts the byte-order mark of a Unicode target, when asked and not yet given, before
// the first n > 0 bytes of output in out (room for n + 3).
int WithBom(UnicodeLayer *L, uint8_t *out, int n) {
    if (n <= 0 || !L->bomPending) return n;
    L->bomPending = false;
    const uint8_t *bom = L->enc.kind == UniKind::Utf8 ? kUtf8Bom : kUtf16LeBom;
    const int k = L->enc.kind == UniKind::Utf8 ? 3 : 2;
    std::memmove(out + k, out, static_cast<size_t>(n));
    std::memcpy(out, bom, static_cast<size_t>(k));
    return n + k;
}

// Feeds one input byte; the converted bytes go to out (room for twelve); -1 on a strict
// failure.
int FeedByte(UnicodeLayer *L, uint8_t b, uint8_t out[12]) {
    const uint32_t pos = L->taken++;
    const uint32_t start = UniDecoderIdle(&L->dec) ? pos : L->seqStart;
    uint32_t res[2];
    int r = UniDecodeByte(&L->dec, b, res);
    if (!UniDecoderIdle(&L->dec))
        L->seqStart = pos + 1 - L->dec.held - (L->dec.highSurrogate ? 2u : 0u);
    int n = 0;
    for (int k = 0; k < r; ++k) {
        // A second result is the sequence that b starts: b itself, or the UTF-16 unit it
        // ends.
        const uint32_t at = k == 0 ? start : L->dec.kind == UniKind::Utf16Le ? pos - 1 : pos;
        L->lastStart = at;
        int m = Convert(L, res[k], at, k, b, out + n);
        if (m < 0) return -1;
        n += m;
    }
    return WithBom(L, out, n);
}

void Queue(UnicodeLayer *L, int16_t v) {
    L->pending[(L->pendHead + L->pendCount) % 12] = v;
    ++L->pendCount;
}

int16_t Dequeue(UnicodeLayer *L) {
    int16_t v = L->pending[L->pendHead];
    L->pendHead = static_cast<uint8_t>((L->pendHead + 1) % 12);
    --L->pendCount;
    return v;
}

// The end of the input or a record end: a cut sequence becomes one malformed result.
int FlushCut(UnicodeLayer *L, uint8_t out[12]) {
    if (!UniDecodeEnd(&L->dec)) return 0;
    return WithBom(L, out, Convert(L, kUniMalformed, L->seqStart, 0, 0, out));
}

bool Active(const XlatState *st) { return (st->flags & XF_ACTIVE) != 0; }

UnicodeLayer *NewLayer(UnicodeRole role, CharSetId from, CharSetId to, CharSetId host,
                       uint16_t *error) {
    auto *L = LocalNew<UnicodeLayer>(HeapKind::Buffer);
    if (!L) {
        *error = ERR_NO_MEMORY;
        return nullptr;
    }
    L->role = role;
    L->from = from;
    L->to = to;
    if (role == UnicodeRole::CheckTable) return L;
    if (!InitUniDecoder(&L->dec, from) || !InitUniEncoder(&L->enc, to, kDefaultByte) ||
        !BuildRunTables(&L->run, &L->dec, &L->enc, role == UnicodeRole::BeforeHost ? host : 0)) {
        FreeUnicodeLayer(L);
        *error = ERR_NO_MEMORY;
        return nullptr;
    }
    L->asciiIn = true;
    if (L->dec.single)
        for (int b = 0; b < 0x80 && L->asciiIn; ++b)
            L->asciiIn =
                L->dec.single[b] == b ||
                ((b < 0x20 || b == 0x7F) && (L->dec.pcControls || L->dec.single[b] == kNoUnicode));
    if (L->dec.kind == UniKind::Utf16Le) L->asciiIn = false;
    return L;
}

}  // namespace

void FreeUnicodeLayer(UnicodeLayer *L) {
    if (!L) return;
    if (L->role != UnicodeRole::CheckTable) {
        FreeUniDecoder(&L->dec);
        FreeUniEncoder(&L->enc);
        FreeRunTables(&L->run);
    }
    LocalFreePtr(L);
}

uint16_t AttachUnicodeLayer(XlatState *st) {
    const CharSetId s = st->source, t = st->target;
    const bool su = IsUnicodeEncoding(s), tu = IsUnicodeEncoding(t);
    if (!su && !tu) return ERR_NONE;
    if (s == CharSetIdentity || t == CharSetIdentity) return ERR_NONE;
    UnicodeRole role = UnicodeRole::Whole;
    CharSetId from = s, to = t;
    UniKind k;
    if (su && PcCodeOfHost(t)) {
        role = UnicodeRole::BeforeHost;
        to = PcCodeOfHost(t);
    } else if (tu && PcCodeOfHost(s)) {
        role = UnicodeRole::AfterHost;
        from = PcCodeOfHost(s);
    } else if (!UnicodeKindOf(s, &k) || !UnicodeKindOf(t, &k)) {
        return ERR_MISC;
    }
    uint16_t error = ERR_NONE;
    UnicodeLayer *L = NewLayer(role, from, to, t, &error);
    if (!L) return error;
    st->unicode = L;
    // The layer does what the table would: the table is the identity, and only the host
    // code's stream, on the PC code's side of the layer, stays.
    std::memcpy(st->table, IdentityTable.data(), sizeof st->table);
    st->accentMode = ACCENT_NONE;
    st->flags &= static_cast<uint16_t>(~(XF_MICRO_TO_HOST | XF_HOST_TO_MICRO | XF_DETECT));
    st->detectPending = 0;
    st->kanaIn[0] = st->kanjiIn[0] = st->extKanjiIn[0] = st->kanjiOut[0] = '\0';
    st->hostHighCode = st->hostLowCode = 0;
    if (role == UnicodeRole::BeforeHost) {
        st->source = to;
        SetupShiftSequences(st);
    } else if (role == UnicodeRole::AfterHost) {
        st->target = from;
        SetupShiftSequences(st);
    }
    return ERR_NONE;
}

uint16_t SetUnicodeOptions(XlatState *st, uint16_t options) {
    UnicodeLayer *L = st->unicode;
    if (!L && options == 0) return ERR_NONE;
    if (!L) {
        // A plain table: checked byte by byte, from what the file table does.
        uint16_t error = ERR_NONE;
        L = NewLayer(UnicodeRole::CheckTable, st->source, st->target, 0, &error);
        if (!L) return error;
        MarkLossyBytes(st, L);
        st->unicode = L;
    }
    L->options = options;
    L->bomPending = (options & TXFILE_XLAT_BOM) && L->taken == 0 && IsUnicodeTarget(L) &&
                    L->role != UnicodeRole::CheckTable;
    return ERR_NONE;
}

bool UnicodeCheckByte(XlatState *st, uint8_t c) {
    UnicodeLayer *L = st->unicode;
    const uint32_t pos = L->taken++;
    if (!((L->lossy[c >> 3] >> (c & 7)) & 1)) return true;
    const uint32_t cp = L->checkChar[c] != kNoUnicode ? L->checkChar[c] : kUniUnmapped;
    return AccountFallback(L, cp, pos, &c, 1);
}

int16_t UnicodeTake(FileObject *fo, XlatState *st) {
    UnicodeLayer *L = st->unicode;
    if (L->pendCount) return Dequeue(L);
    if (L->midCount) {
        --L->midCount;
        return L->mid[L->midHead++];
    }
    if (L->role == UnicodeRole::AfterHost) {
        // A received host code becomes Unicode only on its way into the file.
        SetError(ERR_MISC);
        return ByteFailed;
    }
    if (!Active(st)) return RawInput(fo, st);
    uint8_t out[12];
    while (L->pendCount == 0) {
        int16_t c = RawInput(fo, st);
        if (c < 0 || c == EndOfRecord) {
            int n = FlushCut(L, out);
            if (n < 0) return ByteFailed;
            if (c == ByteFailed) return c;
            for (int k = 0; k < n; ++k) Queue(L, out[k]);
            Queue(L, c);
            break;
        }
        int n = FeedByte(L, static_cast<uint8_t>(c), out);
        if (n < 0) return ByteFailed;
        for (int k = 0; k < n; ++k) Queue(L, out[k]);
    }
    return Dequeue(L);
}

int16_t UnicodePut(FileObject *fo, XlatState *st, int16_t c) {
    UnicodeLayer *L = st->unicode;
    if (L->role == UnicodeRole::BeforeHost) {
        // Unicode goes to a host code only when read from the file.
        SetError(ERR_MISC);
        return ByteFailed;
    }
    if (!Active(st)) return RawOutput(fo, st, c);
    uint8_t out[12];
    int n = c == EndOfRecord ? FlushCut(L, out) : FeedByte(L, static_cast<uint8_t>(c), out);
    if (n < 0) return ByteFailed;
    for (int k = 0; k < n; ++k) {
        int16_t r = RawOutput(fo, st, out[k]);
        if (r < 0) return r;
    }
    if (c == EndOfRecord) return RawOutput(fo, st, c);
    return c & 0xFF;
}

int16_t UnicodeFinish(FileObject *fo, XlatState *st) {
    UnicodeLayer *L = st->unicode;
    if (L->role == UnicodeRole::CheckTable || L->role == UnicodeRole::BeforeHost || !Active(st))
        return 0;
    uint8_t out[12];
    int n = FlushCut(L, out);
    if (n < 0) return ByteFailed;
    for (int k = 0; k < n; ++k)
        if (RawOutput(fo, st, out[k]) < 0) return ByteFailed;
    return 0;
}

namespace {

// The most output bytes one input byte can give (a replacement character included).
size_t MaxGrowth(const UnicodeLayer *L) {
    switch (L->enc.kind) {
        case UniKind::Utf8:
            return 3;
        case UniKind::Utf16Le:
        case UniKind::DoubleByte:
            return 2;
        case UniKind::SingleByte:
            break;
    }
    return 1;
}

// Converts all of in[0, len) into buf from *n on; what does not fit waits in pending
// (the caller leaves room for it). False on a strict failure.
bool ConvertAll(UnicodeLayer *L, const uint8_t *in, size_t len, uint8_t *buf, uint16_t count,
                uint16_t *n) {
    uint8_t out[12];
    size_t used = 0;
    while (used < len) {
        size_t made = 0;
        size_t taken = UnicodeFastRun(L, in + used, len - used, buf + *n,
                                      static_cast<size_t>(count - *n), &made);
        if (taken != 0) {
            *n = static_cast<uint16_t>(*n + made);
            used += taken;
            continue;
        }
        int m = FeedByte(L, in[used++], out);
        if (m < 0) return false;
        int k = 0;
        for (; k < m && *n < count; ++k) buf[(*n)++] = out[k];
        for (; k < m; ++k) Queue(L, out[k]);
    }
    return true;
}

}  // namespace

bool UnicodeBlockApplies(const FileObject *fo, const XlatState *st) {
    return UnicodeConverts(st) && st->unicode->role == UnicodeRole::Whole && fo->stream &&
           !(fo->flags & FO_TEXT) && !st->memCursor && Active(st) && st->inQueue.empty() &&
           st->outQueue.empty();
}

int16_t UnicodeReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                         uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    StreamBuffer *s = fo->stream;
    uint8_t out[12];
    uint16_t n = 0;
    for (;;) {
        while (L->pendCount && n < count) {
            int16_t v = Dequeue(L);
            if (v == EndOfFile) {
                *outCount = n;
                return 1;
            }
            buf[n++] = static_cast<uint8_t>(v);
        }
        if (n >= count) break;
        if (s->count == 0 && StreamCanRefill(s) && !(L->options & TXFILE_XLAT_STRICT)) {
            // Whole blocks in one DOS read, as many as the caller's room holds converted
            // (with room to spare for what a byte-order mark and the last character add),
            // all taken here; the stream is left as the refills would have left it. Not
            // under strict mode, where a failure must leave the stream at the byte that
            // failed.
            const size_t room = static_cast<size_t>(count - n);
            const size_t want =
                room > 64 ? (room - 64) / MaxGrowth(L) / StreamBufferSize * StreamBufferSize : 0;
            if (want >= 2 * StreamBufferSize) {
                // Four blocks a DOS read, which the host layer serves from its read-ahead,
                // converted from where they wait there when they wait whole (else from
                // the copy in stage).
                uint8_t stage[4 * StreamBufferSize];
                uint16_t got = 0;
                const uint8_t *at = stage;
                if (!DirectReadView(
                        s, stage, static_cast<uint16_t>(want < sizeof stage ? want : sizeof stage),
                        &got, &at))
                    return 0;
                if (got != 0) {
                    if (!ConvertAll(L, at, got, buf, count, &n)) return 0;
                    continue;
                }
            }
        }
        if (s->count == 0) {
            int16_t v = StreamFill(s);
            if (v == ByteFailed) return 0;
            if (v == EndOfFile) {
                int m = FlushCut(L, out);
                if (m < 0) return 0;
                for (int k = 0; k < m; ++k) Queue(L, out[k]);
                if (m == 0) break;
                Queue(L, EndOfFile);
                continue;
            }
            int m = FeedByte(L, static_cast<uint8_t>(v), out);
            if (m < 0) return 0;
            for (int k = 0; k < m; ++k) Queue(L, out[k]);
            continue;
        }
        const uint8_t *p = s->ptr;
        size_t used = 0;
        while (used < s->count && n < count) {
            size_t made = 0;
            size_t taken = UnicodeFastRun(L, p + used, s->count - used, buf + n,
                                          static_cast<size_t>(count - n), &made);
            if (taken != 0) {
                n = static_cast<uint16_t>(n + made);
                used += taken;
                continue;
            }
            int m = FeedByte(L, p[used++], out);
            if (m < 0) {
                s->ptr += used;
                s->count = static_cast<uint16_t>(s->count - used);
                return 0;
            }
            int k = 0;
            for (; k < m && n < count; ++k) buf[n++] = out[k];
            for (; k < m; ++k) Queue(L, out[k]);
        }
        s->ptr += used;
        s->count = static_cast<uint16_t>(s->count - used);
    }
    *outCount = n;
    return 1;
}

int16_t UnicodeWriteBlock(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                          uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    StreamBuffer *s = fo->stream;
    // Converted output goes to the stream in pieces of whole blocks, as the flushes would
    // write them, but a few blocks a call: as much as one stream call takes, so that a
    // call's output (a little more than its input, from a single-byte set into UTF-8)
    // goes to DOS in one write with the block that waited. A full chunk goes as whole
    // blocks only (the bytes past the last whole block wait at the chunk's start); the
    // call's last piece goes as it is.
    constexpr size_t kRoom = UINT16_MAX;
    uint8_t chunk[kRoom];
    size_t have = 0;
    auto drain = [&](size_t length) {
        uint16_t done = 0;
        bool ok =
            length == 0 || (StreamWriteBlock(s, chunk, static_cast<uint16_t>(length), &done) == 1 &&
                            done == length);
        if (ok && length < have) std::memmove(chunk, chunk + length, have - length);
        have = ok ? have - length : 0;
        return ok;
    };
    size_t i = 0;
    while (i < count) {
        if (have + 16 > kRoom && !drain(have / StreamBufferSize * StreamBufferSize)) return 0;
        size_t made = 0;
        size_t k = UnicodeFastRun(L, buf + i, count - i, chunk + have, kRoom - have, &made);
        if (k != 0) {
            have += made;
            i += k;
            continue;
        }
        int m = FeedByte(L, buf[i++], chunk + have);
        if (m < 0) {
            drain(have);
            return 0;
        }
        have += static_cast<size_t>(m);
    }
    if (!drain(have)) return 0;
    *outCount = count;
    return 1;
}

namespace {

// Converts the stream's next input into mid (empty before): a run at a time, byte by
// byte where the run stops. Gives false on a strict failure or a failure below; mid
// stays empty only at the end of the input (a cut sequence there waits in the decoder
// for the byte path).
bool FillMid(FileObject *fo, UnicodeLayer *L, bool least) {
    StreamBuffer *s = fo->stream;
    L->midHead = 0;
    size_t have = 0;
    uint8_t out[12];
    // least: byte by byte, only as much as the byte path would have taken by now, so that
    // the counts and a strict failure come where the byte path has them (and the direct
    // run goes on after it).
    while (have + 16 <= sizeof L->mid && !(least && have != 0)) {
        if (s->count == 0) {
            if (have != 0) break;
            int16_t v = StreamFill(s);
            if (v == ByteFailed) return false;
            if (v == EndOfFile) break;
            int m = FeedByte(L, static_cast<uint8_t>(v), out);
            if (m < 0) return false;
            std::memcpy(L->mid + have, out, static_cast<size_t>(m));
            have += static_cast<size_t>(m);
            continue;
        }
        size_t made = 0;
        size_t taken =
            least ? 0
                  : UnicodeFastRun(L, s->ptr, s->count, L->mid + have, sizeof L->mid - have, &made);
        if (taken == 0) {
            int m = FeedByte(L, *s->ptr, out);
            taken = 1;
            if (m < 0) {
                ++s->ptr;
                --s->count;
                return false;
            }
            std::memcpy(L->mid + have, out, static_cast<size_t>(m));
            made = static_cast<size_t>(m);
        }
        s->ptr += taken;
        s->count = static_cast<uint16_t>(s->count - taken);
        have += made;
    }
    L->midCount = static_cast<uint16_t>(have);
    return true;
}

}  // namespace

namespace {

// PlainHostStep where the reader's byte path would also count nothing: a byte of 80h or
// above given as it is, and a pair that does not come back from its host form, are a
// loss to its strict check, and take the byte path.
int HostStep(const XlatState *st, const uint8_t *p, size_t avail, uint8_t *out, size_t room) {
    if (p[0] >= 0x80) {
        if (avail < 2 || !SjisLead(p[0])) return 0;
        const auto code = static_cast<uint16_t>(p[0] << 8 | p[1]);
        uint16_t r = code;
        if (!MicroToHostDbcs(code, &r, st->target) || !RunPairComesBack(code, r, st->target))
            return 0;
    }
    return PlainHostStep(st, p, avail, out, room);
}

}  // namespace

bool UnicodeHostBlockApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kRead = XF_MICRO_TO_HOST | XF_ACTIVE;
    // Strict offsets and the count of the host code's substitutes come from the byte path.
    return UnicodeConverts(st) && st->unicode->role == UnicodeRole::BeforeHost &&
           !(st->unicode->options & (TXFILE_XLAT_STRICT | TXFILE_XLAT_COUNT)) && fo->stream &&
           !(fo->flags & FO_TEXT) && !st->memCursor && (st->flags & kRead) == kRead &&
           st->source == kCharSetShiftJis && !st->kanaToFull;
}

int16_t UnicodeHostReadBlock(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                             uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    StreamBuffer *s = fo->stream;
    uint16_t n = 0;
    while (n < count) {
        if (L->pendCount == 0 && L->midCount == 0 && UnicodeHostRunApplies(st)) {
            // Whole characters straight from the stream into the host code, while the
            // reader would give them as they are.
            if (s->count == 0 && StreamCanRefill(s)) {
                int16_t v = StreamFill(s);
                if (v == ByteFailed) return 0;
                if (v != EndOfFile) {
                    --s->ptr;  // the first byte stays in the buffer
                    ++s->count;
                }
            }
            size_t made = 0;
            const size_t taken = UnicodeHostFastRun(L, s->ptr, s->count, buf + n,
                                                    static_cast<size_t>(count - n), &made);
            if (taken != 0) {
                s->ptr += taken;
                s->count = static_cast<uint16_t>(s->count - taken);
                n = static_cast<uint16_t>(n + made);
                continue;
            }
        }
        const bool clear = L->pendCount == 0 && st->outQueue.empty() && st->inQueue.empty();
        // Ahead by a stretch only where nothing depends on where the input stands.
        const bool least = L->run.hostOf || (L->options & TXFILE_XLAT_STRICT);
        if (clear && L->midCount == 0 && !FillMid(fo, L, least)) return 0;
        if (clear && L->midCount != 0) {
            if (int k = HostStep(st, L->mid + L->midHead, L->midCount, buf + n, count - n)) {
                n = static_cast<uint16_t>(n + k);
                L->midHead = static_cast<uint16_t>(L->midHead + k);
                L->midCount = static_cast<uint16_t>(L->midCount - k);
                continue;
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

int UnicodeFeedByte(UnicodeLayer *L, uint8_t b, uint8_t out[12]) { return FeedByte(L, b, out); }

bool UnicodeConvertAll(UnicodeLayer *L, const uint8_t *in, size_t len, uint8_t *buf, uint16_t count,
                       uint16_t *n) {
    return ConvertAll(L, in, len, buf, count, n);
}

size_t UnicodeMaxGrowth(const UnicodeLayer *L) { return MaxGrowth(L); }

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t txfile_set_xlat_options(uint16_t hFile, uint16_t options) {
    ExportLock lock;
    FileObject *fo = LookupFile(hFile);
    if (!fo) return ERR_INVALID_HANDLE;
    if (!(fo->flags & FO_XLAT) || !fo->xlat) {
        SetError(ERR_INVALID_HANDLE);
        return ERR_INVALID_HANDLE;
    }
    uint16_t error = SetUnicodeOptions(fo->xlat, options);
    if (error != ERR_NONE) SetError(error);
    return static_cast<int16_t>(error);
}

extern "C" TXFILE_API int16_t txfile_get_xlat_report(uint16_t hFile, txfile_xlat_report *report) {
    ExportLock lock;
    FileObject *fo = LookupFile(hFile);
    if (!fo || !report || !(fo->flags & FO_XLAT) || !fo->xlat) return 0;
    std::memset(report, 0, sizeof *report);
    const UnicodeLayer *L = fo->xlat->unicode;
    if (!L) return 1;
    report->fallbacks = L->fallbacks;
    report->malformed = L->malformed;
    report->taken = (fo->xlat->flags & XF_HOST_TO_MICRO) ? L->hostTaken : L->taken;
    report->failed = L->failed;
    report->offset = L->failOffset;
    report->character = L->failChar;
    std::memcpy(report->bytes, L->failBytes, sizeof report->bytes);
    report->byteCount = L->failLen;
    if (L->role != UnicodeRole::CheckTable && !UniDecoderIdle(&L->dec)) {
        report->holding = static_cast<uint16_t>(L->dec.held + (L->dec.highSurrogate ? 2 : 0));
        report->holdOffset = L->seqStart;
    }
    WriterHolding(fo->xlat, &report->holding, &report->holdOffset);
    return 1;
}

extern "C" TXFILE_API int16_t txfile_unicode_of_bytes(uint16_t id, uint32_t out[256]) {
    ExportLock lock;
    UniDecoder d;
    if (!out || IsUnicodeEncoding(id) || !InitUniDecoder(&d, id)) return 0;
    for (int b = 0; b < 256; ++b) {
        d.atStart = false;
        uint32_t r[2];
        int n = UniDecodeByte(&d, static_cast<uint8_t>(b), r);
        UniDecodeEnd(&d);  // a lead byte alone has no character
        out[b] = n == 1 && r[0] != kUniMalformed && r[0] != kUniUnmapped ? r[0] : kUniReplacement;
    }
    FreeUniDecoder(&d);
    return 1;
}
