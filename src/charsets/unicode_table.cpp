// The Unicode-table cache: six slots filled from the library's resources of type 108h.
// A load into a full cache drops the oldest load; hits leave the order alone.
#include "charsets/unicode_table.h"

#include <cstring>

namespace txf {

namespace {

struct UnicodeSlot {
    CharSetId id;
    uint16_t table[256];
};

// Library-wide cache, empty when the library is loaded, never released.
struct UnicodeCache {
    UnicodeSlot buffers[kUnicodeCacheSlots];
    UnicodeSlot *order[kUnicodeCacheSlots];  // order[0] is the oldest load
    size_t used;
};

UnicodeCache cache;

UnicodeSlot *ClaimSlot() {
    if (cache.used < kUnicodeCacheSlots) {
        // The free buffers are the ones no slot in use points at.
        for (UnicodeSlot &b : cache.buffers) {
            bool taken = false;
            for (size_t i = 0; i < cache.used; ++i) taken |= cache.order[i] == &b;
            if (!taken) return cache.order[cache.used++] = &b;
        }
    }
    UnicodeSlot *dropped = cache.order[0];
    std::memmove(&cache.order[0], &cache.order[1],
                 (kUnicodeCacheSlots - 1) * sizeof cache.order[0]);
    cache.order[kUnicodeCacheSlots - 1] = dropped;
    return dropped;
}

}  // namespace

bool ReadUnicodeTable(CharSetId id, uint16_t out[256]) {
    static const bool registered = [] {
        size_t count = 0;
        const ResourceEntry *entries = UnicodeTableResources(&count);
        RegisterResourceTable(entries, count);
        return true;
    }();
    (void)registered;
    // Resources 83 and 84 are the double-byte conversion tables, not Unicode tables.
    if (id == 83 || id == 84) return false;
    uint32_t size = 0;
    const uint8_t *data = FindResource(id, &size);
    if (!data || size < kUnicodeTableBytes) return false;
    for (size_t i = 0; i < 256; ++i)
        out[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return true;
}

const uint16_t *LoadUnicodeTable(CharSetId id) {
    id = UnicodeTableIdFor(id);
    for (size_t i = 0; i < cache.used; ++i)
        if (cache.order[i]->id == id) return cache.order[i]->table;
    if (id == kCharSetUnicode) return nullptr;

    UnicodeSlot *slot = ClaimSlot();
    slot->id = id;
    if (!ReadUnicodeTable(id, slot->table)) {
        // The slot just claimed is the last in use: it goes out of use again.
        --cache.used;
        return nullptr;
    }
    return slot->table;
}

size_t UnicodeCacheContents(CharSetId out[kUnicodeCacheSlots]) {
    for (size_t i = 0; i < cache.used; ++i) out[i] = cache.order[i]->id;
    return cache.used;
}

void ResetUnicodeCache() { cache = UnicodeCache{}; }

}  // namespace txf
