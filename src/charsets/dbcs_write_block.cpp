// The writer's block path over a host double-byte stream decoded into Shift-JIS: a byte
// that stands for itself and a whole pair in the current kanji set go straight to the
// layer below, a whole designation (ESC $ B, ESC ( J, ...) changes the set at once;
// other shift sequences, a pair or sequence cut by the block's end and every other case
// take the byte path (XlatPutByte). The bytes written are those of the byte path.
#include <cstring>

#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
#include "streams/layer_hooks.h"
#include "streams/text_mode.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint16_t kShiftJis = 51;
constexpr uint16_t kEuc = 57;

// The host codes whose lead bytes are A1h..FEh (seven-bit forms with the high bit added)
// and whose other bytes decode to a space.
bool JisFamily(uint16_t code) {
    switch (code) {
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
        case 57:
        case 60:
        case 61:
        case 62:
        case 69:
        case 73:
            return true;
        default:
            return false;
    }
}

// The conversions of one block's pairs, remembered by pair for the code they were made
// for: text repeats its characters, and HostToMicroDbcs gives the same for the same pair.
class PairMemo {
  public:
    int16_t Convert(uint16_t pair, uint16_t code, uint16_t *result) {
        if (code != code_) {
            std::memset(entry_, 0, sizeof entry_);  // no pair is 0: a lead byte is never 0
            code_ = code;
        }
        const unsigned i = ((pair >> 8) & 0x3Fu) << 7 | (pair & 0x7Fu);
        if ((entry_[i] >> 16) == pair) {
            *result = static_cast<uint16_t>(entry_[i]);
            return ok_[i];
        }
        uint16_t r = pair;
        int16_t ok = HostToMicroDbcs(r, &r, code);
        entry_[i] = static_cast<uint32_t>(pair) << 16 | r;
        ok_[i] = static_cast<uint8_t>(ok);
        *result = r;
        return ok;
    }

  private:
    static constexpr unsigned kSlots = 1u << 13;
    uint32_t code_ = 0x10000;  // no code yet
    uint32_t entry_[kSlots];   // the pair in the high half, its result in the low half
    uint8_t ok_[kSlots];
};

int16_t Put(FileObject *fo, int16_t b) {
    return (fo->flags & FO_TEXT) ? TextPutByte(fo, b) : StreamPutByte(fo->stream, b);
}

}  // namespace

bool DbcsWriteFastApplies(const FileObject *fo, const XlatState *st) {
    constexpr uint16_t kDoubleByteWrite = XF_HOST_TO_MICRO | XF_ACTIVE;
    return fo->stream && !st->memCursor && (st->flags & kDoubleByteWrite) == kDoubleByteWrite &&
           st->target == kShiftJis && !st->kanaToHalf;
}

int16_t DbcsWriteBlock(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                       uint16_t *outCount) {
    *outCount = 0;
    const bool euc = st->source == kEuc;
    PairMemo memo;
    uint16_t n = 0;
    while (n < count) {
        const uint8_t b = buf[n];
        if (b == ESC && !euc && st->shiftState == SHIFT_NONE && st->outQueue.empty() &&
            n + 2 < count) {
            // A whole designation: the byte path holds its bytes, then drops them and
            // changes the code for the bytes without the high bit.
            const uint8_t i = buf[n + 1], f = buf[n + 2];
            int code = -1;
            if (i == '$' && (f == 'B' || f == '@' || f == 'D'))
                code = f == 'D' ? 69 : f == '@' ? 54 : 52;
            else if (i == '(' && (f == 'B' || f == 'J' || f == 'I'))
                code = f == 'I' ? 58 : 0;
            if (code >= 0) {
                st->hostLowCode = static_cast<uint16_t>(code);
                n = static_cast<uint16_t>(n + 3);
                continue;
            }
        }
        if (st->shiftState == SHIFT_NONE && st->outQueue.empty() && !(b == ESC && !euc) &&
            !(euc && (b == 0x8E || b == 0x8F))) {
            const uint16_t code = (b & 0x80) ? st->hostHighCode : st->hostLowCode;
            if (code == 0) {
                if (Put(fo, b) < 0) return 0;
                ++n;
                continue;
            }
            if (JisFamily(code)) {
                const uint8_t test = static_cast<uint8_t>(b | 0x80);
                if (test < 0xA1 || test > 0xFE) {
                    if (Put(fo, 0x20) < 0) return 0;
                    ++n;
                    continue;
                }
                if (n + 1 < count) {
                    // The pair as the byte path converts it when its second byte comes.
                    uint16_t r = 0;
                    if (!memo.Convert(static_cast<uint16_t>(b << 8 | buf[n + 1]), code, &r)) {
                        if (Put(fo, static_cast<uint8_t>(r >> 8)) < 0) return 0;  // one byte
                    } else {
                        Put(fo, static_cast<uint8_t>(r >> 8));  // its result goes unseen
                        if (Put(fo, static_cast<uint8_t>(r)) < 0) return 0;
                    }
                    n = static_cast<uint16_t>(n + 2);
                    continue;
                }
            }
        }
        if (XlatPutByte(fo, b) < 0) return 0;
        ++n;
    }
    *outCount = n;
    return 1;
}

}  // namespace txf
