// Creating a file (with or without replacing one) and appending to one, optionally
// taking back the Ctrl-Z it ends with. Both give an update stream.
#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "streams/streams.h"

namespace txf {

namespace {

constexpr uint8_t CtrlZ = 26;

}  // namespace

uint16_t DosFileExists(const char *name) {
    uint16_t rc = PrepareDosName(name);
    if (rc != 0) return rc;
    CriticalErrorMode mode;
    uint16_t attributes = 0;
    rc = DosGetAttributes(DosNameBuffer, &attributes);
    if (rc != DOS_OK) return MapDosError(rc);
    return IsPrinterDevice(name) ? ERR_MISC : 0;
}

uint16_t DosCreate(const char *name, uint8_t mode, uint16_t *dosHandle) {
    uint16_t rc = PrepareDosName(name);
    if (rc != 0) return rc;
    CriticalErrorMode errorMode;
    uint8_t major = DosVersionMajor();
    if (major >= 4 && major < 20)
        rc = DosExtendedCreate(DosNameBuffer, mode, 0, 0x12, dosHandle);
    else
        rc = DosCreateFile(DosNameBuffer, 0, dosHandle);
    if (rc != DOS_OK) return MapDosError(rc);
    SetRawModeIfDevice(*dosHandle);
    return 0;
}

uint16_t DosOpenAppend(const char *name, bool takeBackCtrlZ, uint8_t mode, uint16_t *dosHandle) {
    uint16_t rc = PrepareDosName(name);
    if (rc != 0) return rc;
    CriticalErrorMode errorMode;
    uint16_t h = 0;
    rc = DosOpenFile(DosNameBuffer, mode, &h);
    if (rc != DOS_OK) return MapDosError(rc);
    // The host's 64-bit moves: an append works at any size, and a file of exactly
    // 4 GiB is not taken for an empty one.
    uint64_t size = 0;
    rc = DosSeek64(h, 2, 0, &size);
    if (rc == DOS_OK && size != 0 && takeBackCtrlZ) {
        uint64_t pos = 0;
        uint8_t last = 0;
        uint16_t got = 0;
        rc = DosSeek64(h, 2, -1, &pos);
        if (rc == DOS_OK) rc = DosRead(h, &last, 1, &got);
        if (rc == DOS_OK && got == 1 && last == CtrlZ) rc = DosSeek64(h, 2, -1, &pos);
    }
    if (rc != DOS_OK) {
        DosClose(h);
        return MapDosError(rc);
    }
    *dosHandle = h;
    return 0;
}

// The stream's record is taken before DOS is asked, so that a create that has no room
// for it has not yet emptied the file it would replace.
uint16_t StreamCreate(const char *name, uint8_t mode, StreamBuffer **out) {
    *out = nullptr;
    StreamBuffer *s = AllocStreamBuffer();
    if (!s) return ERR_NO_MEMORY;
    uint16_t h = 0;
    uint16_t rc = DosCreate(name, mode, &h);
    if (rc != 0) {
        LocalFreePtr(s);
        return rc;
    }
    *out = InitStreamBuffer(s, h, SB_UPDATE);
    return 0;
}

uint16_t StreamOpenAppend(const char *name, bool takeBackCtrlZ, uint8_t mode, StreamBuffer **out) {
    *out = nullptr;
    StreamBuffer *s = AllocStreamBuffer();
    if (!s) return ERR_NO_MEMORY;
    uint16_t h = 0;
    uint16_t rc = DosOpenAppend(name, takeBackCtrlZ, mode, &h);
    if (rc != 0) {
        LocalFreePtr(s);
        return rc;
    }
    *out = InitStreamBuffer(s, h, SB_UPDATE);
    return 0;
}

}  // namespace txf

using namespace txf;

extern "C" {

TXFILE_API uint16_t TXFILECREATE2(char *name, uint16_t replace, uint16_t mode) {
    ExportLock lock;
    uint16_t rc = CheckAndShortenName(name);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    if (DosFileExists(name) == 0 && replace == 0) {
        SetError(ERR_FILE_EXISTS);
        return 0;
    }
    // Everything the handle needs is held before the create empties an existing file.
    uint16_t handle = NewFileObject(nullptr);
    if (handle == 0) return 0;
    StreamBuffer *s = nullptr;
    rc = StreamCreate(name, static_cast<uint8_t>(mode & 0xFF), &s);
    if (rc != 0) {
        LocalFree(handle);
        SetError(rc);
        return 0;
    }
    return AttachNewStream(handle, s, name);
}

TXFILE_API uint16_t TXFILECREATE(char *name, uint16_t replace) {
    ExportLock lock;
    return TXFILECREATE2(name, replace, 2);
}

TXFILE_API uint16_t TXFILEAPPEND2(const char *name, uint16_t takeBackCtrlZ,
                                  uint16_t createWhenMissing, uint16_t mode) {
    ExportLock lock;
    if ((mode & 0x01) || !(mode & 0x02)) {
        SetError(ERR_MISC);
        return 0;
    }
    uint16_t rc = CheckFileName(name);
    if (rc != 0) {
        SetError(rc);
        return 0;
    }
    uint8_t modeByte = static_cast<uint8_t>(mode & 0xFF);
    StreamBuffer *s = nullptr;
    uint16_t exists = DosFileExists(name);
    if (exists != 0 && createWhenMissing == 0) {
        SetError(exists);
        return 0;
    }
    // As for a create: a missing file is not created without the records to use it.
    uint16_t handle = NewFileObject(nullptr);
    if (handle == 0) return 0;
    if (exists == 0)
        rc = StreamOpenAppend(name, takeBackCtrlZ != 0, modeByte, &s);
    else
        rc = StreamCreate(name, modeByte, &s);
    if (rc != 0) {
        LocalFree(handle);
        SetError(rc);
        return 0;
    }
    return AttachNewStream(handle, s, name);
}

TXFILE_API uint16_t TXFILEAPPEND(const char *name, uint16_t takeBackCtrlZ,
                                 uint16_t createWhenMissing) {
    ExportLock lock;
    return TXFILEAPPEND2(name, takeBackCtrlZ, createWhenMissing, 2);
}

}  // extern "C"
