// The text detector: byte-order marks, escape sequences, and the three readings of the
// 8-bit bytes (see text_detect.h).
#include "charsets/text_detect.h"

namespace txf {

extern const uint64_t kJis0208Cells[94][2];  // resources/jis0208_cells.cpp

namespace {

// Scores of one character, by how often such a character shows in Japanese text.
constexpr int32_t kHiragana = 4;
constexpr int32_t kKatakana = 3;
constexpr int32_t kPunctuation = 2;
constexpr int32_t kSymbol = 1;
constexpr int32_t kKanji1 = 3;        // first-level kanji (and any kanji read as UTF-8)
constexpr int32_t kKanji2 = 1;        // second-level kanji
constexpr int32_t kRare = 0;          // Greek, Cyrillic, box drawing, vendor rows, JIS X 0212
constexpr int32_t kHalfKana = -1;     // half-width katakana alone: rare in text of today
constexpr int32_t kPrivate = -4;      // user-defined area
constexpr int32_t kNoCharacter = -6;  // a cell that holds no character
// UTF-8 that is not Japanese: a valid sequence of several bytes is evidence of its own.
constexpr int32_t kOtherUnicode = 3;

// When to decide before the end: the only reading left, with this much evidence...
constexpr uint32_t kAloneChars = 4;
constexpr int32_t kAloneScore = 8;
// ... or a reading that leads the next one by kLead after kLeadChars characters.
constexpr uint32_t kLeadChars = 16;
constexpr int32_t kLead = 32;

const char kEvidenceBom[] = "a byte-order mark";
const char kEvidenceEscape[] = "an escape sequence";
const char kEvidenceOnly[] = "the only code whose rules the bytes keep";
const char kEvidenceScore[] = "kana and kanji rows read in each code";
const char kEvidenceAscii[] = "only seven-bit text without a JIS escape sequence";
const char kEvidenceNone[] = "bytes that are neither UTF-8, EUC-JP nor Shift-JIS";
const char kEvidenceWeak[] = "too little that reads as Japanese or UTF-8";
const char kEvidenceNoSet[] = "a code this build has no set for";

bool CellHolds(int ku, int ten) { return (kJis0208Cells[ku - 1][ten / 64] >> (ten % 64)) & 1; }

// A JIS X 0208 character, row ku and cell ten (1..94 each).
int32_t ScoreJis(int ku, int ten) {
    if (!CellHolds(ku, ten)) return ku == 13 ? kRare : kNoCharacter;  // 13: vendor symbols
    if (ku == 1) return kPunctuation;
    if (ku == 2 || ku == 3) return kSymbol;
    if (ku == 4) return kHiragana;
    if (ku == 5) return kKatakana;
    if (ku >= 16 && ku <= 47) return kKanji1;
    if (ku >= 48) return kKanji2;
    return kRare;
}

// A Shift-JIS pair (lead 81h..9Fh or E0h..FCh, trail 40h..7Eh or 80h..FCh).
int32_t ScoreShiftJisPair(uint8_t lead, uint8_t trail) {
    if (lead >= 0xFA) return lead < 0xFC || trail <= 0x4B ? kRare : kNoCharacter;  // IBM
    if (lead >= 0xF0) return kPrivate;
    int ku = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;
    int ten;
    if (trail >= 0x9F) {
        ++ku;
        ten = trail - 0x9E;
    } else {
        ten = trail - 0x3F - (trail >= 0x80 ? 1 : 0);
    }
    if (ku >= 89 && ku <= 92) return kRare;  // the IBM extension in NEC's rows
    if (ku > 84) return kNoCharacter;
    return ScoreJis(ku, ten);
}

int32_t ScoreUnicode(uint32_t c) {
    if (c >= 0x3041 && c <= 0x3096) return kHiragana;
    if ((c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC) return kKatakana;
    if ((c >= 0x3000 && c <= 0x303F) || c == 0x30FB) return kPunctuation;
    if (c >= 0x4E00 && c <= 0x9FFF) return kKanji1;
    if (c >= 0xFF01 && c <= 0xFF5E) return kSymbol;
    if (c >= 0xFF61 && c <= 0xFF9F) return kRare;
    if (c <= 0x9F) return kNoCharacter;  // C1 controls
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return kPrivate;
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return kNoCharacter;
    return kOtherUnicode;
}

void Count(TextDetector::Reading &r, int32_t score) {
    r.score += score;
    ++r.chars;
    r.state = 0;
}

// The set if the registry has it, else 0.
CharSetId IfKnown(CharSetId id) { return FindCharSet(id) ? id : 0; }

}  // namespace

void TextDetector::Decide(CharSetId id, const char *evidence) {
    decided_ = true;
    result_ = IfKnown(id);
    evidence_ = id != 0 && result_ == 0 ? kEvidenceNoSet : evidence;
}

bool TextDetector::AllBetweenCharacters() const {
    for (const Reading &r : readings_)
        if (r.alive && r.state != 0) return false;
    return esc_ == kEscNone && bom_ == kBomDone;
}

bool TextDetector::Feed(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n && !decided_; ++i) {
        // Runs of seven-bit bytes between characters tell nothing: skip them.
        if (p[i] < 0x80 && p[i] != 0x1B && AllBetweenCharacters()) {
            size_t j = i;
            while (j < n && p[j] < 0x80 && p[j] != 0x1B) ++j;
            seen_ += j - i;
            i = j;
            if (i == n) break;
        }
        Step(p[i]);
    }
    return decided_;
}

void TextDetector::Step(uint8_t b) {
    ++seen_;
    switch (bom_) {
        case kBomStart:
            bom_ = b == 0xFF ? kBomFF : b == 0xFE ? kBomFE : b == 0xEF ? kBomEF : kBomDone;
            break;
        case kBomFF:
            if (b == 0xFE) return Decide(kCharSetUnicode, kEvidenceBom);
            bom_ = kBomDone;
            break;
        case kBomFE:
            if (b == 0xFF) {
                const CharSetEntry *be = FindCharSetByName("UTF-16BE");
                return Decide(be ? be->id : 0, be ? kEvidenceBom : kEvidenceNoSet);
            }
            bom_ = kBomDone;
            break;
        case kBomEF:
            bom_ = b == 0xBB ? kBomEFBB : kBomDone;
            break;
        case kBomEFBB:
            if (b == 0xBF) return Decide(kCharSetUtf8, kEvidenceBom);
            bom_ = kBomDone;
            break;
        case kBomDone:
            break;
    }
    StepEscape(b);
    if (decided_) return;
    StepUtf8(readings_[kUtf8], b);
    StepEuc(readings_[kEucJp], b);
    StepShiftJis(readings_[kShiftJis], b);
    if (b >= 0x80 && bom_ == kBomDone) Check();  // a mark's first bytes decide nothing yet
}

void TextDetector::StepEscape(uint8_t b) {
    switch (esc_) {
        case kEscNone:
            break;
        case kEscSeen:
            esc_ = kEscNone;
            if (b == '$') esc_ = kEscDollar;
            if (b == '(') esc_ = kEscParen;
            if (b == '&') esc_ = kEscAmpersand;
            if (b == 'K') return Decide(73, kEvidenceEscape);
            if (b == '}' || b == '|') return Decide(55, kEvidenceEscape);
            break;
        case kEscDollar:
            esc_ = kEscNone;
            if (b == 'B') return Decide(53, kEvidenceEscape);
            if (b == '@') return Decide(54, kEvidenceEscape);
            if (b == '(') esc_ = kEscDollarParen;
            break;
        case kEscDollarParen:
            esc_ = kEscNone;
            if (b == 'D') return Decide(53, kEvidenceEscape);
            break;
        case kEscParen:
            esc_ = kEscNone;
            // ESC ( B (ASCII) also ends terminal output, so it tells nothing.
            if (b == 'I' || b == 'J') return Decide(53, kEvidenceEscape);
            break;
        case kEscAmpersand:
            esc_ = kEscNone;
            if (b == '@') return Decide(52, kEvidenceEscape);
            break;
    }
    if (b == 0x1B) esc_ = kEscSeen;
}

void TextDetector::StepUtf8(Reading &r, uint8_t b) {
    if (!r.alive) return;
    if (r.state == 0) {
        if (b < 0x80) return;
        r.lo = 0x80;
        r.hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            r.state = 1;
            r.code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            r.state = 2;
            r.code = b & 0x0F;
            if (b == 0xE0) r.lo = 0xA0;  // no overlong forms
            if (b == 0xED) r.hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            r.state = 3;
            r.code = b & 0x07;
            if (b == 0xF0) r.lo = 0x90;
            if (b == 0xF4) r.hi = 0x8F;
        } else {
            r.alive = false;
        }
        return;
    }
    if (b < r.lo || b > r.hi) {
        r.alive = false;
        return;
    }
    r.code = (r.code << 6) | (b & 0x3F);
    r.lo = 0x80;
    r.hi = 0xBF;
    if (--r.state == 0) Count(r, ScoreUnicode(r.code));
}

