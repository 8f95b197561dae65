// The local heap: zero-filled blocks behind 16-bit identifiers that remember their
// kind, within a byte budget; and the movable global blocks.
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "frame/host_config.h"
#include "frame/windows.h"
#include "txfile_host.h"

namespace txf {

namespace {

struct Block {
    void *data = nullptr;
    size_t size = 0;
    HeapKind kind = HeapKind::Any;
};

struct LocalHeap {
    std::vector<Block> blocks = std::vector<Block>(65536);
    std::unordered_map<const void *, uint16_t> byAddress;
    uint16_t cursor = 0;  // last identifier given out; the next search starts after it
    size_t inUse = 0;
    size_t live = 0;
};

LocalHeap &Heap() {
    // Never destroyed: blocks outlive static destruction (threads may end after it).
    static auto *heap = new LocalHeap;
    return *heap;
}

struct GlobalBlock {
    void *data = nullptr;
    size_t size = 0;
    unsigned locks = 0;
};

std::map<uint32_t, GlobalBlock> &GlobalBlocks() {
    static auto *blocks = new std::map<uint32_t, GlobalBlock>;  // never destroyed
    return *blocks;
}
uint32_t g_nextGlobal = 0;

}  // namespace

// Identifiers cycle through the whole 16-bit space, so a freed one is not given out
// again soon and a stale handle is refused rather than reaching a new record.
uint16_t LocalAlloc(HeapKind kind, size_t size) {
    ExportLock lock;
    LocalHeap &h = Heap();
    if (CountAllocationFails()) return 0;
    if (h.live >= 65535) return 0;
    size_t budget = Host().heapBudget;
    if (size > budget || h.inUse > budget - size) return 0;
    void *p = std::calloc(1, size ? size : 1);
    if (!p) return 0;
    uint16_t id = h.cursor;
    do {
        id = static_cast<uint16_t>(id + 1);
    } while (id == 0 || h.blocks[id].data);
    h.cursor = id;
    h.blocks[id] = Block{p, size, kind};
    h.byAddress[p] = id;
    h.inUse += size;
    ++h.live;
    return id;
}

void *LocalLock(uint16_t id, HeapKind kind) {
    if (id == 0) return nullptr;
    ExportLock lock;
    const Block &b = Heap().blocks[id];
    if (!b.data) return nullptr;
    if (kind != HeapKind::Any && b.kind != kind) return nullptr;
    return b.data;
}

void LocalFree(uint16_t id) {
    if (id == 0) return;
    ExportLock lock;
    LocalHeap &h = Heap();
    Block &b = h.blocks[id];
    if (!b.data) return;
    h.byAddress.erase(b.data);
    std::free(b.data);
    h.inUse -= b.size;
    --h.live;
    b = Block{};
}

uint16_t LocalHandleOf(const void *p) {
    if (!p) return 0;
    ExportLock lock;
    auto it = Heap().byAddress.find(p);
    return it == Heap().byAddress.end() ? 0 : it->second;
}

void *LocalAllocPtr(HeapKind kind, size_t size) {
    ExportLock lock;
    return LocalLock(LocalAlloc(kind, size), HeapKind::Any);
}

void LocalFreePtr(void *p) {
    ExportLock lock;
    LocalFree(LocalHandleOf(p));
}

uint32_t GlobalAlloc(size_t size) {
    ExportLock lock;
    void *p = std::calloc(1, size ? size : 1);
    if (!p) return 0;
    auto &blocks = GlobalBlocks();
    do {
        ++g_nextGlobal;
    } while (g_nextGlobal == 0 || blocks.count(g_nextGlobal));
    blocks[g_nextGlobal] = GlobalBlock{p, size, 0};
    return g_nextGlobal;
}

void *GlobalLock(uint32_t handle) {
    ExportLock lock;
    auto it = GlobalBlocks().find(handle);
    if (it == GlobalBlocks().end()) return nullptr;
    ++it->second.locks;
    return it->second.data;
}

void GlobalUnlock(uint32_t handle) {
    ExportLock lock;
    auto it = GlobalBlocks().find(handle);
    if (it != GlobalBlocks().end() && it->second.locks) --it->second.locks;
}

void GlobalFree(uint32_t handle) {
    ExportLock lock;
    auto it = GlobalBlocks().find(handle);
    if (it == GlobalBlocks().end()) return;
    std::free(it->second.data);
    GlobalBlocks().erase(it);
}

}  // namespace txf

extern "C" TXFILE_API int txfile_host_set_heap_budget(size_t bytes) {
    txf::ExportLock lock;
    txf::Host().heapBudget = bytes;
    return 0;
}

extern "C" TXFILE_API size_t txfile_host_heap_in_use(void) {
    txf::ExportLock lock;
    return txf::Heap().inUse;
}

extern "C" TXFILE_API size_t txfile_host_heap_blocks(void) {
    txf::ExportLock lock;
    return txf::Heap().live;
}
