// The strict check and the fallback count: the shared accounting, the check of a plain
// file table, and the hooks of the double-byte stream (see xlat_strict.h).
#include "charsets/xlat_strict.h"

#include <cstring>

#include "charsets/dbcs_unicode.h"
#include "charsets/unicode_layer.h"
#include "charsets/unicode_table.h"
#include "charsets/xlat_table.h"
#include "doublebyte/dbcs.h"
#include "frame/code_pages.h"
#include "frame/errors.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace txf {

bool AccountFallback(UnicodeLayer *L, uint32_t cp, uint32_t offset, const uint8_t *bytes, int n) {
    ++L->fallbacks;
    if (cp == kUniMalformed) ++L->malformed;
    if (!(L->options & TXFILE_XLAT_STRICT)) return true;
    if (L->failed == 0) {
        L->failed = cp == kUniMalformed ? TXFILE_XLAT_MALFORMED : TXFILE_XLAT_UNMAPPABLE;
        L->failOffset = offset;
        L->failChar = cp == kUniMalformed ? 0 : cp;
        L->failLen = static_cast<uint8_t>(n < 0 ? 0 : n > 4 ? 4 : n);
        std::memset(L->failBytes, 0, sizeof L->failBytes);
        if (L->failLen) std::memcpy(L->failBytes, bytes, L->failLen);
    }
    SetError(ERR_MISC);
    return false;
}

// ---- A plain file table ------------------------------------------------------------------

namespace {

bool PcCodePage(const uint16_t *u) { return u[0x01] == 0x263A && u[0x7F] == 0x2302; }
bool ControlByte(unsigned b) { return b < 0x20 || b == 0x7F; }

// A control byte kept as itself stands for the control on a side that reads it so: a PC
// code page (whose table shows display symbols there), or a set without a character
// there or with the control itself.
bool ReadsAsControl(const uint16_t *u, bool pc, unsigned b) {
    return ControlByte(b) && (pc || u[b] == kNoUnicode || u[b] == b);
}

}  // namespace

void MarkLossyBytes(const XlatState *st, UnicodeLayer *L) {
    std::memset(L->lossy, 0, sizeof L->lossy);
    for (uint16_t &c : L->checkChar) c = kNoUnicode;
    if (st->flags & (XF_MICRO_TO_HOST | XF_HOST_TO_MICRO)) return;
    uint16_t src[256], dst[256], oem[256];
    // The identity and a number without a table have nothing to go by.
    if (st->source == CharSetIdentity || st->target == CharSetIdentity ||
        !ReadUnicodeTable(st->source, src) || !ReadUnicodeTable(st->target, dst))
        return;
    const uint16_t f = st->flags;
    const bool oemIn = f & XF_OEM_IN, oemOut = (f & XF_OEM_OUT) && !oemIn;
    if (oemIn || oemOut)
        for (int b = 0; b < 256; ++b) {
            uint32_t u = OemToUnicode(static_cast<uint8_t>(b));
            oem[b] = u == 0 && b != 0 ? kNoUnicode : static_cast<uint16_t>(b == 0 ? 0x20 : u);
        }
    // What each source byte stands for: a national source set shows a base-set byte at
    // the positions it reuses; OEM bytes are OEM characters.
    uint8_t base[256];
    std::memcpy(base, IdentityTable.data(), sizeof base);
    const bool variant = st->variant >= 1 && st->variant < NationalVariantCount;
    if ((f & XF_NATIONAL_IN) && variant)
        if (const NationalSetTable *ns = NationalSets(st->source)) {
            for (uint16_t k = 0; k < ns->columns; ++k)
                base[(*ns->rows)[0][k]] = (*ns->rows)[st->variant][k];
            if (st->source == 5 && st->variant == 2) {
                base[0x7B] = 0x22;
                base[0x7E] = 0x27;
            } else if (st->source == 5 && st->variant == 6) {
                base[0x7E] = 0x22;
            }
        }
    const uint16_t *from = oemIn ? oem : src;
    const bool fromPc = oemIn || PcCodePage(src);
    // What each target byte stands for: a national target set shows a base-set character
    // at the positions it reuses; with the OEM pass out, the OEM character.
    uint16_t to[256];
    std::memcpy(to, oemOut ? oem : dst, sizeof to);
    const bool toPc = oemOut || PcCodePage(dst);
    if ((f & XF_NATIONAL_OUT) && variant)
        if (const NationalSetTable *ns = NationalSets(st->target))
            for (uint16_t k = 0; k < ns->columns; ++k)
                to[(*ns->rows)[0][k]] = dst[(*ns->rows)[st->variant][k]];
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = base[i], o = st->table[i];
        const uint16_t u = from[b];
        L->checkChar[i] = u;
        const bool exact =
            (u != kNoUnicode && to[o] == u) ||
            (o == b && ReadsAsControl(from, fromPc, b) && ReadsAsControl(to, toPc, o));
        if (!exact) L->lossy[i >> 3] |= static_cast<uint8_t>(1u << (i & 7));
    }
}

