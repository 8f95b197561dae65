// Creating and removing directories, deleting, renaming, existence and attributes of
// names, each a short run of DOS calls around the shared name preparation.
#include <cstring>

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "streams/streams.h"
#include "txfile.h"

using namespace txf;

namespace {

// Records a failure code and gives the export's result.
int16_t Finish(uint16_t err) {
    // Zero is the only success value. On success nothing is recorded, so a code left by an earlier
    // failure is not cleared here.
    if (err) {
        SetError(err);
        return 0;
    }
    return 1;
}

// Runs a DOS call under critical-error mode 1 and maps its error.
template <class Call>
uint16_t UnderErrorMode(Call call) {
    // In mode 1 a critical device error, such as an empty drive, fails the DOS call instead of
    // raising a system prompt. The old mode goes back before the error is mapped.
    uint16_t oldMode = SetErrorMode(1);
    uint16_t dosErr = call();
    SetErrorMode(oldMode);
    return dosErr ? MapDosError(dosErr) : 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

extern "C" TXFILE_API int16_t TXFILECREATEDIR(const char *directory) {
    ExportLock lock;
    uint16_t err = PrepareDosName(directory);
    if (err) return Finish(err);
    uint16_t oldMode = SetErrorMode(1);
    uint16_t attributes = 0;
    // The name is probed first, so a directory that already exists counts as success and an
    // existing file gives ERR_FILE_EXISTS. A failed probe is not reported itself; DosMakeDir then
    // decides the result.
    if (DosGetAttributes(DosNameBuffer, &attributes) == DOS_OK) {
        err = (attributes & DOS_ATTR_DIRECTORY) ? 0 : ERR_FILE_EXISTS;
    } else {
        uint16_t dosErr = DosMakeDir(DosNameBuffer);
        err = dosErr ? MapDosError(dosErr) : 0;
    }
    SetErrorMode(oldMode);
    return Finish(err);
}

extern "C" TXFILE_API int16_t TXFILEDELETE(const char *name) {
    ExportLock lock;
    uint16_t err = CheckFileName(name);
    if (!err) err = PrepareDosName(name);
    if (err) return Finish(err);
    err = UnderErrorMode([] {
        uint16_t attributes = 0;
        // A name whose attributes cannot be read counts as already gone, so deleting a missing
        // file succeeds.
        if (DosGetAttributes(DosNameBuffer, &attributes) != DOS_OK) return uint16_t{0};
        return (attributes & DOS_ATTR_DIRECTORY) ? DosRemoveDir(DosNameBuffer)
                                                 : DosDelete(DosNameBuffer);
    });
    return Finish(err);
}

extern "C" TXFILE_API int16_t TXFILERENAME(const char *oldName, const char *newName) {
    ExportLock lock;
    uint16_t err = CheckFileName(oldName);
    if (!err) err = CheckFileName(newName);
    // The new name needs its own buffer, because DosNameBuffer must still hold the old one when
    // DosRename runs.
    char newDosName[NameBufferSize];
    if (!err) err = PrepareDosName(oldName);
    if (!err) err = PrepareDosNameInto(newName, newDosName);
    if (err) return Finish(err);
    return Finish(UnderErrorMode([&] { return DosRename(DosNameBuffer, newDosName); }));
}

extern "C" TXFILE_API int16_t TXFILEEXISTS(const char *name) {
    ExportLock lock;
    uint16_t err = CheckFileName(name);
    if (err) return Finish(err);
    // For a relative name BuildFullName reads the current directory through DosNameBuffer,
    // overwriting whatever was prepared there.
    char fullName[NameBufferSize];
    if (!BuildFullName(name, fullName)) return Finish(ERR_MISC);
    return Finish(DosFileExists(fullName));
}

extern "C" TXFILE_API int16_t TXFILEGETATTRIBUTES(char *name, FileAttributeBits *attributes) {
    ExportLock lock;
    // The low four bits are cleared before any check, so a failed call leaves them zero; the
    // caller's higher bits survive.
    if (attributes) *attributes &= static_cast<FileAttributeBits>(~0x0F);
    if (!name || !attributes) return Finish(ERR_MISC);

    // C:\WORK\ is asked about as C:\WORK; a drive root such as C:\ keeps its separator.
    char *cut = nullptr;
    size_t len = std::strlen(name);
    // A final backslash after a lead byte is half of a character and stays, as does a name of one
    // separator.
    if (len >= 2 && IsSeparator(name[len - 1]) &&
        !IsDBCSLeadByte(static_cast<uint8_t>(name[len - 2])) &&
        !(len == 3 && name[1] == ':' && !IsDBCSLeadByte(static_cast<uint8_t>(name[0])))) {
        cut = name + len - 1;
    }
    char removed = cut ? *cut : '\0';
    // The cut is made in the caller's own string, so name must be writable.
    if (cut) *cut = '\0';

    uint16_t err = PrepareDosName(name);
    uint16_t dosAttributes = 0;
    bool driveAlone = false;
    if (!err) {
        // A bare "C:" is not put to DOS; its result is FA_DRIVE alone.
        driveAlone = std::strlen(DosNameBuffer) == 2 && DosNameBuffer[1] == ':' &&
                     !IsDBCSLeadByte(static_cast<uint8_t>(DosNameBuffer[0]));
        if (!driveAlone)
            err = UnderErrorMode([&] { return DosGetAttributes(DosNameBuffer, &dosAttributes); });
    }
    // This comes before the error return so that the caller gets the name back whole on failure
    // too.
    if (cut) *cut = removed;
    if (err) return Finish(err);

    FileAttributeBits bits = 0;
    if (dosAttributes & DOS_ATTR_READONLY) bits |= FA_READONLY;
    if (dosAttributes & DOS_ATTR_HIDDEN) bits |= FA_HIDDEN;
    if (dosAttributes & DOS_ATTR_DIRECTORY) bits |= FA_DIRECTORY;
    if (driveAlone) bits |= FA_DRIVE;
    *attributes |= bits;
    return 1;
}
