// The DOS side of the host layer: drives mounted on host directories, and the file
// services the library calls, each giving a DOS error code (0 = success).
// Names given here are DOS names: drive-relative or full, "\"-separated, upper-cased
// and in the OEM set, as the library prepares them in DosNameBuffer.
#pragma once

#include <cstdint>

namespace txf {

// DOS error codes the layer gives.
enum : uint16_t {
    DOS_OK = 0,
    DOS_INVALID_FUNCTION = 1,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_FILES = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
    DOS_INVALID_DRIVE = 15,
    DOS_CURRENT_DIRECTORY = 16,
    DOS_NOT_SAME_DEVICE = 17,
    DOS_NO_MORE_FILES = 18,
    DOS_SHARING_VIOLATION = 32,
    DOS_FILE_EXISTS = 80,
    DOS_SEEK_ERROR = 25,
    DOS_GENERAL_FAILURE = 31,
};

// DOS attribute bits.
enum : uint8_t {
    DOS_ATTR_READONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_VOLUME = 0x08,
    DOS_ATTR_DIRECTORY = 0x10,
    DOS_ATTR_ARCHIVE = 0x20,
};

// Files: 3Ch, 3Dh, 6Ch, 3Eh, 3Fh, 40h, 42h.
uint16_t DosCreateFile(const char *name, uint16_t attributes, uint16_t *handle);
uint16_t DosOpenFile(const char *name, uint8_t accessMode, uint16_t *handle);
// Extended create (action 12h: replace an existing file, create a missing one).
uint16_t DosExtendedCreate(const char *name, uint8_t accessMode, uint16_t attributes,
                           uint16_t action, uint16_t *handle);
uint16_t DosClose(uint16_t handle);
uint16_t DosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *got);
// DosRead without the copy where it can: the same call, result, count and position, but
// where the whole count already waits in the handle's read-ahead, *at points at those
// bytes there and buf is left alone; else *at is buf, which holds them. The bytes at *at
// stay until the next call on the handle.
uint16_t DosReadView(uint16_t handle, void *buf, uint16_t count, uint16_t *got, const uint8_t **at);
// Bytes read from a file that stay there: a later DosWriteSpan copies them from the file
// to another in the kernel, with no copy through memory.
struct DosSpan {
    uint16_t handle = 0;  // the handle read
    uint64_t at = 0;      // where the bytes start in its file
    uint32_t length = 0;  // 0: no span (the bytes went to memory)
};
// Whether reads of `from` can give spans that writes of `to` take: two distinct regular
// files, nothing read ahead of `from`. Not a DOS call.
bool DosSpansPossible(uint16_t from, uint16_t to);
// DosRead of `count` bytes (one DOS call: the same result, count and position) that
// leaves them in the file where the whole count follows the position (counts over 16 KiB):
// *span names them and only their last `tailCount` bytes are copied, to `tail`. Else it
// is DosRead into buf, and span->length is 0.
uint16_t DosReadSpan(uint16_t handle, void *buf, uint16_t count, uint8_t *tail, uint16_t tailCount,
                     uint16_t *got, DosSpan *span);
// DosWriteTwo of first[0, firstCount) (firstCount may be 0) and the span's bytes
// [from, from + length): one DOS call with the count, errors, quota and position of the
// write of those bytes from memory. Span bytes the file no longer holds (cut shorter
// by another process) fail the call with the count of what went before them.
uint16_t DosWriteSpan(uint16_t handle, const void *first, uint16_t firstCount, const DosSpan &span,
                      uint32_t from, uint32_t length, uint32_t *written);
// Copies span bytes into memory (not a DOS call: they were read by the span's read);
// false, and buf zeroed, when the file no longer holds them.
bool DosSpanBytes(const DosSpan &span, uint32_t from, void *buf, uint32_t length);
// count 0 cuts the file at the current position. A full disk gives a short count.
uint16_t DosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *written);
// One DosWrite of first[0, firstCount) followed by second[0, secondCount): one call, the
// same count, errors and position as the write of the two joined (both counts above 0).
uint16_t DosWriteTwo(uint16_t handle, const void *first, uint16_t firstCount, const void *second,
                     uint16_t secondCount, uint32_t *written);
// A move whose new position would not fit in 32 bits gives 25 (seek error) and leaves
// the position where it was.
uint16_t DosSeek(uint16_t handle, uint8_t method, int32_t offset, uint32_t *newPos);
// The same with the host's 64-bit positions, for the library's own moves that must work
// at any size (appending, returning to a mark, the size); counted as a DOS call too.
uint16_t DosSeek64(uint16_t handle, uint8_t method, int64_t offset, uint64_t *newPos);
// 4400h/4401h: bit 7 device, bit 5 raw mode.
uint16_t DosGetDeviceInfo(uint16_t handle, uint16_t *info);
uint16_t DosSetDeviceInfo(uint16_t handle, uint16_t info);
// 5700h/5701h: packed time and date of last write.
uint16_t DosGetFileTime(uint16_t handle, uint16_t *time, uint16_t *date);
uint16_t DosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);

// Names: 39h, 3Ah, 3Bh, 41h, 4300h, 56h.
uint16_t DosMakeDir(const char *name);
uint16_t DosRemoveDir(const char *name);
uint16_t DosChangeDir(const char *name);
uint16_t DosDelete(const char *name);
uint16_t DosGetAttributes(const char *name, uint16_t *attributes);
uint16_t DosRename(const char *oldName, const char *newName);

// Drives: 0Eh, 19h, 36h, 47h (drive 0 = current, 1 = A; buf of 64 bytes receives the
// path without drive and leading "\").
void DosSelectDisk(uint8_t drive);  // 0 = A
uint8_t DosCurrentDisk();           // 0 = A
bool DosDriveValid(uint8_t drive);  // 36h: drive 1 = A, 0 = current
uint16_t DosGetCurrentDir(uint8_t drive, char *buf64);

// Find first / next over a 43-byte find block laid out as DOS's transfer area:
// bytes 0-20 the layer's own search state, 21 attribute, 22-23 time, 24-25 date,
// 26-29 size, 30-42 name (OEM, NUL-terminated).
uint16_t DosFindFirst(const char *pattern, uint16_t attributes, uint8_t *findBlock43);
uint16_t DosFindNext(uint8_t *findBlock43);
// A search attribute bit of this layer alone: the search leaves the read-only bit, the
// time, the date and the size of the entries it finds to DosFindDetails, which reads
// them only for the entries a caller wants them of. The directory, hidden and archive
// bits are always in the block.
constexpr uint16_t DOS_FIND_DETAILS_ON_REQUEST = 0x8000;
// Completes the found entry in the block of such a search (nothing to do for others):
// 0, or 2 when the entry is gone or is no longer what was listed, 18 when the search
// is over.
uint16_t DosFindDetails(uint8_t *findBlock43);
// Ends a search early so its host-side state is released (DOS has no such call; the
// matching code calls it when a run is done). Safe on a finished or zeroed block.
void DosFindClose(uint8_t *findBlock43);

// Date and time: 2Ah, 2Ch; version: 30h.
void DosGetDate(uint16_t *year, uint8_t *month, uint8_t *day);
void DosGetTime(uint8_t *hour, uint8_t *minute, uint8_t *second);
uint8_t DosVersionMajor();

}  // namespace txf
