// Placeholder until compression lands: no file carries FO_COMPRESS or FO_RECORDS yet.
#include "streams/layer_hooks.h"

namespace txf {

int16_t CompressedRead(FileObject *, uint8_t *, uint16_t, uint16_t *) {
    SetError(ERR_MISC);
    return 0;
}
int16_t CompressedWrite(FileObject *, const uint8_t *, uint16_t, uint16_t *) {
    SetError(ERR_MISC);
    return 0;
}
void FreeCompressState(CompressState *) {}
uint16_t CompressBytesWritten(CompressState *, uint32_t *) { return ERR_INVALID_HANDLE; }

}  // namespace txf
