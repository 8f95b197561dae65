// Name checks and splitting, the shared DOS name buffer, full names and the current
// directory. Results are the library's error codes (0 = success) unless noted.
#pragma once

#include <cstdint>

namespace txf {

constexpr int NameBufferSize = 128;  // every name buffer: at most 127 bytes and a NUL

// The library's one buffer in which a name is prepared for DOS.
extern char DosNameBuffer[NameBufferSize];

// Copies a name into DosNameBuffer, upper-cases it and converts it to the OEM set.
// A null name or one of 128 bytes or more is refused with 5 before anything is copied.
uint16_t PrepareDosName(const char *name);
// The same into a caller's 128-byte buffer (the second name of a rename).
uint16_t PrepareDosNameInto(const char *name, char *dest128);

uint16_t CheckFileName(const char *name);   // 0, 5, 18 or 19
uint16_t FixLongFileName(char *name);       // 0, or 5 for a null name
int16_t ExtractNamePart(const char *name, char *dest);  // 1, or 0 for a null pointer
int16_t ExtractPathPart(const char *name, char *dest);  // 1, or 0: no separator / null
int16_t IsPrinterDevice(const char *s);     // 1 for LPT1, LPT2, LPT3, PRN (any case)

int16_t BuildFullName(const char *name, char *dest128);      // 1 success, 0 failure
uint16_t GetDriveDirectory(uint8_t drive, char *dest128);    // 0 = current, 1 = A
uint16_t SetCurrentPath(const char *path);

}  // namespace txf
