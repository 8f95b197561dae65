// Width conversion of katakana in the double-byte stream: half-width bytes read from a
// Shift-JIS file as full-width host characters, and full-width characters written as
// half-width bytes.
#include <cstddef>

#include "charsets/dbcs_stream.h"
#include "charsets/unicode_layer.h"
#include "charsets/xlat_strict.h"
#include "doublebyte/dbcs.h"

namespace txf {

const uint16_t FullWidthKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A,
    0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360,
    0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

const uint16_t HalfWidthKanaJis[64] = {
    0x0000, 0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527,
    0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A,
    0x252B, 0x252D, 0x252F, 0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F,
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, 0x254E, 0x254F, 0x2552,
    0x2555, 0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568,
    0x2569, 0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};

namespace {

// Cells (row 25h) of the katakana with a voiced and with a semi-voiced mark.
constexpr uint8_t kVoicedCells[21] = {0x2C, 0x2E, 0x30, 0x32, 0x34, 0x36, 0x38,
                                      0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x45, 0x47,
                                      0x49, 0x50, 0x53, 0x56, 0x59, 0x5C, 0x74};
constexpr uint8_t kSemiVoicedCells[5] = {'Q', 'T', 'W', 'Z', ']'};

constexpr bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

template <size_t N>
bool Contains(const uint8_t (&list)[N], uint8_t b) {
    for (uint8_t x : list)
        if (x == b) return true;
    return false;
}

int HalfWidthIndex(uint16_t jis) {
    for (int i = 1; i < 64; ++i)
        if (HalfWidthKanaJis[i] == jis) return i;
    return -1;
}

}  // namespace

void KanaToFullWidth(FileObject *fo, XlatState *st, uint8_t *first, uint8_t *second) {
    uint8_t k = *first;
    int16_t m = EndOfFile;
    if (UnicodeConverts(st)) {
        m = UnicodeTake(fo, st);
    } else if (st->memCursor) {
        if (st->memCursor < st->memEnd) m = *st->memCursor++;
    } else if (fo->stream) {
        // Through the text mode when it is on, so that a line end after the katakana
        // still arrives as one.
        m = TextOrStreamGet(fo);
        if (m >= 0 && m != EndOfRecord) DbcsRawTaken(st);
    }
    bool voiced = m == 0xDE && (In(k, 0xB6, 0xC4) || In(k, 0xCA, 0xCE) || k == 0xB3);
    bool semiVoiced = m == 0xDF && In(k, 0xCA, 0xCE);
    // A strict failure of the Unicode layer in front waits there to end the read.
    if (!voiced && !semiVoiced && (m >= 0 || (m == ByteFailed && UnicodeConverts(st))))
        st->inQueue.push(m);

    uint16_t pair = FullWidthKana[k - 0xA1];
    uint8_t lead = static_cast<uint8_t>(pair >> 8), trail = static_cast<uint8_t>(pair);
    if (voiced) {
        if (In(trail, 0x4A, 0x67) || In(trail, 0x6E, 0x7A))
            ++trail;
        else if (pair == 0x8345)
            trail = 0x94;
    } else if (semiVoiced && In(trail, 0x6E, 0x7A)) {
        trail = static_cast<uint8_t>(trail + 2);
    }
    *first = lead;
    *second = trail;
}

bool HalfWidthKana(uint16_t sjis, uint8_t *half, uint8_t *mark) {
    uint8_t lead = static_cast<uint8_t>(sjis >> 8);
    if (lead != 0x81 && lead != 0x83) return false;  // rows 21h, 22h, 25h and 26h
    uint16_t jis = SjisToJis(sjis);
    *mark = 0;
    int i = HalfWidthIndex(jis);
    if (i < 0 && (jis >> 8) == 0x25) {
        uint8_t cell = static_cast<uint8_t>(jis);
        if (Contains(kVoicedCells, cell)) {
            i = HalfWidthIndex(cell == 0x74 ? 0x2526 : static_cast<uint16_t>(jis - 1));
            *mark = 0xDE;
        } else if (Contains(kSemiVoicedCells, cell)) {
            i = HalfWidthIndex(static_cast<uint16_t>(jis - 2));
            *mark = 0xDF;
        }
    }
    if (i < 0) return false;
    *half = static_cast<uint8_t>(0xA0 + i);
    return true;
}

}  // namespace txf