// EUC-JP states: 1 after a lead byte, 2 after SS2 (8Eh), 3 after SS3 (8Fh), 4 after SS3
// and one byte.
void TextDetector::StepEuc(Reading &r, uint8_t b) {
    if (!r.alive) return;
    const bool gr = b >= 0xA1 && b <= 0xFE;
    switch (r.state) {
        case 0:
            if (b < 0x80) return;
            if (gr) {
                r.state = 1;
                r.lead = b;
            } else if (b == 0x8E) {
                r.state = 2;
            } else if (b == 0x8F) {
                r.state = 3;
            } else {
                r.alive = false;
            }
            return;
        case 1:
            if (!gr) break;
            return Count(r, ScoreJis(r.lead - 0xA0, b - 0xA0));
        case 2:
            if (b < 0xA1 || b > 0xDF) break;
            return Count(r, kRare);
        case 3:
            if (!gr) break;
            r.state = 4;
            return;
        case 4:
            if (!gr) break;
            return Count(r, kRare);
    }
    r.alive = false;
}

// Shift-JIS states: 1 after a lead byte.
void TextDetector::StepShiftJis(Reading &r, uint8_t b) {
    if (!r.alive) return;
    if (r.state == 0) {
        if (b < 0x80) return;
        if (b >= 0xA1 && b <= 0xDF) return Count(r, kHalfKana);
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            r.state = 1;
            r.lead = b;
            return;
        }
        r.alive = false;
        return;
    }
    if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC))
        return Count(r, ScoreShiftJisPair(r.lead, b));
    r.alive = false;
}

