// Translation of caller buffers and file names between two character sets, with the
// same tables and the same reader and writer as a translating file.
#include "charsets/buffer_translate.h"

#include <cstring>

#include "charsets/xlat_state.h"
#include "charsets/xlat_table.h"
#include "frame/windows.h"
#include "streams/layer_hooks.h"
#include "txfile.h"

namespace txf {

namespace {

// The file object through which the reader and writer run on caller memory: no stream,
// no layer flags, and an XlatState only for the length of one call. Guarded by the
// library-wide lock that every export holds.
FileObject g_scratchFileObject{};

bool IsDoubleByteCall(uint16_t source, uint16_t target) {
    for (uint16_t id : {source, target})
        if (id == 51 || id == 59 || id == 61 || id == 62) return true;
    return false;
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint16_t Length(const char *s, int16_t len) {
    if (len >= 0) return static_cast<uint16_t>(len);
    size_t n = std::strlen(s);
    return n > 0x7FFF ? 0x7FFF : static_cast<uint16_t>(n);
}

}  // namespace

FileObject *ScratchFileObject() { return &g_scratchFileObject; }

void SimpleTranslate(char *lpSrc, int16_t srcLen, char *lpDst, int16_t dstSize, uint16_t source,
                     uint16_t target, uint16_t flags) {
    if (!lpSrc || !lpDst) return;
    // Without room for the NUL nothing can be written.
    if (dstSize <= 0) return;
    uint16_t count = Length(lpSrc, srcLen);
    if (count > dstSize - 1) count = static_cast<uint16_t>(dstSize - 1);
    if (flags & XF_OEM_IN) OemToAnsiBuff(lpSrc, lpSrc, count);
    const uint8_t *x = nullptr;
    if (source != target && (flags & XF_ENABLE))
        x = GetXlatTable(source, target, 256, 0x20, XB_FALLBACK | XB_KEEP_CONTROLS);
    const auto *src = reinterpret_cast<const uint8_t *>(lpSrc);
    auto *dst = reinterpret_cast<uint8_t *>(lpDst);
    if (x) {
        for (uint16_t i = 0; i < count; ++i) dst[i] = x[src[i]];
    } else {
        std::memmove(dst, src, count);
    }
    dst[count] = 0;
    if (flags & XF_OEM_OUT) AnsiToOemBuff(lpDst, lpDst, count);
}

void StreamTranslate(char *lpSrc, int16_t srcLen, char *lpDst, int16_t dstSize, XlatState *state) {
    if (!lpSrc || !lpDst || dstSize <= 0) return;
    const uint16_t n = Length(lpSrc, srcLen);
    auto *src = reinterpret_cast<uint8_t *>(lpSrc);
    auto *dst = reinterpret_cast<uint8_t *>(lpDst);
    FileObject *fo = ScratchFileObject();
    fo->xlat = state;
    if (state->flags & (XF_MICRO_TO_HOST | XF_NATIONAL_OUT)) {
        // The reader does the work: it may give more bytes than it takes.
        state->memCursor = src;
        state->memEnd = src + n;
        uint16_t stored = 0;
        while (stored < dstSize - 1) {
            int16_t v = XlatGetByte(fo);
            if (v < 0) break;
            dst[stored++] = static_cast<uint8_t>(v & 0xFF);
        }
        dst[stored] = 0;
    } else {
        state->memCursor = dst;
        state->memEnd = dst + (dstSize - 1);
        for (uint16_t i = 0; i < n; ++i)
            if (XlatPutByte(fo, src[i]) < 0) break;
        *state->memCursor = 0;
    }
    // Whatever the state still holds (an accent, a shift sequence) is dropped with it.
    state->memCursor = nullptr;
    state->memEnd = nullptr;
    fo->xlat = nullptr;
}

void EscapeFileName(char *lpSrc, char *lpDst, uint16_t source, uint16_t target, uint16_t flags) {
    if (!lpSrc || !lpDst) return;
    const auto *src = reinterpret_cast<const uint8_t *>(lpSrc);
    // The destination is a name buffer: at most NameEscapeLimit - 1 bytes and a NUL, and a
    // cut falls only between whole escapes.
    constexpr size_t room = NameEscapeLimit - 1;
    size_t o = 0;
    if (source == 51) {
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; src[i] != 0; ++i) {
            uint8_t f = src[i];
            if (f >= 0x80) {
                if (o + 4 > room) break;
                lpDst[o++] = '_';
                lpDst[o++] = '_';
                lpDst[o++] = kHex[f >> 4];
                lpDst[o++] = kHex[f & 0x0F];
            } else {
                if (o + 1 > room) break;
                lpDst[o++] = static_cast<char>(f & 0x7F);
            }
        }
        lpDst[o] = 0;
    } else if (target == 51) {
        size_t i = 0;
        while (src[i] != 0 && o < room) {
            // "__00" would cut the name at a NUL: it is copied as it stands.
            if (src[i] == '_' && src[i + 1] == '_' && src[i + 2] != 0 && src[i + 3] != 0 &&
                HexValue(src[i + 2]) >= 0 && HexValue(src[i + 3]) >= 0 &&
                HexValue(src[i + 2]) + HexValue(src[i + 3]) != 0) {
                lpDst[o++] = static_cast<char>(HexValue(src[i + 2]) * 16 + HexValue(src[i + 3]));
                i += 4;
            } else {
                lpDst[o++] = static_cast<char>(src[i++]);
            }
        }
        lpDst[o] = 0;
    } else {
        // No escaping across single-byte sets: a plain translation of the whole name.
        SimpleTranslate(lpSrc, -1, lpDst, NameEscapeLimit, source, target, flags);
    }
}

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t TXFILETRANSLATEBUFFEREXT(char *lpSrc, int16_t srcLen, char *lpDst,
                                                       int16_t dstSize, uint16_t source,
                                                       uint16_t target, uint16_t flags,
                                                       uint16_t variant) {
    ExportLock lock;
    if (!lpSrc || !lpDst) {
        SetError(ERR_INTERNAL);
        return ERR_INTERNAL;
    }
    if (!IsDoubleByteCall(source, target) && (variant == 0 || (flags == 0 && source == target))) {
        SimpleTranslate(lpSrc, srcLen, lpDst, dstSize, source, target, flags);
        return 0;
    }
    uint16_t error = ERR_NONE;
    XlatState *st = NewXlatState(source, target, flags, variant, &error);
    if (!st) {
        SetError(error);
        return static_cast<int16_t>(error);
    }
    StreamTranslate(lpSrc, srcLen, lpDst, dstSize, st);
    FreeXlatState(st);
    return 0;
}

extern "C" TXFILE_API int16_t TXFILETRANSLATEFILENAMEEXT(char *lpSrc, char *lpDst, uint16_t source,
                                                         uint16_t target, uint16_t flags) {
    ExportLock lock;
    if (!lpSrc || !lpDst) {
        SetError(ERR_INTERNAL);
        return ERR_INTERNAL;
    }
    if (flags & XF_NAME_ESCAPE) {
        EscapeFileName(lpSrc, lpDst, source, target, flags);
    } else {
        // The room of the destination is that of the string the caller put in it. The
        // name's NUL is not translated: a PC code page's table turns it into a space.
        auto length = [](const char *s) {
            size_t n = std::strlen(s);
            return static_cast<int16_t>(n >= 0x7FFF ? 0x7FFE : n);
        };
        TXFILETRANSLATEBUFFEREXT(lpSrc, length(lpSrc), lpDst,
                                 static_cast<int16_t>(length(lpDst) + 1), source, target, flags, 0);
    }
    return 0;
}
