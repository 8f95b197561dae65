// Building translation tables from two Unicode tables, the cache of built tables, the
// national sets, the table of a translating file, and TXFILESETUPXLAT.
#include "charsets/xlat_table.h"

#include <cstring>

#include "charsets/unicode_table.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "txfile.h"

namespace txf {

namespace {

constexpr size_t kXlatCacheEntries = 3;

struct XlatCacheEntry {
    uint8_t table[256];
    uint16_t source;
    uint16_t target;
    uint8_t defaultByte;
    uint16_t buildFlags;
    uint16_t valid;  // bytes of `table` that are built, at most 256
};

// The library-wide cache of built tables: entries in use are slots[0..used), oldest
// first. Guarded by the library-wide lock that every export holds.
struct XlatCache {
    XlatCacheEntry entries[kXlatCacheEntries];
    XlatCacheEntry *slots[kXlatCacheEntries];
    size_t used;
};
XlatCache g_cache = {{}, {&g_cache.entries[0], &g_cache.entries[1], &g_cache.entries[2]}, 0};

// Lowest byte of `table` whose value is u; -1 when none (an unmapped byte never matches).
int FindByte(const uint16_t *table, uint16_t u) {
    if (u == kNoUnicode) return -1;
    for (int j = 0; j < 256; ++j)
        if (table[j] == u) return j;
    return -1;
}

}  // namespace

uint8_t FallbackByte(uint16_t u, const uint16_t *target, uint8_t defaultByte) {
    return static_cast<uint8_t>(FallbackCode(
        u, [target](uint16_t v) { return FindByte(target, v); }, defaultByte));
}

namespace {

bool BuildXlatTable(XlatCacheEntry *entry) {
    const uint16_t n = entry->valid;
    if (n > 256) return false;
    if (n == 0) return true;
    if (entry->source == CharSetIdentity || entry->target == CharSetIdentity) {
        std::memcpy(entry->table, IdentityTable.data(), n);
        return true;
    }
    // Copy the source table before loading the target, so that both stay valid even
    // when the second load reuses the slot of the first.
    uint16_t src[256];
    const uint16_t *s = LoadUnicodeTable(entry->source);
    if (!s) return false;
    std::memcpy(src, s, sizeof src);
    const uint16_t *dst = LoadUnicodeTable(entry->target);
    if (!dst) return false;

    for (uint16_t i = 0; i < n; ++i) {
        const uint16_t u = src[i];
        int j = FindByte(dst, u);
        if (j >= 0) {
            // A space always maps to 20h when the target holds it there, even where the
            // target also gives it to 00h or FFh.
            if (u == 0x0020 && dst[0x20] == 0x0020) j = 0x20;
            entry->table[i] = static_cast<uint8_t>(j);
        } else if (i < 32 && (entry->buildFlags & XB_KEEP_CONTROLS)) {
            entry->table[i] = static_cast<uint8_t>(i);
        } else if (entry->buildFlags & XB_FALLBACK) {
            entry->table[i] = FallbackByte(u, dst, entry->defaultByte);
        } else {
            entry->table[i] = entry->defaultByte;
        }
    }
    return true;
}

}  // namespace

const uint8_t *GetXlatTable(uint16_t source, uint16_t target, uint16_t length, uint8_t defaultByte,
                            uint16_t buildFlags) {
    for (size_t k = 0; k < g_cache.used; ++k) {
        XlatCacheEntry *e = g_cache.slots[k];
        if (e->source == source && e->target == target && e->defaultByte == defaultByte &&
            e->buildFlags == buildFlags && e->valid >= length)
            return e->table;
    }
    // Claim an entry: the next free one, or the oldest, which moves to the end.
    size_t k;
    if (g_cache.used < kXlatCacheEntries) {
        k = g_cache.used++;
    } else {
        XlatCacheEntry *oldest = g_cache.slots[0];
        for (size_t m = 1; m < kXlatCacheEntries; ++m) g_cache.slots[m - 1] = g_cache.slots[m];
        g_cache.slots[kXlatCacheEntries - 1] = oldest;
        k = kXlatCacheEntries - 1;
    }
    XlatCacheEntry *e = g_cache.slots[k];
    e->source = source;
    e->target = target;
    e->defaultByte = defaultByte;
    e->buildFlags = buildFlags;
    e->valid = length;
    if (!BuildXlatTable(e)) {
        // The claimed entry goes out of use again: it leaves the order of entries in use.
        for (size_t m = k + 1; m < g_cache.used; ++m) g_cache.slots[m - 1] = g_cache.slots[m];
        g_cache.slots[g_cache.used - 1] = e;
        --g_cache.used;
        return nullptr;
    }
    return e->table;
}

size_t XlatCacheContents(XlatCacheKey out[3]) {
    for (size_t k = 0; k < g_cache.used; ++k) {
        const XlatCacheEntry *e = g_cache.slots[k];
        out[k] = {e->source, e->target, e->defaultByte, e->buildFlags, e->valid};
    }
    return g_cache.used;
}

void ResetXlatCache() { g_cache.used = 0; }

uint8_t MapOneChar(uint8_t c, const uint8_t *table, uint16_t flags) {
    char b = static_cast<char>(c);
    if (flags & XF_OEM_IN) OemToAnsiBuff(&b, &b, 1);
    if (table) b = static_cast<char>(table[static_cast<uint8_t>(b)]);
    if ((flags & XF_OEM_OUT) && !(flags & XF_OEM_IN)) AnsiToOemBuff(&b, &b, 1);
    return static_cast<uint8_t>(b);
}

uint16_t ApplyNationalSet(uint8_t *fileTable, uint16_t source, uint16_t target, uint16_t flags,
                          uint16_t variant) {
    if (variant == 0 || variant >= NationalVariantCount) return ACCENT_NONE;
    bool applied = false;
    if (flags & XF_NATIONAL_OUT) {
        if (const NationalSetTable *ns = NationalSets(target)) {
            const auto &r0 = (*ns->rows)[0];
            const auto &rn = (*ns->rows)[variant];
            // The reverse table finds the source byte that gives each national character.
            // It is built without fallbacks: a character that the source lacks gives 20h
            // and is passed over, where a fallback would hand its position to a plain
            // letter ("A" for A tilde, "O" for O stroke from 437).
            uint8_t reverse[256];
            const uint8_t *y = GetXlatTable(target, source, 256, 0x20, XB_KEEP_CONTROLS);
            if (y) std::memcpy(reverse, y, sizeof reverse);
            uint16_t swapped = flags & ~(XF_OEM_IN | XF_OEM_OUT);
            if (flags & XF_OEM_IN) swapped |= XF_OEM_OUT;
            if (flags & XF_OEM_OUT) swapped |= XF_OEM_IN;
            for (uint16_t k = 0; k < ns->columns; ++k) {
                uint8_t c = MapOneChar(rn[k], y ? reverse : nullptr, swapped);
                if (c != 0x20) fileTable[c] = r0[k];
            }
            // Row 2 holds 66h in the column of 7Ch; "f" always stays itself.
            fileTable[0x66] = 0x66;
            applied = true;
        }
    }
    if (flags & XF_NATIONAL_IN) {
        if (const NationalSetTable *ns = NationalSets(source)) {
            const auto &r0 = (*ns->rows)[0];
            const auto &rn = (*ns->rows)[variant];
            for (uint16_t k = 0; k < ns->columns; ++k) fileTable[r0[k]] = rn[k];
            if (source == 5 && variant == 2) {
                fileTable[0x7B] = 0x22;
                fileTable[0x7E] = 0x27;
            } else if (source == 5 && variant == 6) {
                fileTable[0x7E] = 0x22;
            }
            applied = true;
        }
    }
    if (applied && (source == 6 || target == 6)) {
        if (variant == 5 || variant == 6) return ACCENT_CIRCUMFLEX;
        if (variant == 12 || variant == 15) return ACCENT_ACUTE;
    }
    return ACCENT_NONE;
}

uint16_t BuildFileTable(uint16_t source, uint16_t target, uint16_t flags, uint16_t variant,
                        uint8_t *fileTable) {
    uint8_t x[256];
    const uint8_t *cached = GetXlatTable(source, target, 256, 0x20, XB_FALLBACK | XB_KEEP_CONTROLS);
    if (cached) std::memcpy(x, cached, sizeof x);

    std::memcpy(fileTable, IdentityTable.data(), 256);
    uint16_t accentMode = ACCENT_NONE;
    if (flags & XF_NATIONAL_IN)
        accentMode = ApplyNationalSet(fileTable, source, target, flags & ~XF_NATIONAL_OUT, variant);
    for (int i = 0; i < 256; ++i)
        fileTable[i] = MapOneChar(fileTable[i], cached ? x : nullptr, flags);
    if (flags & XF_NATIONAL_OUT) {
        uint16_t m = ApplyNationalSet(fileTable, source, target, flags & ~XF_NATIONAL_IN, variant);
        if (m != ACCENT_NONE) accentMode = m;
    }
    return accentMode;
}

}  // namespace txf

extern "C" TXFILE_API int16_t TXFILESETUPXLAT(uint16_t source, uint16_t target, uint8_t *lpTable,
                                              uint16_t length, uint16_t defaultChar,
                                              uint16_t buildFlags) {
    txf::ExportLock lock;
    if (!lpTable || length > 256) {
        txf::SetError(txf::ERR_INTERNAL);
        return 0;
    }
    if (length == 0) return 1;
    const uint8_t *x = txf::GetXlatTable(source, target, length,
                                         static_cast<uint8_t>(defaultChar & 0xFF), buildFlags);
    if (!x) return 0;
    std::memcpy(lpTable, x, length);
    return 1;
}
