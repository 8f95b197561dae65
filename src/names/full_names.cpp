// Full drive-and-directory names, the current directory of a drive, and changing the
// current drive and directory; and the exports built on them.
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "txfile.h"

namespace txf {

namespace {

// Restores the critical-error mode on every way out.
class ErrorModeScope {
  public:
    ErrorModeScope() : old_(SetErrorMode(1)) {}
    ~ErrorModeScope() { SetErrorMode(old_); }
    ErrorModeScope(const ErrorModeScope &) = delete;
    ErrorModeScope &operator=(const ErrorModeScope &) = delete;

  private:
    uint16_t old_;
};

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<uint8_t>(c)); }

}  // namespace

uint16_t GetDriveDirectory(uint8_t drive, char *dest128) {
    ErrorModeScope mode;
    if (drive == 0) drive = static_cast<uint8_t>(DosCurrentDisk() + 1);
    DosNameBuffer[0] = static_cast<char>('A' + drive - 1);
    DosNameBuffer[1] = ':';
    DosNameBuffer[2] = '\\';
    DosNameBuffer[3] = '\0';
    uint16_t dosError = DosGetCurrentDir(drive, DosNameBuffer + 3);
    if (dosError != DOS_OK) return MapDosError(dosError);
    DosNameBuffer[3 + 63] = '\0';  // the layer writes at most 64 bytes there
    size_t len = std::strlen(DosNameBuffer);
    if (DosNameBuffer[len - 1] != '\\') {
        DosNameBuffer[len++] = '\\';
        DosNameBuffer[len] = '\0';
    }
    // A final "\" that is the trail byte of a double-byte character ends nothing.
    if (len >= 2 && IsLead(DosNameBuffer[len - 2])) {
        DosNameBuffer[len++] = '\\';
        DosNameBuffer[len] = '\0';
    }
    OemToAnsi(DosNameBuffer, dest128);
    return ERR_NONE;
}

// The full name of `name` in dest128; 0 or the error code of the failure (the current
// directory of the drive could not be read: its code; the name would not fit: 9). On a
// failure dest may hold a part of the build; the callers empty it.
static uint16_t BuildFullNameCode(const char *name, char *dest) {
    const char *s = name;
    bool hasDrive = false;
    uint8_t drive = 0;
    if (s[0] != '\0' && s[1] == ':' && !IsLead(s[0])) {
        hasDrive = true;
        drive = static_cast<uint8_t>(s[0]) & 0x1F;
        dest[0] = s[0];
        dest[1] = ':';
        s += 2;
    }
    size_t pos;  // index of the "\" after which the next component goes
    if (*s == '\\') {
        if (!hasDrive) {
            char current[NameBufferSize];
            if (uint16_t code = GetDriveDirectory(0, current)) return code;
            dest[0] = current[0];
            dest[1] = current[1];
        }
        dest[2] = '\\';
        pos = 2;
        ++s;
    } else {
        if (uint16_t code = GetDriveDirectory(drive, dest)) return code;
        pos = std::strlen(dest) - 1;
    }

    while (*s) {
        if (s[0] == '.' && s[1] == '.' && (s[2] == '\\' || s[2] == '\0')) {
            // Back to the previous "\", never before the root's.
            while (pos > 2) {
                pos = static_cast<size_t>(AnsiPrev(dest, dest + pos) - dest);
                if (dest[pos] == '\\') break;
            }
            s += 2;
        } else if (s[0] == '.' && (s[1] == '\\' || s[1] == '\0')) {
            s += 1;
        } else {
            size_t w = pos + 1;
            while (*s && *s != '\\') {
                size_t n = IsLead(s[0]) && s[1] ? 2 : 1;
                if (w + n > static_cast<size_t>(NameBufferSize - 1)) return ERR_MISC;
                std::memcpy(dest + w, s, n);
                w += n;
                s += n;
            }
            // An empty component ("\\") after a build of 127 bytes leaves no room.
            if (w > static_cast<size_t>(NameBufferSize - 1)) return ERR_MISC;
            dest[w] = '\\';
            pos = w;
        }
        if (*s == '\\') ++s;
    }
    if (dest[pos - 1] == ':') {
        // The "\" after a drive stays; it must fit with its NUL.
        if (pos + 1 > static_cast<size_t>(NameBufferSize - 1)) return ERR_MISC;
        dest[pos + 1] = '\0';
    } else {
        dest[pos] = '\0';
    }
    return ERR_NONE;
}

int16_t BuildFullName(const char *name, char *dest128) {
    if (!name || !dest128) return 0;
    if (BuildFullNameCode(name, dest128) != ERR_NONE) {
        dest128[0] = '\0';
        return 0;
    }
    return 1;
}

uint16_t SetCurrentPath(const char *path) {
    uint16_t code = PrepareDosName(path);
    if (code != ERR_NONE) return code;
    ErrorModeScope mode;
    if (DosNameBuffer[0] != '\0' && DosNameBuffer[1] == ':') {
        uint8_t drive =
            static_cast<uint8_t>((static_cast<uint8_t>(DosNameBuffer[0]) & ~0x20) - 0x40);
        if (drive == 0 || drive > 26 || !DosDriveValid(drive))
            return MapDosError(DOS_INVALID_DRIVE);
        DosSelectDisk(static_cast<uint8_t>(drive - 1));
        if (DosNameBuffer[2] == '\0') return ERR_NONE;
    }
    uint16_t dosError = DosChangeDir(DosNameBuffer);
    return dosError == DOS_OK ? uint16_t{ERR_NONE} : MapDosError(dosError);
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API int16_t TXFILEGETFULLNAME(const char *name, char *dest) {
    ExportLock lock;
    if (!dest) return 0;
    if (uint16_t code = CheckFileName(name)) {
        SetError(code);
        return 0;
    }
    if (dest == name) return 0;
    // A name whose full form cannot be built is a failure, not an empty success.
    if (uint16_t code = BuildFullNameCode(name, dest)) {
        dest[0] = '\0';
        SetError(code);
        return 0;
    }
    return 1;
}

TXFILE_API int16_t TXFILEGETPATH(char *dest) {
    ExportLock lock;
    if (!dest) {
        SetError(ERR_MISC);
        return 0;
    }
    if (uint16_t code = GetDriveDirectory(0, dest)) {
        dest[0] = '\0';
        SetError(code);
        return 0;
    }
    return 1;
}

TXFILE_API int16_t TXFILESETPATH(char *path) {
    ExportLock lock;
    if (!path) {
        SetError(ERR_MISC);
        return 0;
    }
    // A trailing separator is taken off for the call (but not the "\" of a drive root)
    // and put back afterwards.
    char *removed = nullptr;
    char separator = '\0';
    size_t len = std::strlen(path);
    if (len >= 1) {
        size_t i = len - 1;
        bool driveRoot =
            i >= 2 && path[i - 1] == ':' && !IsDBCSLeadByte(static_cast<uint8_t>(path[i - 2]));
        if (!driveRoot && i >= 1 && (path[i] == '\\' || path[i] == '/') &&
            !IsDBCSLeadByte(static_cast<uint8_t>(path[i - 1]))) {
            removed = path + i;
            separator = *removed;
            *removed = '\0';
        }
    }
    uint16_t code = SetCurrentPath(path);
    if (removed) *removed = separator;
    if (code != ERR_NONE) {
        SetError(code);
        return 0;
    }
    return 1;
}

}  // extern "C"
