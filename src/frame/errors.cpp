// The per-task error state, the DOS error map, and the error and exit exports.
#include "frame/errors.h"

#include <cstdlib>

#include "frame/windows.h"
#include "txfile.h"

namespace txf {

namespace {

struct ErrorRecord {
    uint32_t task;
    uint16_t code;
    uint16_t next;
};

uint16_t g_errorHead = 0;

ErrorRecord *FindRecord(uint32_t task) {
    for (uint16_t id = g_errorHead; id;) {
        auto *r = static_cast<ErrorRecord *>(LocalLock(id, HeapKind::ErrorRecord));
        if (!r) return nullptr;
        if (r->task == task) return r;
        id = r->next;
    }
    return nullptr;
}

struct DosErrorPair {
    uint16_t dos;
    uint16_t code;
};

constexpr DosErrorPair kDosErrorMap[] = {
    {0, 0}, {2, 5}, {3, 6}, {4, 8}, {5, 1}, {6, 4}, {15, 3}, {16, 20}, {80, 2},
};

}  // namespace

void SetError(uint16_t code) {
    ExportLock lock;
    uint32_t task = GetCurrentTask();
    if (task == 0) return;  // a thread without a task number: as with no room
    if (ErrorRecord *r = FindRecord(task)) {
        r->code = code;
        return;
    }
    uint16_t id = LocalAlloc(HeapKind::ErrorRecord, sizeof(ErrorRecord));
    if (!id) return;  // no room: the code is dropped
    auto *r = static_cast<ErrorRecord *>(LocalLock(id, HeapKind::ErrorRecord));
    r->task = task;
    r->code = code;
    r->next = g_errorHead;
    g_errorHead = id;
}

uint16_t GetError() {
    ExportLock lock;
    uint32_t task = GetCurrentTask();
    ErrorRecord *r = task ? FindRecord(task) : nullptr;
    return r ? r->code : 0;
}

bool HasErrorRecord(uint16_t task) {
    ExportLock lock;
    return FindRecord(task) != nullptr;
}

// Unlinks and frees the task's record, so that a task that has ended leaves nothing in
// the heap and its number can be given out again.
void ReleaseErrorRecord(uint16_t task) {
    ExportLock lock;
    uint16_t *link = &g_errorHead;
    while (uint16_t id = *link) {
        auto *r = static_cast<ErrorRecord *>(LocalLock(id, HeapKind::ErrorRecord));
        if (!r) return;
        if (r->task == task) {
            *link = r->next;
            LocalFree(id);
            return;
        }
        link = &r->next;
    }
}

uint16_t MapDosError(uint16_t dosCode) {
    for (const DosErrorPair &p : kDosErrorMap)
        if (p.dos == dosCode) return p.code;
    return ERR_MISC;
}

void RunUnloadHandlers();

}  // namespace txf

extern "C" {

TXFILE_API void TXFILEERRORCLEAR(void) {
    txf::ExportLock lock;
    txf::SetError(txf::ERR_NONE);
}

TXFILE_API uint16_t TXFILEERRORVAL(void) {
    txf::ExportLock lock;
    return txf::GetError();
}

TXFILE_API int16_t TXFILEERRORSTRING(int16_t code, char *buffer, uint16_t size) {
    txf::ExportLock lock;
    int number = std::abs(static_cast<int>(code));
    if (number > 0xFFFF) return 0;
    return txf::LoadString(static_cast<uint16_t>(number), buffer, size);
}

TXFILE_API int16_t WEP(int16_t exitCode) {
    txf::ExportLock lock;
    (void)exitCode;
    txf::RunUnloadHandlers();
    return 1;
}

}  // extern "C"
