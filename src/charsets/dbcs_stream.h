// The double-byte stream's katakana width conversion (kana_width.cpp); the hooks that
// join the translating reader and writer are declared in xlat_state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"

namespace txf {

// The host codes whose lead bytes are A1h..FEh (seven-bit forms with the high bit added)
// and whose other bytes decode to a space. 73, the NEC kanji code designated by ESC K,
// decodes like the other JIS forms.
inline bool JisFamily(uint16_t code) {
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

// A Shift-JIS lead byte.
constexpr bool SjisLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The host pair (h, l) of a converted Shift-JIS character goes out as it is: the reader's
// double-byte path would give h and queue l, and no other of its cases applies.
inline bool PlainHostPair(const XlatState *st, uint8_t h, uint8_t l) {
    const uint16_t t = st->target;
    if ((t == 52 || t == 53) && (h & 0x80)) return false;  // the supplementary set
    if (t == 57 && !(l & 0x80)) return false;              // EUC's supplementary prefix
    if (st->shiftState != SHIFT_KANJI && st->kanjiIn[0] != '\0') return false;
    if (st->shiftState == SHIFT_KANA && st->kanjiOut[0] != '\0') return false;
    return true;
}

// One single byte or pair of Shift-JIS at p (avail > 0 bytes there) straight into the
// host code at out (room bytes), when the reader's byte path would give it as it is and
// start no sequence: the bytes taken (as many are given), or 0 for the byte path.
inline int PlainHostStep(const XlatState *st, const uint8_t *p, size_t avail, uint8_t *out,
                         size_t room) {
    const uint8_t c = p[0];
    if (c >= 0xA1 && c <= 0xDF) return 0;  // half-width katakana
    if (!SjisLead(c)) {
        if (st->shiftState != SHIFT_NONE && st->kanjiOut[0] != '\0') return 0;
        out[0] = c;
        return 1;
    }
    if (avail < 2 || room < 2) return 0;
    uint16_t r = static_cast<uint16_t>(c << 8 | p[1]);
    if (!MicroToHostDbcs(r, &r, st->target)) return 0;
    auto h = static_cast<uint8_t>(r >> 8), l = static_cast<uint8_t>(r);
    if (!PlainHostPair(st, h, l)) return 0;
    out[0] = h;
    out[1] = l;
    return 2;
}

// Shift-JIS pair of the full-width form of each half-width byte A1h..DFh (index b - A1h).
extern const uint16_t FullWidthKana[63];
// JIS X 0208 code of the full-width form of byte A0h + i (entry 0 is 0).
extern const uint16_t HalfWidthKanaJis[64];

// Turns the half-width katakana at *first into a Shift-JIS pair (*first, *second),
// reading one byte ahead for a voiced or semi-voiced mark; a byte that is not one goes
// back into inQueue.
void KanaToFullWidth(FileObject *fo, XlatState *st, uint8_t *first, uint8_t *second);

// The half-width form of a full-width Shift-JIS character: the half-width byte and, for a
// voiced or semi-voiced katakana, the mark (DEh or DFh) in *mark, else 0. False when the
// character has no half-width form.
bool HalfWidthKana(uint16_t sjis, uint8_t *half, uint8_t *mark);

}  // namespace txf