// ---- The double-byte stream ----------------------------------------------------------------

namespace {

constexpr uint16_t Pair(unsigned hi, unsigned lo) {
    return static_cast<uint16_t>(((hi & 0xFF) << 8) | (lo & 0xFF));
}

bool IsPcCode(uint16_t set) { return set == 51 || set == 59 || set == 61 || set == 62; }

// The writer holds part of a sequence.
bool Holding(uint16_t shiftState) { return shiftState == SHIFT_LEAD || shiftState >= SHIFT_ESC; }

// The offset of the reader's current value: counted here for a plain stream; the first
// byte of the character the Unicode layer decoded last when it feeds the stream.
uint32_t ReadAt(const UnicodeLayer *L) {
    return L->role == UnicodeRole::CheckTable ? L->current : L->lastStart;
}

// The bytes taken in that a reader's report names: none when the Unicode layer feeds the
// stream, whose input was another text.
int ReadBytes(const UnicodeLayer *L, int n) { return L->role == UnicodeRole::CheckTable ? n : 0; }

// The PC pair comes back from its host form as itself: the host form reads as the same
// character (the supplementary set of seven-bit JIS and EUC is read as JIS X 0212).
bool PcPairComesBack(uint16_t target, uint16_t pc, uint16_t host) {
    const uint8_t h = static_cast<uint8_t>(host >> 8), l = static_cast<uint8_t>(host);
    uint16_t code = target;
    if (((target == 52 || target == 53) && (h & 0x80)) || (target == 57 && !(l & 0x80))) {
        code = 69;
        host = Pair(h & 0x7F, l & 0x7F);
    }
    uint16_t back = 0;
    return HostToMicroDbcs(host, &back, code) && back == pc;
}

}  // namespace

void DbcsReadNote(XlatState *st, bool queued) {
    UnicodeLayer *L = st->unicode;
    if (!L || L->role != UnicodeRole::CheckTable) return;
    L->current = queued ? L->taken - st->inQueue.count - 1 : L->taken++;
}

void DbcsRawTaken(XlatState *st) {
    UnicodeLayer *L = st->unicode;
    if (L && L->role == UnicodeRole::CheckTable) ++L->taken;
}

bool DbcsReadByte(XlatState *st, uint8_t c, bool lost) {
    UnicodeLayer *L = st->unicode;
    if (!L || (!lost && (c < 0x80 || IsPcCode(st->target)))) return true;
    const DbcsUnicodeTable *t = FindDbcsUnicode(st->source);
    const uint32_t cp = t && t->single[c] != 0xFFFF ? t->single[c] : kUniUnmapped;
    return AccountFallback(L, cp, ReadAt(L), &c, ReadBytes(L, 1));
}

