// Placeholder until the translating reader and writer land: no file carries FO_XLAT yet.
#include "streams/layer_hooks.h"

namespace txf {

int16_t XlatGetByte(FileObject *) {
    SetError(ERR_MISC);
    return ByteFailed;
}
int16_t XlatPutByte(FileObject *, int16_t) {
    SetError(ERR_MISC);
    return ByteFailed;
}
int16_t XlatReadBlock(FileObject *, uint8_t *, uint16_t, uint16_t *) {
    SetError(ERR_MISC);
    return 0;
}
int16_t XlatWriteBlock(FileObject *, const uint8_t *, uint16_t, uint16_t *) {
    SetError(ERR_MISC);
    return 0;
}
void FreeXlatState(XlatState *) {}

}  // namespace txf
