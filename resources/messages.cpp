// The library's string table: message number = error code.
#include "frame/resources.h"

namespace txf {

// Position is the error code, so entries must keep their order and new ones go at the end;
// "Invalid file handle" stands at both 4 and 11, and merging the two would shift every later
// message.
extern const char *const kMessages[] = {
    "No file error has occurred",
    "Access denied",
    "File already exists",
    "Invalid drive name",
    "Invalid file handle",
    "Invalid file name",
    "Invalid path name",
    "Access sharing violation",
    "Too many files",
    "Misc file error",
    "Out of memory",
    "Invalid file handle",
    "Out of disk space",
    "Conflicting compression options enabled",
    "Unable to insert data into file stream",
    "Trying to insert too much data into file stream",
    "Internal error (0x0001)",
    "Transfer aborted--record longer than 32767 bytes",
    "File name longer than 8 characters",
    "File extension longer than 3 characters",
    "Trying to remove current directory",
};

// Follows the array's size by itself: 21 entries now, so 20 is the last valid index.
extern const size_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);

}  // namespace txf
