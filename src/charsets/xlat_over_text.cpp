// Translation stacked over text mode, in blocks: the Unicode layer both ways, and the host
// double-byte decoder on writing. The byte chain converts each value on the file's side
// and hands it to the text layer (writing), or takes the text layer's values and converts
// them (reading). The same passes a piece at a time,
// through a bounded local buffer and the text layer's block reader and writer, give the
// same file and the same state where a call stops.
#include "charsets/xlat_over_text.h"

#include <vector>

#include "charsets/unicode_layer.h"
#include "frame/errors.h"
#include "streams/layer_hooks.h"
#include "streams/streams.h"
#include "streams/text_mode.h"
#include "txfile_ext.h"

namespace txf {

namespace {

// The conversion of the whole pair on an active layer, with nothing queued above it, over
// the stream's own text mode.
bool WholeOverText(const FileObject *fo, const XlatState *st) {
    return UnicodeConverts(st) && st->unicode->role == UnicodeRole::Whole && fo->stream &&
           fo->text && (fo->flags & FO_TEXT) && !st->memCursor && (st->flags & XF_ACTIVE) &&
           st->inQueue.empty() && st->outQueue.empty();
}

}  // namespace

bool UnicodeWriteOverTextApplies(const FileObject *fo, const XlatState *st) {
    return WholeOverText(fo, st);
}

int16_t UnicodeWriteOverText(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                             uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    uint8_t piece[8 * StreamBufferSize + 32];
    uint16_t have = 0;
    auto drain = [&]() {
        uint16_t put = 0;
        const bool ok = have == 0 || TextWriteBlock(fo, piece, have, &put) == 1;
        have = 0;
        return ok;
    };
    for (uint16_t i = 0; i < count;) {
        if (have + size_t{16} > sizeof piece && !drain()) return 0;
        size_t made = 0;
        if (const size_t k =
                UnicodeFastRun(L, buf + i, count - i, piece + have, sizeof piece - have, &made)) {
            have = static_cast<uint16_t>(have + made);
            i = static_cast<uint16_t>(i + k);
            continue;
        }
        const int m = UnicodeFeedByte(L, buf[i++], piece + have);
        if (m < 0) {
            // A strict failure: what came before it goes out, as the chain puts it.
            drain();
            return 0;
        }
        have = static_cast<uint16_t>(have + m);
    }
    if (!drain()) return 0;
    *outCount = count;
    return 1;
}

bool UnicodeReadOverTextApplies(const FileObject *fo, const XlatState *st) {
    // A line end the text reader makes (EndOfRecord) ends a cut sequence in the chain, but
    // comes out of the block reader as FFh; and a strict failure must leave the text
    // reader at the byte that failed, not at the end of a piece.
    if (!WholeOverText(fo, st) || (st->unicode->options & TXFILE_XLAT_STRICT)) return false;
    return !(fo->text->flags & (TM_CR_ENDS_LINE | TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE)) &&
           !fo->text->endMark;
}

int16_t UnicodeReadOverText(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                            uint16_t *outCount) {
    *outCount = 0;
    UnicodeLayer *L = st->unicode;
    const size_t growth = UnicodeMaxGrowth(L);
    uint8_t stage[8 * StreamBufferSize];
    bool ended = false;
    uint16_t n = 0;
    while (n < count) {
        const size_t room = count - n;
        if (!ended && L->pendCount == 0 && room > 64) {
            // A piece of the text reader small enough that all it converts to fits the
            // room with some to spare: the chain would take every byte of it too.
            size_t want = (room - 32) / growth;
            if (want > sizeof stage) want = sizeof stage;
            uint16_t got = 0;
            if (!TextReadBlock(fo, stage, static_cast<uint16_t>(want), &got)) return 0;
            ended = got < want;
            if (!UnicodeConvertAll(L, stage, got, buf, count, &n)) return 0;
            continue;
        }
        // What is queued, the end of the input (a cut sequence there), and the last few
        // bytes of the call go by the chain.
        const int16_t v = XlatGetByte(fo);
        if (v == EndOfFile) break;
        if (v < 0) return 0;
        buf[n++] = static_cast<uint8_t>(v & 0xFF);
    }
    *outCount = n;
    return 1;
}

bool DbcsWriteOverTextApplies(const FileObject *fo, const XlatState *st) {
    return !st->unicode && fo->text && (fo->flags & FO_TEXT) && DbcsWriteFastApplies(fo, st);
}

namespace {

uint64_t OutputPosition(const StreamBuffer *s) {
    return s->writeTotal + static_cast<uint64_t>(s->ptr - s->buffer);
}

// The text layer refused a piece part way (a full drive): the stream took, or holds, the
// first `taken` bytes of the piece's output. The chain runs again over the piece from the
// decoder's and the text layer's states before it, into a stand-in stream that takes those
// `taken` bytes and refuses the rest, as the full drive does: the decoder stops at the
// host byte whose output failed, and both layers are left as the chain leaves them (the
// chain also hands on, unseen, the bytes a released sequence holds after a failed one).
// Gives the chain's result for the piece: the host bytes it took, and the last result of
// XlatPutByte (negative where it stopped).
int16_t GoAsTheChain(FileObject *fo, XlatState *st, const XlatState &before,
                     const TextFields &textBefore, const uint8_t *piece, uint16_t k, uint64_t taken,
                     uint16_t *took) {
    const uint16_t error = GetError();
    static_cast<TextFields &>(*fo->text) = textBefore;
    *st = before;
    std::vector<uint8_t> sink(taken < UINT16_MAX ? taken : UINT16_MAX);
    StreamBuffer stand{};
    stand.mode = 0;  // neither direction: its flush fails and writes nothing
    stand.dosHandle = 0xFFFF;
    FileObject alt = *fo;
    alt.stream = &stand;
    uint64_t left = taken;
    int16_t r = 0;
    uint16_t j = 0;
    for (; j < k; ++j) {
        // Room for what is left of `taken`, given again before each host byte.
        stand.ptr = sink.data();
        stand.count = static_cast<uint16_t>(left < sink.size() ? left : sink.size());
        const uint16_t room = stand.count;
        r = XlatPutByte(&alt, piece[j]);
        left -= room - stand.count;
        if (r < 0) break;
    }
    SetError(error);
    *took = j;
    return r;
}

}  // namespace

int16_t DbcsWriteOverText(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                          uint16_t *outCount) {
    *outCount = 0;
    // The decoder's block path writes into a buffer of its own, as into a plain stream
    // that never flushes: a piece of half a block decodes to at most that and the few
    // bytes the decoder held, so the buffer never fills.
    FilelessStream fileless(SB_WRITE, st);
    StreamBuffer &below = fileless.stream;
    FileObject &plain = fileless.file;
    constexpr uint16_t kPiece = StreamBufferSize / 2;
    for (uint16_t n = 0; n < count;) {
        const uint16_t k = count - n < kPiece ? static_cast<uint16_t>(count - n) : kPiece;
        below.ptr = below.buffer;
        below.count = StreamBufferSize;
        const XlatState before = *st;
        const TextFields textBefore = *fo->text;
        const uint64_t position = OutputPosition(fo->stream);
        uint16_t done = 0, put = 0;
        const int16_t rc = DbcsWriteBlock(&plain, st, buf + n, k, &done);
        // What was decoded before a failure goes on, as the chain gives it.
        const auto have = static_cast<uint16_t>(StreamBufferSize - below.count);
        if (have != 0 && TextWriteBlock(fo, below.buffer, have, &put) != 1) {
            const uint64_t now = OutputPosition(fo->stream);
            uint16_t took = 0;
            const int16_t r = GoAsTheChain(fo, st, before, textBefore, buf + n, k,
                                           now > position ? now - position : 0, &took);
            // As XlatWriteBytes: a refusal of caller memory ends the call early, any other
            // failure fails it, and a byte whose failed output went unseen counts as taken.
            if (r == EndOfFile) {
                *outCount = static_cast<uint16_t>(n + took);
                return 1;
            }
            if (r < 0) return 0;
        } else if (rc != 1) {
            return 0;
        }
        n = static_cast<uint16_t>(n + k);
    }
    *outCount = count;
    return 1;
}

}  // namespace txf
