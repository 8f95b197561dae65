// File dates by handle or by name, and the current date.
#include "dates/file_date.h"

#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "streams/file_object.h"

namespace txf {

void UnpackDosDate(PackedDosDate packed, FileDateTime *out) {
    out->second = static_cast<uint8_t>((packed.time & 0x1F) * 2);
    out->minute = static_cast<uint8_t>((packed.time >> 5) & 0x3F);
    out->hour = static_cast<uint8_t>(packed.time >> 11);
    out->day = static_cast<uint8_t>(packed.date & 0x1F);
    out->month = static_cast<uint8_t>((packed.date >> 5) & 0x0F);
    out->year = static_cast<uint8_t>((packed.date >> 9) + 80);
}

PackedDosDate PackDosDate(const FileDateTime &in) {
    unsigned second = in.second;
    if (second & 1) ++second;
    PackedDosDate p;
    p.time = static_cast<uint16_t>(((in.hour & 0x1Fu) << 11) | ((in.minute & 0x3Fu) << 5) |
                                   ((second / 2) & 0x1Fu));
    p.date = static_cast<uint16_t>((((in.year - 80u) & 0x7Fu) << 9) | ((in.month & 0x0Fu) << 5) |
                                   (in.day & 0x1Fu));
    return p;
}

namespace {

// Runs `body` on the DOS handle, or on the named file opened for reading for the call.
// The name is prepared in DosNameBuffer; the error mode is 1 for the duration.
template <class Body>
uint16_t WithDateHandle(uint16_t dosHandle, const char *name, Body body) {
    if (dosHandle == 0) {
        uint16_t err = PrepareDosName(name);
        if (err) return err;
    }
    uint16_t oldMode = SetErrorMode(1);
    uint16_t dosErr = 0;
    uint16_t handle = dosHandle;
    if (handle == 0) dosErr = DosOpenFile(DosNameBuffer, 0, &handle);
    if (dosErr == 0) {
        dosErr = body(handle);
        if (dosHandle == 0) {
            uint16_t closeErr = DosClose(handle);
            if (dosErr == 0) dosErr = closeErr;
        }
    }
    SetErrorMode(oldMode);
    return dosErr ? MapDosError(dosErr) : 0;
}

}  // namespace

uint16_t GetFileDate(uint16_t dosHandle, const char *name, FileDateTime *out) {
    PackedDosDate packed{};
    uint16_t err = WithDateHandle(
        dosHandle, name, [&](uint16_t h) { return DosGetFileTime(h, &packed.time, &packed.date); });
    if (err == 0) UnpackDosDate(packed, out);
    return err;
}

uint16_t SetFileDate(uint16_t dosHandle, const char *name, const FileDateTime *in) {
    PackedDosDate packed = PackDosDate(*in);
    return WithDateHandle(dosHandle, name,
                          [&](uint16_t h) { return DosSetFileTime(h, packed.time, packed.date); });
}

uint16_t GetCurrentDate(FileDateTime *out) {
    if (!out) return 0;
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    DosGetDate(&year, &month, &day);
    DosGetTime(&hour, &minute, &second);
    out->day = day;
    out->month = month;
    out->year = static_cast<uint8_t>(year - 1900);
    out->second = second;
    out->minute = minute;
    out->hour = hour;
    return 0;
}

int16_t CompareDates(const FileDateTime *a, const FileDateTime *b) {
    const uint8_t FileDateTime::*order[] = {&FileDateTime::year,   &FileDateTime::month,
                                            &FileDateTime::day,    &FileDateTime::hour,
                                            &FileDateTime::minute, &FileDateTime::second};
    for (auto field : order)
        if (a->*field != b->*field) return static_cast<int16_t>(a->*field - b->*field);
    return 0;
}

}  // namespace txf

// ---- Exports ------------------------------------------------------------------------

using namespace txf;

namespace {

// Runs a date call on the DOS handle of an open file. 0 without recording anything for
// a 0 handle, a file without a stream or a null record; 0 with the code recorded when
// the handle is no open file (11) or the call fails.
template <class Record, class Call>
int16_t OnFileDate(uint16_t file, Record *date, Call call) {
    if (file == 0 || !date) return 0;
    FileObject *fo = LookupFile(file);
    if (!fo || !fo->stream) return 0;
    if (uint16_t err = call(fo->stream->dosHandle, date)) {
        SetError(err);
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" TXFILE_API int16_t TXFILEGETDATE(uint16_t file, FileDateTime *date) {
    ExportLock lock;
    return OnFileDate(file, date,
                      [](uint16_t h, FileDateTime *d) { return GetFileDate(h, nullptr, d); });
}

extern "C" TXFILE_API int16_t TXFILESETDATE(uint16_t file, const FileDateTime *date) {
    ExportLock lock;
    return OnFileDate(file, date,
                      [](uint16_t h, const FileDateTime *d) { return SetFileDate(h, nullptr, d); });
}

extern "C" TXFILE_API int16_t TXFILECURRENTDATE(FileDateTime *date) {
    ExportLock lock;
    GetCurrentDate(date);
    return 0;
}
