// The two conversion tables of set 60: loaded from resources 83 and 84 into movable
// global memory on first use, kept locked until released.
#include <cstring>

#include "doublebyte/dbcs.h"
#include "frame/windows.h"

namespace txf {

// Serves single entries of the two tables of set 60. Each table has a slot that is filled from its
// resource on the first lookup and then stays in locked global memory, so later lookups only index
// it. Releasing a slot empties it, and the next lookup loads the table again.
extern const ResourceEntry kSet60Resources[2];  // resources/set60_tables.cpp

namespace {

// Handle 0 means not loaded; `data` is valid only while the handle stays locked.
struct LoadedTable {
    uint32_t handle;
    const uint8_t *data;
};

// Library-wide: one slot per table, empty at start.
LoadedTable gMicroToHost;
LoadedTable gHostToMicro;

void Release(LoadedTable *t) {
    if (t->handle == 0) return;
    GlobalUnlock(t->handle);
    GlobalFree(t->handle);
    // Makes a second release do nothing and the next Entry call load afresh.
    t->handle = 0;
    t->data = nullptr;
}

bool Entry(LoadedTable *t, uint16_t resource, uint16_t bytes, uint16_t index, uint16_t *code) {
    if (t->handle == 0 && !LoadDbcsTable(resource, bytes, &t->handle, &t->data)) return false;
    // `bytes` counts bytes and an entry takes two, low byte first, so 40320 bytes allow indexes 0
    // to 20159.
    if (index >= bytes / 2) return false;
    *code = static_cast<uint16_t>(t->data[2 * index] | (t->data[2 * index + 1] << 8));
    return true;
}

}  // namespace

int16_t LoadDbcsTable(uint16_t resource, uint16_t expected, uint32_t *handle,
                      const uint8_t **table) {
    *handle = 0;
    *table = nullptr;
    if (resource != MicroToHostResource && resource != HostToMicroResource) return 0;
    // The static initializer registers the resources once, on the first valid request.
    static const bool registered = (RegisterResourceTable(kSet60Resources, 2), true);
    (void)registered;
    uint32_t size = 0;
    const uint8_t *res = FindResource(resource, &size);
    if (!res || size < 2) return 0;
    uint16_t count = static_cast<uint16_t>(res[0] | (res[1] << 8));
    // The leading word counts the bytes after itself; it must match the expected size and the
    // resource must really hold that many.
    if (count != expected || size - 2 < count) return 0;
    uint32_t h = GlobalAlloc(count);
    if (h == 0) return 0;
    void *p = GlobalLock(h);
    if (!p) {
        // Freed here because the caller gets handle 0 and could not free it.
        GlobalFree(h);
        return 0;
    }
    std::memcpy(p, res + 2, count);
    *handle = h;
    *table = static_cast<const uint8_t *>(p);
    AddUnloadHandler(ReleaseDbcsTables);
    return 1;
}

bool MicroToHostEntry(uint16_t index, uint16_t *code) {
    return Entry(&gMicroToHost, MicroToHostResource, MicroToHostBytes, index, code);
}

bool HostToMicroEntry(uint16_t index, uint16_t *code) {
    return Entry(&gHostToMicro, HostToMicroResource, HostToMicroBytes, index, code);
}

void ReleaseMicroToHostTable() { Release(&gMicroToHost); }
void ReleaseHostToMicroTable() { Release(&gHostToMicro); }

void ReleaseDbcsTables() {
    Release(&gMicroToHost);
    Release(&gHostToMicro);
}

}  // namespace txf
