// The double-byte codes in the translating stream: the shift sequences of each host
// code, the reader that turns Shift-JIS (or another PC code) into host text, and the
// writer's decoder that turns host text back into the PC code.
#include "charsets/dbcs_stream.h"

#include <cstring>
#include <initializer_list>

#include "charsets/unicode_layer.h"
#include "charsets/xlat_strict.h"
#include "doublebyte/dbcs.h"
#include "streams/text_mode.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr uint8_t ESC = 0x1B;

constexpr bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }
constexpr bool SjisLead(unsigned b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC); }
constexpr bool IsPcChineseKorean(uint16_t set) { return set == 59 || set == 61 || set == 62; }
constexpr uint16_t Pair(unsigned hi, unsigned lo) {
    return static_cast<uint16_t>(((hi & 0xFF) << 8) | (lo & 0xFF));
}

template <size_t N>
void SetSequence(char (&field)[N], const char *seq) {
    size_t n = std::strlen(seq);
    if (n > N - 1) n = N - 1;
    std::memcpy(field, seq, n);
    field[n] = '\0';
}

// The sequences the reader sends for host code `code` (and the 1978 host code of 54).
void FillSequences(XlatState *st, uint16_t code) {
    switch (code) {
        case 52:
        case 53:
            SetSequence(st->kanjiIn, code == 52 ? "\x1b&@\x1b$B" : "\x1b$B");
            SetSequence(st->extKanjiIn, "\x1b$(D");
            SetSequence(st->kanaIn, "\x1b(I");
            SetSequence(st->kanjiOut, "\x1b(J");
            break;
        case 54:
            SetSequence(st->kanjiIn, "\x1b$@");
            SetSequence(st->kanaIn, "\x1b(I");
            SetSequence(st->kanjiOut, "\x1b(J");
            st->hostHighCode = 54;
            break;
        case 55:
        case 56:
            SetSequence(st->kanaIn, "\x1b}");
            SetSequence(st->kanjiOut, "\x1b|");
            break;
        case 57:
            SetSequence(st->kanaIn, "\x8e");
            SetSequence(st->extKanjiIn, "\x8f");
            break;
        case 73:
            SetSequence(st->kanjiIn, "\x1bK");
            SetSequence(st->kanjiOut, "\x1bH");
            break;
        default:
            break;
    }
}

// Gives the first byte of `seq` now and queues the rest, then the values that follow.
int16_t Emit(XlatState *st, const char *seq, std::initializer_list<int16_t> then) {
    for (const char *p = seq + 1; *p; ++p) st->outQueue.push(static_cast<uint8_t>(*p));
    for (int16_t v : then) st->outQueue.push(v);
    return static_cast<uint8_t>(seq[0]);
}

// Gives h now and queues l.
int16_t Give(XlatState *st, uint8_t h, uint8_t l) {
    st->outQueue.push(l);
    return h;
}

// A single-byte value: back to single-byte characters first when shifted out.
int16_t SingleByte(XlatState *st, int16_t c) {
    if (st->shiftState != SHIFT_NONE && st->kanjiOut[0] != '\0') {
        st->shiftState = SHIFT_NONE;
        return Emit(st, st->kanjiOut, {c});
    }
    return c;
}

// A double-byte host character (h, l) that needs no supplementary shift.
int16_t Kanji(XlatState *st, uint8_t h, uint8_t l) {
    if (st->shiftState != SHIFT_KANJI && st->kanjiIn[0] != '\0') {
        st->shiftState = SHIFT_KANJI;
        return Emit(st, st->kanjiIn, {h, l});
    }
    if (st->shiftState == SHIFT_KANA && st->kanjiOut[0] != '\0') {
        st->shiftState = SHIFT_NONE;
        return Emit(st, st->kanjiOut, {h, l});
    }
    return Give(st, h, l);
}

bool IsLeadFor(uint16_t source, unsigned c) {
    switch (source) {
        case 51:
            return SjisLead(c);
        case 59:
        case 61:
            return In(c, 0x81, 0xFE);
        case 62:
            return In(c, 0xA1, 0xFE);
        default:
            return false;
    }
}

// The second byte of a PC character: from caller memory, else straight from the file's
// buffer (FFh past its end). -1 when caller memory has run out.
int16_t TrailByte(FileObject *fo, XlatState *st) {
    if (UnicodeConverts(st)) {
        // The PC code comes out of the Unicode layer, pairs whole.
        int16_t t = UnicodeTake(fo, st);
        return t == ByteFailed ? t : t < 0 ? 0xFF : t;
    }
    if (st->memCursor) {
        if (st->memCursor >= st->memEnd) return EndOfFile;
        return *st->memCursor++;
    }
    if (!fo->stream) return 0xFF;
    int16_t t = StreamGetByte(fo->stream);
    if (t == ByteFailed) return ByteFailed;
    if (t < 0) return 0xFF;
    if (t == 0x1A && (fo->flags & FO_TEXT) && fo->text && (fo->text->flags & TM_CTRLZ_ENDS_FILE)) {
        // The text reader's end mark ends the file here too: the lead byte is cut, as at
        // the end of the file, and the reader stays at the end.
        fo->text->state = TS_AT_END;
        return 0xFF;
    }
    DbcsRawTaken(st);
    return t;
}

