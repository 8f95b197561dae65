// The shared buffer in which a name is prepared for DOS.
#include <cstring>

#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"

namespace txf {

char DosNameBuffer[NameBufferSize];

uint16_t PrepareDosNameInto(const char *name, char *dest128) {
    // Measure without reading past the buffer's size: a longer name never gets copied.
    if (!name || strnlen(name, NameBufferSize) >= static_cast<size_t>(NameBufferSize))
        return ERR_INVALID_NAME;
    std::strcpy(dest128, name);
    AnsiUpper(dest128);
    AnsiToOem(dest128, dest128);
    return ERR_NONE;
}

uint16_t PrepareDosName(const char *name) { return PrepareDosNameInto(name, DosNameBuffer); }

}  // namespace txf
