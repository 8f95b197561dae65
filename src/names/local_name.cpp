// Local names for the names of files that arrive from a host, and numbered names for a
// receiver that must not overwrite.
#include "names/local_name.h"

#include <cstdio>
#include <cstring>

#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "txfile.h"

namespace txf {

int16_t IsLocalNameChar(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 1;
    if (c >= 0x80) return 1;
    switch (c) {
        case 0x21:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2D:
        case 0x40:
        case 0x5E:
        case 0x5F:
        case 0x60:
        case 0x7B:
        case 0x7D:
        case 0x7E:
            return 1;
        default:
            return 0;
    }
}

namespace {

// Bytes of the character at p: 2 for a lead byte followed by a non-NUL byte, else 1.
int CharWidth(const uint8_t *p) { return IsDBCSLeadByte(p[0]) && p[1] != 0 ? 2 : 1; }

// Copies the allowed characters of [p, end) to out while they fit in `limit` places;
// a double-byte character that would pass the limit is left out whole. Gives the
// number of places the allowed characters would fill without the limit.
int CopyAllowed(const uint8_t *p, const uint8_t *end, int limit, char *&out) {
    int count = 0;
    while (p < end) {
        int w = CharWidth(p);
        if (IsLocalNameChar(p[0])) {
            if (count + w <= limit) {
                std::memcpy(out, p, w);
                out += w;
            }
            count += w;
        }
        p += w;
    }
    return count;
}

}  // namespace

int16_t BuildLocalName(const char *hostName, char *dest) {
    if (!hostName || !dest) return 0;
    const uint8_t *s = reinterpret_cast<const uint8_t *>(hostName);

    size_t pathEnd = 0;
    for (size_t i = 0; s[i];) {
        int w = CharWidth(s + i);
        if (w == 1 && (s[i] == '\\' || s[i] == ':')) pathEnd = i + 1;
        i += w;
    }
    if (pathEnd > static_cast<size_t>(LocalPathPartMax)) {
        dest[0] = '\0';
        return 0;
    }
    std::memcpy(dest, hostName, pathEnd);
    char *out = dest + pathEnd;

    const uint8_t *rest = s + pathEnd;
    while (*rest && !IsLocalNameChar(*rest)) rest += CharWidth(rest);

    const uint8_t *end = rest + std::strlen(reinterpret_cast<const char *>(rest));
    const uint8_t *dot = nullptr;
    for (const uint8_t *p = rest; *p; p += CharWidth(p))
        if (*p == '.') dot = p;

    int baseCount = CopyAllowed(rest, dot ? dot : end, 8, out);
    if (!dot) {
        *out = '\0';
        return baseCount > 0 ? 1 : 0;
    }
    *out++ = '.';
    CopyAllowed(dot + 1, end, 3, out);
    *out = '\0';
    return 1;
}

void MakeNumberedName(const char *fileName, int number, char *dest, size_t destSize) {
    char plain[12], padded[12];
    std::snprintf(plain, sizeof plain, "%d", number);
    std::snprintf(padded, sizeof padded, "%03d", number);
    const int plainLen = static_cast<int>(std::strlen(plain));
    const int paddedLen = static_cast<int>(std::strlen(padded));

    const uint8_t *s = reinterpret_cast<const uint8_t *>(fileName);
    const uint8_t *p = s;
    while (*p == '.') ++p;
    while (*p && *p != '.') p += CharWidth(p);
    const int baseLen = static_cast<int>(p - s);
    const char *ext = reinterpret_cast<const char *>(p);

    int keep = baseLen;  // bytes of the base kept
    const char *digits = padded;
    if (baseLen + 3 > 8) {
        int over = baseLen + plainLen - 8;
        if (over == 0) {
            digits = plain;
        } else if (over < 0) {
            digits = padded + paddedLen - (8 - baseLen);
        } else {
            keep = 8 - plainLen > 0 ? 8 - plainLen : 0;
            digits = plain;
        }
    }
    std::snprintf(dest, destSize, "%.*s%s%s", keep, fileName, digits, ext);
}

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API int16_t TXFILEMAKELOCALNAME(const char *hostName, char *localName) {
    ExportLock lock;
    if (!BuildLocalName(hostName, localName)) {
        SetError(ERR_INVALID_NAME);
        return 0;
    }
    return 1;
}

extern "C" TXFILE_API int16_t TXFILEMAKENEWNAME(const char *hostName, char *newName) {
    ExportLock lock;
    char local[NameBufferSize];
    if (!newName || !TXFILEMAKELOCALNAME(hostName, local)) {
        if (!newName) SetError(ERR_INVALID_NAME);
        return 0;
    }
    std::strcpy(newName, local);
    if (!TXFILEEXISTS(newName)) return 0;  // the local name itself is free

    char path[NameBufferSize] = "";
    char name[NameBufferSize];
    ExtractPathPart(local, path);
    ExtractNamePart(local, name);
    const size_t pathLen = std::strlen(path);
    for (int n = 0; n <= 999; ++n) {
        std::memcpy(newName, path, pathLen);
        MakeNumberedName(name, n, newName + pathLen, NameBufferSize - pathLen);
        if (!TXFILEEXISTS(newName)) return 1;
    }
    SetError(ERR_FILE_EXISTS);
    return 0;
}
