// File dates by DOS handle or by name, the current date, and the ordering of dates.
// Results are the library's error codes (0 = success) unless noted.
#pragma once

#include <cstdint>

#include "txfile.h"

namespace txf {

// The two packed words DOS keeps for a date and time of last write.
struct PackedDosDate {
    uint16_t time;  // bits 0-4 second / 2, 5-10 minute, 11-15 hour
    uint16_t date;  // bits 0-4 day, 5-8 month, 9-15 year - 1980
};

void UnpackDosDate(PackedDosDate packed, FileDateTime *out);
// An odd second is raised by one before it is halved (59 is stored as 30); each field
// keeps only its width, so a year byte below 80 wraps in the seven-bit field.
PackedDosDate PackDosDate(const FileDateTime &in);

// dosHandle 0: the file is named instead, opened for reading and closed again.
uint16_t GetFileDate(uint16_t dosHandle, const char *name, FileDateTime *out);
uint16_t SetFileDate(uint16_t dosHandle, const char *name, const FileDateTime *in);
uint16_t GetCurrentDate(FileDateTime *out);  // 0; a null pointer writes nothing

// 0 when equal, else a minus b of the first field that differs, as unsigned bytes, in
// the order year, month, day, hour, minute, second.
int16_t CompareDates(const FileDateTime *a, const FileDateTime *b);

}  // namespace txf
