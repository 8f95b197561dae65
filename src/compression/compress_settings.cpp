// Choosing a file's compression method or record framing, and the life of its state.
#include "compression/compress_state.h"
#include "frame/windows.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"

namespace txf {

// A new state for `method`, or nullptr when the local heap has no room.
CompressState *NewCompressState(uint16_t method) {
    auto *state = LocalNew<CompressState>(HeapKind::CompressState);
    if (state) InitCompressState(state, method);
    return state;
}

void FreeCompressState(CompressState *state) {
    if (state) LocalFreePtr(state);
}

uint16_t CompressBytesWritten(CompressState *state, uint32_t *out) {
    if (!state) return ERR_INVALID_HANDLE;
    if (state->bytesOut > UINT32_MAX) return ERR_MISC;  // past what the answer can hold
    if (out) *out = static_cast<uint32_t>(state->bytesOut);
    return 0;
}

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t TXFILESETCOMPRESSION(uint16_t handle, uint16_t method) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);  // records 11 itself
    if (!fo) return ERR_INVALID_HANDLE;
    if (method == COMPRESS_OFF) {
        // Record framing, once on, stays on until the file is closed.
        if (fo->flags & FO_COMPRESS) {
            FreeCompressState(fo->compress);
            fo->compress = nullptr;
            fo->flags &= static_cast<uint16_t>(~FO_COMPRESS);
        }
        return 0;
    }
    if (fo->flags & (FO_COMPRESS | FO_RECORDS)) {
        SetError(ERR_COMPRESS_CONFLICT);
        return ERR_COMPRESS_CONFLICT;
    }
    if (method == COMPRESS_RECORDS) {
        fo->recordLength = -1;
        fo->recordsEnded = 0;
        fo->flags |= FO_RECORDS;
        return 0;
    }
    // Any other value is kept; reads and writes of the file then fail with error 9.
    CompressState *state = NewCompressState(method);
    if (!state) {
        SetError(ERR_NO_MEMORY);
        return ERR_NO_MEMORY;
    }
    fo->compress = state;
    fo->flags |= FO_COMPRESS;
    return 0;
}
