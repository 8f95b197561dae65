// Names as strings: the 8.3 check, shortening a long base name, cutting a name into its
// path and file-name parts, printer device names; and the exports built on them.
#include <cstring>

#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "txfile.h"

namespace txf {

namespace {

bool IsSeparator(uint8_t c) { return c == '/' || c == '\\' || c == ':'; }

// A lead byte with a non-NUL byte after it is one character of two bytes.
size_t CharLength(const char *p) {
    return IsDBCSLeadByte(static_cast<uint8_t>(p[0])) && p[1] != '\0' ? 2 : 1;
}

// Offset just after the last "/", "\" or ":" (0 when there is none), found with high-bit
// stepping. *found tells whether a separator was met.
size_t AfterLastSeparator(const char *name, bool *found) {
    size_t after = 0;
    *found = false;
    for (const char *p = name; *p;) {
        uint8_t c = static_cast<uint8_t>(*p);
        if (c & 0x80) {
            const char *next = p[1] ? AnsiNext(p) : p + 1;
            p = next > p ? next : p + 1;
            continue;
        }
        if (IsSeparator(c)) {
            after = static_cast<size_t>(p - name) + 1;
            *found = true;
        }
        ++p;
    }
    return after;
}

}  // namespace

uint16_t CheckFileName(const char *name) {
    if (!name) return ERR_INVALID_NAME;
    const char *component = name;
    for (const char *p = name; *p;) {
        size_t n = CharLength(p);
        if (n == 1 && IsSeparator(static_cast<uint8_t>(*p))) component = p + 1;
        p += n;
    }
    const char *p = component;
    int count = 0;
    while (*p && *p != '.') {
        size_t n = CharLength(p);
        count += static_cast<int>(n);
        p += n;
        if (count > 8) return ERR_NAME_TOO_LONG;
    }
    if (*p != '.') return p == component ? ERR_INVALID_NAME : ERR_NONE;
    if (std::strlen(p + 1) > 3) return ERR_EXT_TOO_LONG;
    return ERR_NONE;
}

int16_t ExtractNamePart(const char *name, char *dest) {
    if (!name || !dest) return 0;
    bool found;
    const char *part = name + AfterLastSeparator(name, &found);
    size_t len = strnlen(part, NameBufferSize);
    if (len >= static_cast<size_t>(NameBufferSize)) {  // would not fit a name buffer
        dest[0] = '\0';
        return 0;
    }
    std::memmove(dest, part, len + 1);
    return 1;
}

int16_t ExtractPathPart(const char *name, char *dest) {
    if (!name || !dest) return 0;
    bool found;
    size_t cut = AfterLastSeparator(name, &found);
    if (!found) return 0;
    if (dest != name) {
        if (cut >= static_cast<size_t>(NameBufferSize)) return 0;  // would not fit
        std::memmove(dest, name, cut);
    }
    dest[cut] = '\0';
    return 1;
}

uint16_t FixLongFileName(char *name) {
    // The name part goes through a 128-byte buffer: a longer name is refused first.
    if (!name || strnlen(name, NameBufferSize) >= static_cast<size_t>(NameBufferSize))
        return ERR_INVALID_NAME;
    char local[NameBufferSize];
    ExtractNamePart(name, local);
    if (!ExtractPathPart(name, name)) name[0] = '\0';
    // Find the end of the eighth byte of the base name, keeping a double-byte character
    // whole when it would straddle it.
    size_t keep = 0, count = 0;
    for (const char *p = local; *p && *p != '.' && count < 9;) {
        size_t n = CharLength(p);
        count += n;
        p += n;
        if (count <= 8) keep = count;
    }
    if (count >= 9) local[keep] = '\0';
    std::strcat(name, local);
    return ERR_NONE;
}

int16_t IsPrinterDevice(const char *s) {
    if (!s) return 0;
    static const char *const kDevices[] = {"LPT1", "LPT2", "LPT3", "PRN"};
    for (const char *device : kDevices)
        if (lstrcmpi(s, device) == 0) return 1;
    return 0;
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t TXFILEVALIDATEFILENAME(const char *name) {
    ExportLock lock;
    uint16_t code = CheckFileName(name);
    if (code != ERR_NONE) {
        SetError(code);
        return 0;
    }
    return 1;
}

TXFILE_API int16_t TXFILEMAKENAME(const char *source, char *dest) {
    ExportLock lock;
    if (!source || !dest) return 0;
    std::memset(dest, 0, NameBufferSize);
    if (strnlen(source, NameBufferSize) >= static_cast<size_t>(NameBufferSize)) return 0;
    std::strcpy(dest, source);
    return CheckFileName(dest) == ERR_NONE ? 1 : 0;
}

TXFILE_API int16_t TXFILEEXTRACTFILENAME(const char *name, char *dest) {
    ExportLock lock;
    return ExtractNamePart(name, dest);
}

TXFILE_API int16_t TXFILEEXTRACTPATH(const char *name, char *dest) {
    ExportLock lock;
    return ExtractPathPart(name, dest);
}

}  // extern "C"
