// Translation tables between two character sets: the built-in fallback tables, the
// three-entry cache of built tables, the 7-bit national sets, and the table of a
// translating file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace txf {

constexpr uint16_t CharSetIdentity = 14;  // no translation: no Unicode table is loaded

// ---- Built-in tables ----------------------------------------------------------------
extern const std::array<uint8_t, 256> IdentityTable;

// One ASCII byte for each code point U+00A0..U+02AF, 0 where there is none.
constexpr uint16_t AccentFallbackFirst = 0x00A0;
constexpr uint16_t AccentFallbackLast = 0x02AF;
extern const std::array<uint8_t, AccentFallbackLast - AccentFallbackFirst + 1> AccentFallback;

// The next simpler box-drawing character of each code point U+2500..U+256C; the eleven
// light forms map to themselves and end every chain.
constexpr uint16_t BoxFallbackFirst = 0x2500;
constexpr uint16_t BoxFallbackLast = 0x256C;
extern const std::array<uint16_t, BoxFallbackLast - BoxFallbackFirst + 1> BoxFallback;

struct SymbolFallbackEntry {
    uint16_t code;
    uint8_t byte;
};
// Searched from the first; ended by an entry whose code and byte are 0.
extern const SymbolFallbackEntry SymbolFallback[58];

// 7-bit national sets: per base set (15, 5 or 6), row 0 holds the ASCII bytes whose
// positions the national sets reuse and row n the base-set byte that variant n shows
// there, column for column.
constexpr uint16_t NationalVariantCount = 18;  // rows 0..17
using NationalRows = std::array<std::array<uint8_t, 14>, NationalVariantCount>;
struct NationalSetTable {
    uint16_t baseSet;
    uint16_t columns;  // 12 or 14
    const NationalRows *rows;
};
// The table of a base set, or nullptr when the set carries no national sets.
const NationalSetTable *NationalSets(uint16_t baseSet);

// ---- Translation tables ---------------------------------------------------------------
// GetXlatTable build flags are XB_FALLBACK and XB_KEEP_CONTROLS (txfile.h).

// The cached table from source to target whose first `length` (0..256) bytes are valid,
// or nullptr. Valid until a later call reuses its entry: copy it or use it at once.
const uint8_t *GetXlatTable(uint16_t source, uint16_t target, uint16_t length, uint8_t defaultByte,
                            uint16_t buildFlags);

// Key of each cache entry in use, oldest first (for tests); gives the count in use.
struct XlatCacheKey {
    uint16_t source;
    uint16_t target;
    uint8_t defaultByte;
    uint16_t buildFlags;
    uint16_t valid;
};
size_t XlatCacheContents(XlatCacheKey out[3]);
// For tests: empties the cache, as when the library is loaded.
void ResetXlatCache();

// The fallback for code point u that the target lacks, for any target: find(v) gives
// the target's code of character v, or -1 when it has none. The box-drawing walk gives a
// target code; the symbol, ASCII and accent fallbacks and defaultByte give ASCII bytes
// taken as they are.
template <class Find>
int FallbackCode(uint16_t u, Find find, uint8_t defaultByte) {
    if (u >= BoxFallbackFirst && u <= BoxFallbackLast) {
        // Walk towards simpler forms until the target holds one; a light form ends it.
        uint16_t from = u;
        uint16_t v = BoxFallback[from - BoxFallbackFirst];
        while (v != from) {
            int j = find(v);
            if (j >= 0) return j;
            from = v;
            v = BoxFallback[from - BoxFallbackFirst];
        }
        u = from;
    }
    for (const SymbolFallbackEntry *e = SymbolFallback; e->code != 0 || e->byte != 0; ++e)
        if (e->code == u) return e->byte;
    if (u >= 0x20 && u <= 0x7F) return u;
    if (u >= AccentFallbackFirst && u <= AccentFallbackLast) {
        uint8_t b = AccentFallback[u - AccentFallbackFirst];
        if (b != 0) return b;
    }
    return defaultByte;
}

// The fallback byte for code point u that the target Unicode table lacks: the box-drawing
// walk, then the symbol, ASCII and accent fallbacks, else defaultByte.
uint8_t FallbackByte(uint16_t u, const uint16_t *targetTable, uint8_t defaultByte);

// One byte through a file table (nullptr: none) with the OEM/ANSI passes of `flags`.
uint8_t MapOneChar(uint8_t c, const uint8_t *table, uint16_t flags);

// AccentMode: 0 none, 1 HP circumflex and diaeresis dead keys, 2 HP acute, grave and
// diaeresis dead keys.
enum : uint16_t { ACCENT_NONE = 0, ACCENT_CIRCUMFLEX = 1, ACCENT_ACUTE = 2 };

// Applies national variant `variant` on the side that `flags` names (XF_NATIONAL_OUT:
// target, XF_NATIONAL_IN: source) to a 256-byte file table; gives the AccentMode.
uint16_t ApplyNationalSet(uint8_t *fileTable, uint16_t source, uint16_t target, uint16_t flags,
                          uint16_t variant);

// The 256-byte table of a translating file; gives its AccentMode.
uint16_t BuildFileTable(uint16_t source, uint16_t target, uint16_t flags, uint16_t variant,
                        uint8_t *fileTable);

}  // namespace txf
