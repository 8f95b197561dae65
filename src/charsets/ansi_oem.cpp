// ANSI/OEM conversion tables from the Unicode tables of two code pages: each byte of
// the high half goes to the byte of the other set with the same character, else to the
// one with its best-fit stand-in (base letter, nearest line shape), else to "?".
#include "charsets/ansi_oem.h"

#include <algorithm>

#include "charsets/charset_registry.h"
#include "charsets/unicode_table.h"

namespace txf {

namespace {

bool Lookup(const UnicodePair *pairs, size_t count, uint16_t from, uint16_t *to) {
    const UnicodePair *end = pairs + count;
    const UnicodePair *p = std::lower_bound(
        pairs, end, from, [](const UnicodePair &a, uint16_t v) { return a.from < v; });
    if (p == end || p->from != from) return false;
    *to = p->to;
    return true;
}

bool ReadCodePage(uint16_t codePage, uint16_t table[256]) {
    CharSetId id = CharSetForCodePage(codePage);
    if (!IsSingleByteSet(id) || !ReadUnicodeTable(id, table)) return false;
    for (int b = 0x80; b < 256; ++b) {
        // The PC sets show their no-break space at FFh as a space.
        if (table[b] == 0x0020) table[b] = 0x00A0;
        if (table[b] == kReservedUnicode) table[b] = kNoUnicode;
    }
    return true;
}

// The byte of `set` that holds u: ASCII as itself, else the first of the high half.
bool Find(const uint16_t set[256], uint16_t u, uint8_t *out) {
    if (u < 0x80) {
        *out = static_cast<uint8_t>(u);
        return true;
    }
    for (int b = 0x80; b < 256; ++b)
        if (set[b] == u) {
            *out = static_cast<uint8_t>(b);
            return true;
        }
    return false;
}

void Convert(const uint16_t from[256], const uint16_t to[256], uint8_t out[256]) {
    for (int b = 0; b < 256; ++b) {
        out[b] = static_cast<uint8_t>(b < 0x80 ? b : '?');
        if (b < 0x80 || from[b] == kNoUnicode || Find(to, from[b], &out[b])) continue;
        uint16_t fit;
        if (!Lookup(kBestFit, kBestFitCount, from[b], &fit) || !Find(to, fit, &out[b]))
            out[b] = '?';
    }
}

}  // namespace

bool BuildCodePageTables(uint16_t ansiCodePage, uint16_t oemCodePage, CodePageTables *out) {
    uint16_t ansi[256], oem[256];
    if (!ReadCodePage(ansiCodePage, ansi) || !ReadCodePage(oemCodePage, oem)) return false;
    Convert(ansi, oem, out->ansiToOem);
    Convert(oem, ansi, out->oemToAnsi);
    for (int b = 0; b < 256; ++b) {
        uint16_t u = b < 0x80 ? static_cast<uint16_t>(b) : ansi[b], up;
        out->ansiUpper[b] = static_cast<uint8_t>(b);
        if (u != kNoUnicode && Lookup(kUpperCase, kUpperCaseCount, u, &up))
            Find(ansi, up, &out->ansiUpper[b]);
        out->oemUnicode[b] = b < 0x80               ? static_cast<uint16_t>(b)
                             : oem[b] == kNoUnicode ? 0
                                                    : oem[b];
    }
    return true;
}

}  // namespace txf
