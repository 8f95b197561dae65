// Record framing of a file's reads and writes.
//
// Reading hands out each record of the reader chain behind its length word. A record
// that is still open when the buffer fills is held back and moved to the start of the
// next read's buffer; one that does not fit even there is read on to its end to learn
// its length and then read again from a mark, so its bytes follow in later reads.
#include "compression/record_framing.h"

#include <cstring>

#include "charsets/xlat_state.h"
#include "streams/streams.h"
#include "streams/text_mode.h"

namespace txf {

namespace {

void PutWord(uint8_t *p, int16_t value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int16_t Fail(uint16_t code) {
    SetError(code);
    return 0;
}

// Marks the reader chain's position for a second reading of a record, and returns to it:
// the stream, the text-mode reader (in its save area) and the translating reader (in
// `xlat`, as its queues and shift state run ahead too). False after recording the error.
bool MarkChain(FileObject *fo, XlatState *xlat) {
    StreamBuffer *s = fo->stream;
    if (s->readTotal == 0 && s->count == 0) {
        // A mark must find the block of a refill in the buffer. Before the first refill,
        // bring the first block in and leave its first byte unread.
        int16_t first = StreamFill(s);
        if (first == ByteFailed) return false;
        if (first >= 0) {
            --s->ptr;
            ++s->count;
        }
    }
    if (uint16_t rc = StreamMark(s)) {
        SetError(rc);
        return false;
    }
    if (fo->flags & FO_TEXT) SaveTextState(fo->text);
    if ((fo->flags & FO_XLAT) && fo->xlat) *xlat = *fo->xlat;
    return true;
}

bool ReturnChainToMark(FileObject *fo, const XlatState *xlat) {
    if (uint16_t rc = StreamReturnToMark(fo->stream)) {
        SetError(rc);
        return false;
    }
    if (fo->flags & FO_TEXT) RestoreTextState(fo->text);
    if ((fo->flags & FO_XLAT) && fo->xlat) *fo->xlat = *xlat;
    return true;
}

// A read that fails inside a record whose length it has not delivered leaves no bytes
// of that record where a later read would carry them from; forget the place so that a
// later read refuses the record instead of copying from a stale buffer.
int16_t FailInsideRecord(FileObject *fo) {
    if (fo->recordLength > 0 && fo->recordFlag == 0) fo->carryData = nullptr;
    return 0;
}

}  // namespace

int16_t RecordRead(FileObject *fo, uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    int32_t room = count & ~1;
    // Nothing is asked for: nothing is consumed, and a held-back record stays where it is.
    if (room == 0) return 1;
    uint8_t *p = buf;  // output position
    uint8_t *l = buf;  // place of the current length word
    bool rescan = false;
    XlatState xlatAtMark;  // a rescan begins and ends within this call

    if (fo->recordLength >= 0 && fo->recordFlag == 0) {
        // The record held back by the previous read must fit with its length word; a
        // smaller buffer is refused, leaving the record held so a larger one can take it.
        if (fo->recordLength + 2 > room) return Fail(ERR_MISC);
        // After a failed read the record's bytes are nowhere: it cannot be finished.
        if (fo->recordLength > 0 && !fo->carryData) return Fail(ERR_MISC);
        if (fo->recordLength > 0)
            std::memmove(buf + 2, fo->carryData, static_cast<size_t>(fo->recordLength));
        p = buf + 2 + fo->recordLength;
        room -= fo->recordLength + 2;
    }

    for (;;) {
        bool ended = false;
        while (!ended && (room > 0 || rescan)) {
            if (fo->recordLength < 0) {
                l = p;
                p += 2;
                room -= 2;
                fo->recordLength = 0;
                fo->recordFlag = 0;
                // Only the length word fits: the record's bytes belong to the next read.
                if (room == 0) break;
            }
            int16_t v = ByteSourceGet(fo);
            if (v == ByteFailed) return FailInsideRecord(fo);
            if (v == EndOfFile || v == EndOfRecord) {
                if (rescan) {
                    if (!ReturnChainToMark(fo, &xlatAtMark)) return FailInsideRecord(fo);
                    rescan = false;
                    if (v == EndOfFile && fo->recordLength == 0) {
                        // An empty record at the very end of the file is not delivered.
                        p = l;
                        fo->recordLength = -1;
                    } else {
                        PutWord(l, fo->recordLength);
                        fo->recordFlag = 1;
                    }
                    ended = true;
                    continue;
                }
                if (fo->recordFlag == 0) PutWord(l, fo->recordLength);
                if (fo->recordLength & 1) {
                    *p++ = 0x00;
                    --room;
                }
                if (v == EndOfFile) {
                    if (fo->recordLength == 0 && fo->recordFlag == 0) p -= 2;
                    fo->recordLength = -1;
                    ended = true;
                    continue;
                }
                fo->recordLength = -1;
                continue;
            }
            if (fo->recordFlag == 0) {
                if (fo->recordLength == RecordLengthMax) {
                    SetError(ERR_RECORD_TOO_LONG);
                    return FailInsideRecord(fo);
                }
                ++fo->recordLength;
            }
            if (!rescan) {
                *p++ = static_cast<uint8_t>(v);
                --room;
            }
        }
        if (ended || fo->recordLength < 0 || fo->recordFlag != 0) break;
        // The buffer is full inside a record whose length is not yet known.
        if (l != buf) {
            fo->carryData = l + 2;
            p = l;
            break;
        }
        // The record does not fit even at the start of a buffer: count it to its end, then
        // read it again from here.
        if (!MarkChain(fo, &xlatAtMark)) return FailInsideRecord(fo);
        rescan = true;
    }
    *outCount = static_cast<uint16_t>(p - buf);
    return 1;
}

int16_t RecordWrite(FileObject *fo, const uint8_t *buf, uint16_t count, uint16_t *outCount) {
    *outCount = 0;
    if (fo->recordsEnded) return 1;
    uint16_t taken = 0;
    uint16_t i = 0;
    while (i < count) {
        if (fo->recordLength < 0) {
            if (fo->recordFlag) {
                // The pad byte of the previous record, left over by the previous write.
                fo->recordFlag = 0;
                ++i;
                continue;
            }
            // A write must not end inside a length word; no code is recorded for it.
            if (count - i == 1) return 0;
            uint16_t word = static_cast<uint16_t>(buf[i] | (buf[i + 1] << 8));
            i = static_cast<uint16_t>(i + 2);
            if (word == RecordStreamEnd) {
                fo->recordsEnded = 1;
                break;
            }
            if (word & 0x8000) return Fail(ERR_RECORD_TOO_LONG);
            fo->recordLength = static_cast<int16_t>(word);
            fo->recordFlag = word & 1;
        }
        while (fo->recordLength > 0 && i < count) {
            if (ByteSinkPut(fo, buf[i]) < 0) return 0;
            ++i;
            ++taken;
            --fo->recordLength;
        }
        if (fo->recordLength == 0) {
            if (ByteSinkPut(fo, EndOfRecord) < 0) return 0;
            fo->recordLength = -1;
            ++taken;
            if (fo->recordFlag && i < count) {
                fo->recordFlag = 0;
                ++i;
            }
        }
    }
    *outCount = taken;
    return 1;
}

}  // namespace txf