bool DbcsReadPair(XlatState *st, uint8_t c, uint8_t t, bool converted, uint16_t host) {
    UnicodeLayer *L = st->unicode;
    if (!L) return true;
    const DbcsUnicodeTable *pc = FindDbcsUnicode(st->source);
    const uint16_t u = pc ? DbcsPairUnicode(pc, c, t) : 0xFFFF;
    const uint32_t at = ReadAt(L);
    const uint8_t bytes[2] = {c, t};
    if (u == 0xFFFF) {
        // No character of the PC code; cut by the end of the file when no second byte came.
        const bool cut = L->role == UnicodeRole::CheckTable && L->taken == at + 1;
        return AccountFallback(L, kUniMalformed, at, bytes, cut ? 1 : 2);
    }
    if (converted && PcPairComesBack(st->target, Pair(c, t), host)) return true;
    return AccountFallback(L, u, at, bytes, ReadBytes(L, 2));
}

void DbcsWriteNote(XlatState *st, uint8_t c) {
    UnicodeLayer *L = st->unicode;
    if (!L) return;
    const uint32_t pos = L->hostTaken++;
    if (!Holding(st->shiftState)) {
        L->hostStart = pos;
        L->hostLen = 0;
    }
    if (L->hostLen < sizeof L->hostBytes) L->hostBytes[L->hostLen++] = c;
}

bool DbcsWriteMalformed(XlatState *st) {
    UnicodeLayer *L = st->unicode;
    return !L || AccountFallback(L, kUniMalformed, L->hostStart, L->hostBytes, L->hostLen);
}

bool DbcsWritePair(XlatState *st, uint16_t host, uint16_t code, bool converted, uint16_t pc) {
    UnicodeLayer *L = st->unicode;
    if (!L) return true;
    if (converted) {
        // The PC pair is a character of the PC code, and its host form is the pair taken.
        const DbcsUnicodeTable *t = FindDbcsUnicode(st->target);
        const bool character = !t || DbcsPairUnicode(t, static_cast<uint8_t>(pc >> 8),
                                                     static_cast<uint8_t>(pc)) != 0xFFFF;
        uint16_t back = 0;
        const uint16_t want = code == 69 ? Pair((host >> 8) | 0x80, host & 0x7F) : host;
        if (character && MicroToHostDbcs(pc, &back, code == 69 ? 52 : code) && back == want)
            return true;
    }
    return AccountFallback(L, kUniUnmapped, L->hostStart, L->hostBytes, L->hostLen);
}

void DeadKeyHeld(XlatState *st, uint8_t c) {
    UnicodeLayer *L = st->unicode;
    if (!L || L->role != UnicodeRole::CheckTable) return;
    ++L->taken;
    L->deadKey = c;
}

bool DeadKeyDone(XlatState *st, bool dropped) {
    UnicodeLayer *L = st->unicode;
    if (!L || L->role != UnicodeRole::CheckTable || L->deadKey == 0) return true;
    const uint8_t c = L->deadKey;
    L->deadKey = 0;
    if (!dropped) return true;
    const uint32_t cp = L->checkChar[c] != kNoUnicode ? L->checkChar[c] : c;
    return AccountFallback(L, cp, L->taken - 1, &c, 1);
}

int16_t StrictClose(XlatState *st) {
    UnicodeLayer *L = st->unicode;
    if (!L) return 0;
    if (L->deadKey != 0) {
        // The next byte is taken as the end: the dead key's offset is the one before.
        ++L->taken;
        return DeadKeyDone(st, true) ? 0 : ByteFailed;
    }
    if (!(st->flags & XF_HOST_TO_MICRO) || !(st->flags & XF_ACTIVE) || !Holding(st->shiftState))
        return 0;
    return AccountFallback(L, kUniMalformed, L->hostStart, L->hostBytes, L->hostLen) ? 0
                                                                                     : ByteFailed;
}

void WriterHolding(const XlatState *st, uint16_t *holding, uint32_t *offset) {
    const UnicodeLayer *L = st->unicode;
    if (!L || *holding != 0) return;
    if (L->deadKey != 0) {
        *holding = 1;
        *offset = L->taken - 1;
        return;
    }
    if (!(st->flags & XF_HOST_TO_MICRO) || !Holding(st->shiftState)) return;
    *holding = static_cast<uint16_t>(L->hostTaken - L->hostStart);
    *offset = L->hostStart;
}

}  // namespace txf
