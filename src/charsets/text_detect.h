// The text detector (an extension beside DetectJapaneseCode): finds what a text is,
// block after block, with no copy of the bytes.
//
// Evidence, strongest first: a byte-order mark at the start (UTF-16LE, UTF-16BE, UTF-8);
// an escape sequence of seven-bit JIS (ESC $ B, ESC $ @, ESC $ ( D, ESC & @, ESC ( I,
// ESC ( J), of the ESC K kanji code or of the eight-bit JIS shifts (ESC }, ESC |);
// then three readings of the 8-bit bytes side by side, as UTF-8, EUC-JP and Shift-JIS.
// A reading ends at the first byte its code does not allow; each character it reads
// scores by how often such a character shows in Japanese text (kana, punctuation and
// first-level kanji high, unassigned cells far below zero). The detector decides when
// one reading is the only one left, or leads the others by a wide margin, and at the
// end on the best score.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charsets/charset_registry.h"

namespace txf {

inline constexpr CharSetId kCharSetUtf8 = 100;  // extension set: UTF-8

class TextDetector {
  public:
    // Looks at the next `n` bytes; true once decided (later bytes change nothing).
    bool Feed(const uint8_t *p, size_t n);
    // Decides on the evidence so far (at the end of the text, or when the caller stops
    // waiting): the set found, 0 when none.
    CharSetId Finish();

    bool decided() const { return decided_; }
    // The set decided on (0: none, or not decided yet).
    CharSetId result() const { return result_; }
    // Why: a short phrase for messages ("" until decided).
    const char *evidence() const { return evidence_; }

    // One reading of the 8-bit bytes.
    struct Reading {
        bool alive = true;
        uint8_t state = 0;       // decoder state: 0 between characters
        uint8_t lead = 0;        // the first byte of a character in progress
        uint8_t lo = 0, hi = 0;  // UTF-8: the range the next byte must be in
        uint32_t code = 0;       // UTF-8: the code point so far
        int32_t score = 0;
        uint32_t chars = 0;  // characters of more than one byte, or 8-bit, read
    };
    enum ReadingIndex { kUtf8, kEucJp, kShiftJis, kReadings };
    const Reading &reading(int i) const { return readings_[i]; }

  private:
    void Step(uint8_t b);
    void StepEscape(uint8_t b);
    void StepUtf8(Reading &r, uint8_t b);
    void StepEuc(Reading &r, uint8_t b);
    void StepShiftJis(Reading &r, uint8_t b);
    void Check();
    void Decide(CharSetId id, const char *evidence);
    bool AllBetweenCharacters() const;

    // Escape-sequence states.
    enum EscState : uint8_t {
        kEscNone,
        kEscSeen,         // ESC
        kEscDollar,       // ESC $
        kEscParen,        // ESC (
        kEscAmpersand,    // ESC &
        kEscDollarParen,  // ESC $ (
    };
    // Byte-order-mark states: the bytes of a mark seen so far at the start.
    enum BomState : uint8_t { kBomStart, kBomFF, kBomFE, kBomEF, kBomEFBB, kBomDone };

    Reading readings_[kReadings];
    uint64_t seen_ = 0;
    EscState esc_ = kEscNone;
    BomState bom_ = kBomStart;
    bool decided_ = false;
    CharSetId result_ = 0;
    const char *evidence_ = "";
};

}  // namespace txf
