// txfile_compress_status: whether a file's decoder stands where a compressed stream may
// end. It only reads the CompressState the decoders leave between two writes.
#include "compression/compress_state.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "streams/file_object.h"
#include "txfile_ext.h"

namespace txf {

namespace {

// The adaptive decoder between two bytes: 1 when no bits of a code are held, 0 when a
// code is unfinished, -1 for fields no stream leads to.
int AdaptiveBoundary(const CompressState &cs) {
    switch (cs.decodePhase) {
        case 0:
            return 1;
        case 1:  // the class field; all three bits still wanted is a boundary
            return cs.fieldBits == 3 ? 1 : cs.fieldBits >= 1 && cs.fieldBits <= 2 ? 0 : -1;
        case 2:
            return cs.fieldBits >= 1 && cs.fieldBits <= 7 ? 0 : -1;
        case 3:  // the eleventh bit: still wanted, or taken as the end code
            return cs.fieldBits <= 1 ? 0 : -1;
        default:
            return -1;
    }
}

void Describe(const CompressState &cs, txfile_compress_info *info) {
    info->method = cs.method;
    bool whole = false, damaged = false;
    switch (cs.method) {
        case COMPRESS_SPACES:
            whole = cs.spaceState == 0;  // 3: the byte after 0xFE is owed
            damaged = cs.spaceState != 0 && cs.spaceState != 3;
            break;
        case COMPRESS_REPEATS:
            whole = cs.repState == 0;  // 3, 4: the count or the byte of 0x7E k b is owed
            damaged = cs.repState != 0 && cs.repState != 3 && cs.repState != 4;
            break;
        case COMPRESS_TEXT:
        case COMPRESS_RAW: {
            const bool ended = cs.decodePhase == 3 && cs.fieldBits == 0;
            const int boundary = AdaptiveBoundary(cs);
            // The encoder always sends the count after three equal symbols, and method 4's
            // symbols are space-code bytes, which must not end after 0xFE.
            const bool owed =
                cs.runState == 3 || (cs.method == COMPRESS_TEXT && cs.spaceState == 3);
            info->ended = ended ? 1 : 0;
            whole = (ended || boundary == 1) && !owed;
            damaged = boundary < 0 || cs.runState > 3 ||
                      (cs.method == COMPRESS_TEXT && cs.spaceState != 0 && cs.spaceState != 3);
            break;
        }
        default:  // a method the writes refuse
            damaged = true;
            break;
    }
    info->complete = whole ? 1 : 0;
    info->damaged = damaged ? 1 : 0;
}

}  // namespace

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t txfile_compress_status(uint16_t handle, txfile_compress_info *info) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return ERR_INVALID_HANDLE;
    if (!info) {
        SetError(ERR_INTERNAL);
        return ERR_INTERNAL;
    }
    *info = txfile_compress_info{0, 1, 0, 0};
    if ((fo->flags & FO_COMPRESS) && fo->compress) Describe(*fo->compress, info);
    return 0;
}
