// The per-task error state and the mapping of DOS error codes.
#pragma once

#include <cstdint>

namespace txf {

// Library error codes (string number = code in the message table).
enum : uint16_t {
    ERR_NONE = 0,
    ERR_ACCESS_DENIED = 1,
    ERR_FILE_EXISTS = 2,
    ERR_INVALID_DRIVE = 3,
    ERR_INVALID_HANDLE_DOS = 4,
    ERR_INVALID_NAME = 5,
    ERR_INVALID_PATH = 6,
    ERR_SHARING = 7,
    ERR_TOO_MANY_FILES = 8,
    ERR_MISC = 9,
    ERR_NO_MEMORY = 10,
    ERR_INVALID_HANDLE = 11,
    ERR_DISK_FULL = 12,
    ERR_COMPRESS_CONFLICT = 13,
    ERR_INSERT_PENDING = 14,
    ERR_INSERT_TOO_MUCH = 15,
    ERR_INTERNAL = 16,
    ERR_RECORD_TOO_LONG = 17,
    ERR_NAME_TOO_LONG = 18,
    ERR_EXT_TOO_LONG = 19,
    ERR_REMOVE_CURDIR = 20,
};

void SetError(uint16_t code);
uint16_t GetError();
uint16_t MapDosError(uint16_t dosCode);

// Whether a task has an error record; releasing it frees the record (a task that ends).
bool HasErrorRecord(uint16_t task);
void ReleaseErrorRecord(uint16_t task);

}  // namespace txf
