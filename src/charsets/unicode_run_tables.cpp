// The block form's tables (unicode_run_tables.h), built from the decoder and encoder
// the byte paths use, so that both give the same bytes.
#include "charsets/unicode_run_tables.h"

#include <cstring>

#include "charsets/dbcs_stream.h"
#include "charsets/dbcs_unicode.h"
#include "charsets/unicode_codec.h"
#include "charsets/unicode_table.h"
#include "doublebyte/dbcs.h"
#include "frame/windows.h"

namespace txf {

namespace {

constexpr size_t kBmp = 0x10000;

uint32_t Entry(uint32_t bytes, unsigned length, bool fallback) {
    return bytes | length << 24 | (fallback ? kRunFallback : 0u);
}

// The UTF-8 entry of a BMP character.
uint32_t Utf8Entry(uint32_t cp) {
    if (cp < 0x80) return Entry(cp, 1, false);
    if (cp < 0x800) return Entry((0xC0u | cp >> 6) | (0x80u | (cp & 0x3Fu)) << 8, 2, false);
    return Entry(
        (0xE0u | cp >> 12) | (0x80u | (cp >> 6 & 0x3Fu)) << 8 | (0x80u | (cp & 0x3Fu)) << 16, 3,
        false);
}

bool Exact(const uint8_t *bits, size_t cp) { return (bits[cp >> 3] >> (cp & 7)) & 1; }

// What the double-byte reader gives for the Shift-JIS code `code` (below 100h a single
// byte) in the single-byte state, when it neither shifts, nor reads ahead, nor counts a
// loss of its own (a byte of 80h or above given as it is, a pair that does not convert or
// come back): its entry without the fallback bit, or 0.
uint32_t HostEntry(uint16_t code, CharSetId host) {
    if (code < 0x100) {
        if (code >= 0xA1 && code <= 0xDF)  // half-width katakana: EUC's single shift
            return host == 57 ? Entry(0x8Eu | uint32_t{code} << 8, 2, false) : 0;
        if (code >= 0x80) return 0;
        return Entry(code, 1, false);
    }
    const DbcsUnicodeTable *pc = FindDbcsUnicode(kCharSetShiftJis);
    if (!pc ||
        DbcsPairUnicode(pc, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)) == 0xFFFF)
        return 0;
    uint16_t r = code;
    if (!MicroToHostDbcs(code, &r, host) || !RunPairComesBack(code, r, host)) return 0;
    const uint32_t h = r >> 8, l = r & 0xFF;
    if (host == 57 && !(l & 0x80))  // the supplementary set behind EUC's 8Fh
        return Entry(0x8Fu | (h | 0x80u) << 8 | (l | 0x80u) << 16, 3, false);
    return Entry(h | l << 8, 2, false);
}

// The entries of `byChar` by RunThreeIndex into out: 0 for the characters that have no
// three-byte form (below 800h) and for surrogates.
const uint32_t *Permuted(const uint32_t *byChar, uint32_t *out) {
    for (uint32_t cp = 0; cp < kBmp; ++cp)
        out[RunThreeIndexOf(cp)] = cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : byChar[cp];
    return out;
}

// The plain pairs of `byChar` (see pairOf) into out.
const uint16_t *PlainPairs(const uint32_t *byChar, uint16_t *out) {
    for (size_t cp = 0; cp < kBmp; ++cp) {
        const uint32_t e = byChar[cp];
        const bool plain = (e & (kRunLengthMask | kRunFallback)) == 2u << 24 && (e & 0x80u);
        out[cp] = plain ? static_cast<uint16_t>(e) : 0;
    }
    out[0] = 0;  // the vector loop looks up U+0000 for what is no character
    return out;
}

}  // namespace

bool RunPairComesBack(uint16_t code, uint16_t hostPair, CharSetId host) {
    uint16_t set = host;
    if (((host == 52 || host == 53) && (hostPair & 0x8000)) || (host == 57 && !(hostPair & 0x80))) {
        set = 69;
        hostPair &= 0x7F7F;
    }
    uint16_t back = 0;
    return HostToMicroDbcs(hostPair, &back, set) && back == code;
}

bool RunHostCodeApplies(CharSetId host) { return host == 55 || host == 56 || host == 57; }

