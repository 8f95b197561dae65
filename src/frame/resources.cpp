// The string table and the registry of binary resources.
#include "frame/resources.h"

#include <cstring>
#include <vector>

#include "frame/windows.h"

namespace txf {

namespace {

// Holds only the caller's pointer, so a registered array must stay alive as long as lookups can
// happen.
struct ResourceTable {
    const ResourceEntry *entries;
    size_t count;
};

std::vector<ResourceTable> &Tables() {
    static auto *tables = new std::vector<ResourceTable>;  // never destroyed
    return *tables;
}

std::vector<void (*)()> &UnloadHandlers() {
    static auto *handlers = new std::vector<void (*)()>;  // never destroyed
    return *handlers;
}

}  // namespace

int16_t LoadString(uint16_t number, char *buf, uint16_t size) {
    if (number >= kMessageCount || !buf || size == 0) return 0;
    const char *text = kMessages[number];
    size_t n = std::strlen(text);
    // Keeps room for the NUL: a five-character text with size 5 is cut to four, and size 1 yields
    // an empty string and 0.
    if (n > static_cast<size_t>(size - 1)) n = size - 1;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return static_cast<int16_t>(n);
}

void RegisterResourceTable(const ResourceEntry *entries, size_t count) {
    ExportLock lock;
    // Tables are told apart by address, not content; a repeated call is ignored even if its count
    // differs.
    for (const ResourceTable &t : Tables())
        if (t.entries == entries) return;
    Tables().push_back(ResourceTable{entries, count});
}

const uint8_t *FindResource(uint16_t number, uint32_t *size) {
    ExportLock lock;
    for (const ResourceTable &t : Tables())
        for (size_t i = 0; i < t.count; ++i)
            if (t.entries[i].number == number) {
                if (size) *size = t.entries[i].size;
                return t.entries[i].data;
            }
    // A miss also writes the size, so the caller never reads a stale one.
    if (size) *size = 0;
    return nullptr;
}

void AddUnloadHandler(void (*handler)()) {
    ExportLock lock;
    for (auto h : UnloadHandlers())
        if (h == handler) return;
    UnloadHandlers().push_back(handler);
}

void RunUnloadHandlers() {
    ExportLock lock;
    // The lock is recursive, so handlers may call locking services such as GlobalFree. They must
    // not add new handlers, as growing the vector would invalidate this loop. The list is kept, so
    // a second run calls them again.
    for (auto h : UnloadHandlers()) h();
}

}  // namespace txf
