// Detection of the Japanese host code from the first block written to a file: escape
// sequences name the JIS forms, single shifts and byte ranges tell EUC, Shift-JIS and
// the eight-bit JIS form apart.
#include "charsets/xlat_state.h"

namespace txf {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// The scan over one block. `hint` starts at 0 and may become 3, 5, 6 or 7; a result of 0
// means "go on".
class Detector {
  public:
    Detector(const uint8_t *buf, uint16_t count) : buf_(buf), count_(count) {}

    uint16_t Run() {
        while (i_ < count_) {
            if (uint16_t code = Step()) return code;
        }
        return hint_ == 6 ? 57 : 0;
    }

  private:
    // Moves to the next byte; false when there is none.
    bool Next() { return ++i_ < count_; }
    uint8_t Byte() const { return buf_[i_]; }

    // A byte F0h..FEh after a byte A1h..DFh (or FDh, FEh where the rules say so).
    uint16_t HighSecond() {
        if (hint_ == 3) return 57;
        if (hint_ == 5) return 55;
        if (hint_ == 0 || hint_ == 6 || hint_ == 7) hint_ = 6;
        return 0;
    }

    // Examines one byte (and what it needs after it); leaves i_ past what it consumed.
    uint16_t Step() {
        const uint8_t b = Byte();
        if (hint_ == 0 && b == ESC) {
            if (!Next()) return 0;
            uint8_t n = Byte();
            if (n == '}' || n == 0x7C) return 55;
            if (n == 'K') return 73;
            if (n == '$') {
                if (!Next()) return 0;
                n = Byte();
                if (n == 'B' || n == '(') return 52;
                if (n == '@') return 54;
            }
            ++i_;
            return 0;
        }
        if (hint_ == 6 && b == ESC) return 55;
        if (b == 0x8E || b == 0x8F) return 57;
        if (In(b, 0xF0, 0xFE) || (In(b, 0xA1, 0xEF) && hint_ == 6)) {
            if (hint_ == 3) return 57;
            if (hint_ == 5) return 55;
            if (!Next()) return 0;
            if (In(Byte(), 0x21, 0x7E)) return 55;
            hint_ = 6;
            ++i_;
            return 0;
        }
        if (In(b, 0x81, 0x9F)) return 51;
        if (In(b, 0xA1, 0xDF)) return AfterKana();
        if (In(b, 0xE0, 0xEF)) return AfterE0();
        ++i_;
        return 0;
    }

    uint16_t AfterKana() {
        if (!Next()) return 0;
        const uint8_t n = Byte();
        ++i_;
        if (In(n, 0xF0, 0xFE)) return HighSecond();
        if (In(n, 0xA1, 0xDF)) {
            if (hint_ == 0) hint_ = 7;
            return 0;
        }
        if (In(n, 0xE0, 0xEF)) {
            // The bytes that follow, while they are at least 40h.
            while (i_ < count_ && Byte() >= 0x40) {
                const uint8_t x = Byte();
                if (In(x, 0x81, 0x8D) || In(x, 0x90, 0x9F)) return 51;
                if (x == 0xFD || x == 0xFE) {
                    if (uint16_t code = HighSecond()) return code;
                }
                ++i_;
            }
            if (hint_ == 0) hint_ = 7;
            return 0;
        }
        if (In(n, 0x21, 0x7E)) {
            hint_ = 5;
            return 0;
        }
        if (n < 0x21 || In(n, 0x7F, 0x9F)) return 51;
        return 0;  // A0h or FFh
    }

    uint16_t AfterE0() {
        if (!Next()) return 0;
        const uint8_t n = Byte();
        ++i_;
        if (In(n, 0x21, 0x3F)) return 55;
        if (In(n, 0x40, 0x7E)) {
            if (hint_ == 3) return 51;
            if (hint_ == 6) return 55;
            if (hint_ == 0 || hint_ == 5 || hint_ == 7) hint_ = 5;
            return 0;
        }
        if (In(n, 0x80, 0xA0)) return 51;
        if (n == 0xFD || n == 0xFE) return HighSecond();
        return 0;
    }

    const uint8_t *buf_;
    uint16_t count_;
    uint16_t i_ = 0;
    uint16_t hint_ = 0;
};

}  // namespace

uint16_t DetectJapaneseCode(const uint8_t *buffer, uint16_t count) {
    if (!buffer || count == 0) return 0;
    return Detector(buffer, count).Run();
}

}  // namespace txf