bool BuildRunTables(UniRunTables *t, const UniDecoder *dec, const UniEncoder *enc, CharSetId host) {
    std::memset(t, 0, sizeof *t);
    const bool tableTarget = enc->kind == UniKind::SingleByte || enc->kind == UniKind::DoubleByte;
    const bool hostTarget =
        host != 0 && enc->kind == UniKind::DoubleByte && RunHostCodeApplies(host);
    size_t utf8Entries = 0;
    if (enc->kind == UniKind::Utf8) {
        if (dec->kind == UniKind::SingleByte) utf8Entries = 256;
        if (dec->kind == UniKind::DoubleByte) utf8Entries = kBmp + 256;
    }
    const size_t twoEntries = enc->kind == UniKind::SingleByte ? kRunTwoEntries : 0;
    // Two 16-bit plain-pair tables fill as many entries as one of 32 bits.
    const bool pairTarget = enc->kind == UniKind::DoubleByte;
    const size_t entries = (tableTarget ? 2 * kBmp : 0) + twoEntries + (hostTarget ? 2 * kBmp : 0) +
                           utf8Entries + (pairTarget ? (hostTarget ? kBmp : kBmp / 2) : 0);
    if (entries == 0) return true;
    t->blockId = LocalAlloc(HeapKind::Buffer, entries * sizeof(uint32_t));
    auto *mem = static_cast<uint32_t *>(LocalLock(t->blockId, HeapKind::Buffer));
    if (!mem) {
        LocalFree(t->blockId);
        t->blockId = 0;
        return false;
    }
    if (tableTarget) {
        uint32_t *bytesOf = mem;
        mem += kBmp;
        for (size_t u = 0; u < kBmp; ++u) {
            const bool fallback = !Exact(enc->exact, u);
            if (enc->kind == UniKind::SingleByte) {
                bytesOf[u] = Entry(enc->singleOf[u], 1, fallback);
            } else {
                const uint16_t code = enc->codeOf[u];
                bytesOf[u] = code < 0x100
                                 ? Entry(code, 1, fallback)
                                 : Entry(uint32_t{code} >> 8 | (code & 0xFFu) << 8, 2, fallback);
            }
        }
        t->bytesOf = bytesOf;
        t->threeOf = Permuted(bytesOf, mem);
        mem += kBmp;
    }
    if (twoEntries != 0) {
        uint32_t *twoOf = mem;
        mem += twoEntries;
        std::memset(twoOf, 0, twoEntries * sizeof *twoOf);
        for (uint32_t cp = 0x80; cp < 0x800; ++cp)
            twoOf[RunTwoIndex((0xC0u | cp >> 6) << 8 | (0x80u | (cp & 0x3Fu)))] = t->bytesOf[cp];
        t->twoOf = twoOf;
    }
    if (hostTarget) {
        uint32_t *hostOf = mem;
        mem += kBmp;
        for (size_t u = 0; u < kBmp; ++u) {
            const uint32_t e = HostEntry(enc->codeOf[u], host);
            hostOf[u] = e != 0 && !Exact(enc->exact, u) ? e | kRunFallback : e;
        }
        t->hostOf = hostOf;
        t->hostThreeOf = Permuted(hostOf, mem);
        mem += kBmp;
    }
    if (pairTarget) {
        auto *pairs = reinterpret_cast<uint16_t *>(mem);
        t->pairOf = PlainPairs(t->bytesOf, pairs);
        if (hostTarget) t->hostPairOf = PlainPairs(t->hostOf, pairs + kBmp);
        mem += hostTarget ? kBmp : kBmp / 2;
    }
    if (utf8Entries == 256) {
        uint32_t *utf8Of = mem;
        for (unsigned b = 0; b < 256; ++b) {
            uint32_t cp = dec->single[b];
            if (dec->pcControls && (b < 0x20 || b == 0x7F))
                cp = b;
            else if (cp == kNoUnicode)
                cp = b < 0x20 ? b : kUniUnmapped;  // controls stay themselves
            utf8Of[b] = cp == kUniUnmapped ? 0 : Utf8Entry(cp);
        }
        t->utf8Of = utf8Of;
    } else if (utf8Entries != 0) {
        uint32_t *utf8Of = mem;
        for (size_t pair = 0; pair < kBmp; ++pair) {
            const uint16_t u = dec->pairs[pair];
            utf8Of[pair] = u == 0xFFFF ? 0 : Utf8Entry(u);
        }
        for (unsigned b = 0; b < 256; ++b) {
            const uint16_t u = dec->single[b];
            uint32_t e = 0;
            if (u != 0xFFFF)
                e = Utf8Entry(u);
            else if (dec->dbcs->rows[b].last == 0 && b < 0x20)
                e = Utf8Entry(b);  // a control without a character stays itself
            utf8Of[kBmp + b] = e;
        }
        t->utf8Of = utf8Of;
    }
    return true;
}

void FreeRunTables(UniRunTables *t) {
    LocalFree(t->blockId);
    std::memset(t, 0, sizeof *t);
}

}  // namespace txf