// ---- The writer's decoder ----------------------------------------------------------------

int16_t Hold(XlatState *st, uint8_t c) {
    st->outQueue.push(c);
    return 0;
}

int16_t Drop(XlatState *st) {
    st->outQueue.clear();
    st->shiftState = SHIFT_NONE;
    return 0;
}

int16_t Release(XlatState *st) {
    st->shiftState = SHIFT_NONE;
    return 1;
}

// Converts the host pair (f, t) with code x and leaves the PC bytes to write.
int16_t ConvertPair(XlatState *st, uint8_t f, uint8_t t, uint16_t x, uint8_t *byte) {
    st->shiftState = SHIFT_NONE;
    st->outQueue.clear();
    uint16_t result = Pair(f, t);
    const bool converted = HostToMicroDbcs(result, &result, x);
    if (!DbcsWritePair(st, Pair(f, t), x, converted, result)) return ByteFailed;
    if (!converted) {
        *byte = static_cast<uint8_t>(result >> 8);  // one byte in place of the pair
        return 1;
    }
    uint8_t half = 0, mark = 0;
    if (st->kanaToHalf && st->target == 51 && HalfWidthKana(result, &half, &mark)) {
        if (mark == 0) {
            *byte = half;
        } else {
            st->outQueue.push(half);
            *byte = mark;
        }
        return 1;
    }
    st->outQueue.push(static_cast<uint8_t>(result >> 8));
    *byte = static_cast<uint8_t>(result);
    return 1;
}

// A byte in single-byte or double-byte text: starts a character, or is written.
int16_t PlainByte(XlatState *st, uint8_t *byte) {
    uint8_t c = *byte;
    bool high = c & 0x80;
    uint16_t code = high ? st->hostHighCode : st->hostLowCode;
    uint8_t test = static_cast<uint8_t>(c | 0x80);
    bool starts = false;
    if (JisFamily(code)) {
        starts = In(test, 0xA1, 0xFE);
        if (!starts) {
            if (c != 0x20 && !DbcsWriteMalformed(st)) return ByteFailed;
            *byte = 0x20;
        }
    } else {
        switch (code) {
            case 51:
                starts = SjisLead(test);
                break;
            case 58:
                // Half-width katakana: what is none in Shift-JIS is lost.
                if (!In(test, 0xA1, 0xDF) && !DbcsWriteMalformed(st)) return ByteFailed;
                *byte = test;
                break;
            case 59:
            case 77:
                starts = In(test, 0x81, 0xFE);
                if (!starts) {
                    if (c != 0x20 && !DbcsWriteMalformed(st)) return ByteFailed;
                    *byte = 0x20;
                }
                break;
            default:
                break;
        }
    }
    if (!starts) return 1;
    st->shiftState = SHIFT_LEAD;
    return Hold(st, c);
}

}  // namespace

void SetupShiftSequences(XlatState *st) {
    // Set up afresh for the pair: after detection the source has changed.
    st->flags &= ~(XF_MICRO_TO_HOST | XF_HOST_TO_MICRO);
    st->kanaIn[0] = st->kanjiIn[0] = st->extKanjiIn[0] = st->kanjiOut[0] = '\0';
    st->hostHighCode = st->hostLowCode = 0;
    const uint16_t s = st->source, t = st->target;
    if (s == 51) {
        st->flags |= XF_MICRO_TO_HOST;
        FillSequences(st, t);
    } else if (IsPcChineseKorean(s)) {
        st->flags |= XF_MICRO_TO_HOST;
    } else if (t == 51) {
        st->hostHighCode = s;
        st->flags |= XF_HOST_TO_MICRO;
        FillSequences(st, s);
        if (s == 52 || s == 53 || s == 54 || s == 73) st->hostHighCode = 0;
    } else if (IsPcChineseKorean(t)) {
        st->hostHighCode = s;
        st->flags |= XF_HOST_TO_MICRO;
    }
}