void TextDetector::Check() {
    const Reading *best = nullptr, *second = nullptr;
    int bestIndex = 0, alive = 0;
    for (int i = 0; i < kReadings; ++i) {
        const Reading &r = readings_[i];
        if (!r.alive) continue;
        ++alive;
        if (!best || r.score > best->score) {
            second = best;
            best = &r;
            bestIndex = i;
        } else if (!second || r.score > second->score) {
            second = &r;
        }
    }
    static constexpr CharSetId kSets[kReadings] = {kCharSetUtf8, 57, kCharSetShiftJis};
    if (alive == 0) return Decide(0, kEvidenceNone);
    if (alive == 1 && best->chars >= kAloneChars && best->score >= kAloneScore)
        return Decide(kSets[bestIndex], kEvidenceOnly);
    if (alive > 1 && best->chars >= kLeadChars && best->score - second->score >= kLead)
        return Decide(kSets[bestIndex], kEvidenceScore);
}

CharSetId TextDetector::Finish() {
    if (decided_) return result_;
    static constexpr CharSetId kSets[kReadings] = {kCharSetUtf8, 57, kCharSetShiftJis};
    int bestIndex = -1;
    bool eightBit = false;
    for (int i = 0; i < kReadings; ++i) {
        const Reading &r = readings_[i];
        eightBit = eightBit || r.chars > 0 || r.state != 0 || !r.alive;
        if (r.alive && r.chars > 0 && (bestIndex < 0 || r.score > readings_[bestIndex].score))
            bestIndex = i;
    }
    if (!eightBit) {
        Decide(0, kEvidenceAscii);
    } else if (bestIndex < 0) {
        Decide(0, kEvidenceNone);
    } else if (readings_[bestIndex].score <= 0) {
        Decide(0, kEvidenceWeak);
    } else {
        bool alone = true;
        for (int i = 0; i < kReadings; ++i)
            if (i != bestIndex && readings_[i].alive && readings_[i].chars > 0) alone = false;
        Decide(kSets[bestIndex], alone ? kEvidenceOnly : kEvidenceScore);
    }
    return result_;
}

}  // namespace txf
