// Buffer and file-name translation: the internal routines behind
// TXFILETRANSLATEBUFFEREXT and TXFILETRANSLATEFILENAMEEXT.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

// Bytes of an escaped or translated name, NUL included: the library's name buffers.
constexpr uint16_t NameEscapeLimit = 128;

// The file object with no stream whose xlat field points at a temporary state for one
// call, so that the reader and writer run on caller memory.
FileObject *ScratchFileObject();

// Copies at most dstSize - 1 bytes through the table of source to target (when XF_ENABLE
// is given and the sets differ) and a NUL; XF_OEM_IN converts the source in place first,
// XF_OEM_OUT the destination afterwards. srcLen < 0: the source is NUL-terminated.
void SimpleTranslate(char *lpSrc, int16_t srcLen, char *lpDst, int16_t dstSize, uint16_t source,
                     uint16_t target, uint16_t flags);
// Runs the state's reader (PC-to-host double-byte, national target) or writer over caller
// memory; the destination always ends with a NUL within dstSize bytes.
void StreamTranslate(char *lpSrc, int16_t srcLen, char *lpDst, int16_t dstSize,
                     struct XlatState *state);
// Name escaping: from 51, bytes of 80h and above become "__" and two hex digits; to 51,
// such escapes are read back; otherwise a plain translation. The destination holds at
// most NameEscapeLimit bytes, NUL included.
void EscapeFileName(char *lpSrc, char *lpDst, uint16_t source, uint16_t target, uint16_t flags);

}  // namespace txf