int16_t XlatReadDoubleByte(FileObject *fo, XlatState *st, int16_t c) {
    if (c == EndOfRecord) return SingleByte(st, c);
    const uint16_t target = st->target;
    if (st->source == 51 && In(c, 0xA1, 0xDF)) {
        // Half-width katakana.
        if (st->kanaToFull) {
            uint8_t first = static_cast<uint8_t>(c), second = 0;
            KanaToFullWidth(fo, st, &first, &second);
            uint16_t r = Pair(first, second);
            if (!MicroToHostDbcs(r, &r, target))
                return DbcsReadByte(st, static_cast<uint8_t>(c), true) ? first : ByteFailed;
            return Kanji(st, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r));
        }
        if (target == 52 || target == 53 || target == 54)
            c &= 0x7F;
        else if (target == 73 && !DbcsReadByte(st, static_cast<uint8_t>(c), true))
            return ByteFailed;
        if (target == 73) c = 0x20;
        if (st->shiftState == SHIFT_KANA || st->kanaIn[0] == '\0') return c;
        if (target != 57) st->shiftState = SHIFT_KANA;
        return Emit(st, st->kanaIn, {c});
    }
    if (!IsLeadFor(st->source, static_cast<unsigned>(c))) {
        if (!DbcsReadByte(st, static_cast<uint8_t>(c), false)) return ByteFailed;
        return SingleByte(st, c);
    }

    int16_t t = TrailByte(fo, st);
    if (t == EndOfFile) return 0x20;  // a lead byte at the end of caller memory
    if (t < 0) return t;
    uint16_t r = Pair(c, t);
    const bool converted = MicroToHostDbcs(r, &r, target);
    if (!DbcsReadPair(st, static_cast<uint8_t>(c), static_cast<uint8_t>(t), converted, r))
        return ByteFailed;
    if (!converted) return SingleByte(st, c);
    uint8_t h = static_cast<uint8_t>(r >> 8), l = static_cast<uint8_t>(r);
    if ((target == 52 || target == 53) && (h & 0x80)) {
        h &= 0x7F;
        l &= 0x7F;
        if (st->shiftState != SHIFT_EXT_KANJI) {
            st->shiftState = SHIFT_EXT_KANJI;
            return Emit(st, st->extKanjiIn, {h, l});
        }
        return Give(st, h, l);
    }
    if (target == 57 && !(l & 0x80)) {
        st->outQueue.push(static_cast<uint8_t>(h | 0x80));
        st->outQueue.push(static_cast<uint8_t>(l | 0x80));
        return static_cast<uint8_t>(st->extKanjiIn[0]);
    }
    return Kanji(st, h, l);
}

int16_t HostDecodeByte(XlatState *st, uint8_t *byte) {
    const uint8_t c = *byte;
    const uint16_t s = st->source;
    switch (st->shiftState) {
        case SHIFT_LEAD: {
            uint8_t f = static_cast<uint8_t>(st->outQueue.empty() ? 0 : st->outQueue.values[0]);
            return ConvertPair(st, f, c, (f & 0x80) ? st->hostHighCode : st->hostLowCode, byte);
        }
        case SHIFT_ESC:
            if (c == '$') {
                st->shiftState = SHIFT_ESC_DOLLAR;
                return Hold(st, c);
            }
            if (c == '(') {
                st->shiftState = SHIFT_ESC_PAREN;
                return Hold(st, c);
            }
            if (s == 73 && (c == 'H' || c == 'K')) {
                st->hostLowCode = c == 'K' ? 73 : 0;
                return Drop(st);
            }
            if ((s == 55 || s == 56) && (c == 0x7C || c == '}')) {
                st->hostHighCode = c == 0x7C ? s : 58;
                return Drop(st);
            }
            return Release(st);
        case SHIFT_SS2:
            st->shiftState = SHIFT_NONE;
            if (!In(c, 0xA1, 0xDF) && !DbcsWriteMalformed(st)) return ByteFailed;
            return 1;
        case SHIFT_SS3: {
            uint8_t b = static_cast<uint8_t>(c & 0x7F);
            if (st->outQueue.empty()) return Hold(st, b);
            return ConvertPair(st, static_cast<uint8_t>(st->outQueue.values[0]), b, 69, byte);
        }
        case SHIFT_ESC_DOLLAR:
            if (c == 'D' || c == '@' || c == 'B') {
                st->hostLowCode = c == 'D' ? 69 : c == '@' ? 54 : 52;
                return Drop(st);
            }
            // ESC $ ( D ends with the D; a second "(" is no sequence and is released, so
            // that nothing held is ever lost.
            if (c == '(' && st->outQueue.count == 2) return Hold(st, c);
            return Release(st);
        case SHIFT_ESC_PAREN:
            // ESC ( B and ESC ( J both return to single-byte characters.
            if (c == 'I' || c == 'J' || c == 'B') {
                st->hostLowCode = c == 'I' ? 58 : 0;
                return Drop(st);
            }
            return Release(st);
        default:
            break;
    }
    if (st->target == 51) {
        if (s != 57 && c == ESC) {
            st->shiftState = SHIFT_ESC;
            return Hold(st, c);
        }
        if (s == 57 && (c == 0x8E || c == 0x8F)) {
            st->shiftState = c == 0x8E ? SHIFT_SS2 : SHIFT_SS3;
            return 0;
        }
    }
    return PlainByte(st, byte);
}

}  // namespace txf
