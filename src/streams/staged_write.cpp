// The extension calls for staged (atomic) whole-file writes over the host layer's
// staging (frame/dos_staging.cpp), and file handles over a caller's descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "frame/code_pages.h"
#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/local_name.h"
#include "names/names.h"
#include "streams/streams.h"
#include "txfile_ext.h"

namespace txf {

namespace {

// NUL, PRN and LPT1..LPT3 with any extension name a device, as DOS has it.
bool NamesDevice(const char *upperName) {
    std::string base(upperName, std::strcspn(upperName, "."));
    return base == "NUL" || base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3";
}

uint16_t StagedHandle(const char *name, uint16_t nameRc, const char *hostLeaf, uint16_t flags) {
    if (nameRc != 0) {
        SetError(nameRc);
        return 0;
    }
    uint16_t h = 0;
    uint16_t rc = 0;
    {
        CriticalErrorMode errorMode;
        rc = DosStageCreate(DosNameBuffer, hostLeaf, flags & TXFILE_STAGED_APPEND,
                            flags & TXFILE_STAGED_TAKE_BACK_CTRLZ, flags & TXFILE_STAGED_NEW, &h);
    }
    if (rc != DOS_OK) {
        SetError(MapDosError(rc));
        return 0;
    }
    StreamBuffer *s = NewStreamBuffer(h, SB_UPDATE);
    if (!s) {
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    return HandleForNewStream(s, name);
}

// Renames the kept staged file: the target, or with `numbered` the first free numbered
// name in its folder. The DOS code; *finalName the full name taken.
uint16_t CommitKept(uint32_t ticket, const char *fullName, bool noReplace, bool numbered, bool sync,
                    std::string *finalName) {
    *finalName = fullName;
    CriticalErrorMode errorMode;
    uint16_t rc = DosStageCommit(ticket, nullptr, noReplace || numbered, sync);
    if (rc != DOS_FILE_EXISTS || !numbered) return rc;
    char path[128] = "", file[128] = "", candidate[128];
    if (!ExtractPathPart(fullName, path)) path[0] = '\0';
    ExtractNamePart(fullName, file);
    for (int n = 0; n <= 999 && rc == DOS_FILE_EXISTS; ++n) {
        MakeNumberedName(file, n, candidate, sizeof candidate);
        std::string whole = std::string(path) + candidate;
        if (whole.size() >= 128) return DOS_PATH_NOT_FOUND;
        if (PrepareDosName(whole.c_str()) != 0) return DOS_PATH_NOT_FOUND;
        rc = DosStageCommit(ticket, DosNameBuffer, true, sync);
        if (rc == DOS_OK) *finalName = whole;
    }
    return rc;
}

}  // namespace

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API uint16_t txfile_staged_create(const char *name, uint16_t flags) {
    ExportLock lock;
    if (!name || std::strlen(name) >= 128) {
        SetError(ERR_INVALID_NAME);
        return 0;
    }
    char copy[128];
    std::strcpy(copy, name);
    uint16_t rc = CheckAndShortenName(copy);
    if (rc == 0 && (flags & TXFILE_STAGED_NEW)) {
        // Only the folder is resolved; the name goes in as DOS makes it, upper case.
        char folder[128] = "", leaf[128] = "", leafOem[128] = "";
        if (!ExtractPathPart(copy, folder)) std::strcpy(folder, ".");
        ExtractNamePart(copy, leaf);
        size_t n = std::strlen(folder);
        if (n > 1 && folder[n - 1] == '\\' && folder[n - 2] != ':') folder[n - 1] = '\0';
        if (PrepareDosNameInto(leaf, leafOem) == 0 && leafOem[0] != '\0' && !NamesDevice(leafOem)) {
            std::string host = OemToUtf8(leafOem);
            return StagedHandle(copy, PrepareDosName(folder), host.c_str(), flags);
        }
    }
    if (rc == 0) rc = PrepareDosName(copy);
    return StagedHandle(copy, rc, nullptr, flags);
}

TXFILE_API uint16_t txfile_staged_create_in(const char *folder, const char *hostName,
                                            uint16_t flags) {
    ExportLock lock;
    if (!folder || !hostName || std::strlen(folder) >= 128) {
        SetError(ERR_INVALID_NAME);
        return 0;
    }
    return StagedHandle(folder, PrepareDosName(folder), hostName, flags);
}

TXFILE_API int16_t txfile_staged_commit(uint16_t handle, uint16_t flags, char *finalName) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    char full[128];
    std::memcpy(full, fo->fullName, sizeof full);
    full[sizeof full - 1] = '\0';
    uint32_t ticket = 0;
    const bool staged = fo->stream && DosStageKeep(fo->stream->dosHandle, &ticket) == DOS_OK;
    // A write that failed (a full disk) left the stream in error: what it holds is not
    // the whole file, whatever the close says.
    const bool failedBefore = fo->stream && (fo->stream->mode & SB_ERROR);
    const bool closed = TXFILECLOSE(handle) != 0 && !failedBefore;
    if (failedBefore && GetError() == 0) SetError(ERR_DISK_FULL);
    if (!staged || !closed) {
        // A device has nothing to rename; a failed close leaves nothing to commit.
        if (staged) DosStageDrop(ticket);
        if (closed && finalName) std::strcpy(finalName, full);
        return closed ? 1 : 0;
    }
    std::string taken;
    uint16_t rc = CommitKept(ticket, full, flags & TXFILE_STAGED_NO_REPLACE,
                             flags & TXFILE_STAGED_NUMBERED, flags & TXFILE_STAGED_SYNC, &taken);
    if (rc != DOS_OK) {
        DosStageDrop(ticket);
        SetError(rc == DOS_FILE_EXISTS ? uint16_t{ERR_FILE_EXISTS} : MapDosError(rc));
        return 0;
    }
    if (finalName) {
        // As DOS made it: upper case, as every name the library hands to DOS.
        std::strcpy(finalName, taken.c_str());
        AnsiUpper(finalName);
    }
    return 1;
}

TXFILE_API int16_t txfile_staged_abort(uint16_t handle) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    if (!fo) return 0;
    TXFILECLOSE(handle);  // a staged file closed without a commit is removed
    return 1;
}

TXFILE_API int txfile_staged_host_path(uint16_t handle, char *path, size_t size) {
    ExportLock lock;
    FileObject *fo = LookupFile(handle);
    std::string p;
    if (!fo || !fo->stream || !path || !DosStagePath(fo->stream->dosHandle, &p) || p.size() >= size)
        return -1;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return 0;
}

TXFILE_API uint16_t txfile_open_descriptor(int fd, uint16_t mode) {
    ExportLock lock;
    if (mode > 1) {
        SetError(ERR_MISC);
        return 0;
    }
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        SetError(errno == EBADF ? uint16_t{ERR_INVALID_HANDLE}
                                : MapDosError(DosErrorFromErrno(errno)));
        return 0;
    }
    uint16_t h = 0;
    if (uint16_t rc = DosAdoptDescriptor(own, -1, mode == 0, mode == 1, &h)) {
        close(own);
        SetError(MapDosError(rc));
        return 0;
    }
    StreamBuffer *s = NewStreamBuffer(h, mode == 0 ? SB_READ : SB_WRITE);
    if (!s) {
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    uint16_t handle = NewFileObject(s);
    if (handle == 0) StreamClose(s);
    return handle;
}

}  // extern "C"
