// How the library reaches the local files of send and receive: a DOS name on a mounted
// drive as typed, "-" for the standard streams, or a path on this machine (opened here
// and handed over as a descriptor when read, its folder mounted on a spare drive when
// written).
#pragma once

#include <cstdint>
#include <string>

#include "atomic_write.h"

namespace cli {

// "L:..." with a drive letter.
bool IsDosName(const std::string &s);

// A spare drive letter that follows the folder a whole file goes to: mounted on first
// use, moved when the folder changes, unmounted at the end.
class FolderDrive {
  public:
    FolderDrive() = default;
    ~FolderDrive();
    FolderDrive(const FolderDrive &) = delete;
    FolderDrive &operator=(const FolderDrive &) = delete;
    // The DOS name of the folder's root ("Z:\"); "" after reporting for `command`.
    std::string mount(const char *command, const std::string &folder);

  private:
    char letter_ = 0;
    std::string folder_;
};

// A library handle reading the local file of send: "-" is standard input; a DOS name is
// opened by the library; any other path (a file, a pipe, /dev/stdin) is opened here and
// handed over. *size gets the file's size when it has one (0 otherwise); *hostPath the
// file on this machine when known. EXIT_OK, or EXIT_LIBRARY after reporting.
int OpenSource(const char *command, const std::string &typed, uint16_t *handle, uint64_t *size,
               std::string *hostPath);

// Where a whole file named by the user goes: "-" standard output, a DOS name, or a path
// on this machine (its folder on `drive`). A present target must be a regular file, and
// with noClobber absent. EXIT_OK, or EXIT_LIBRARY after reporting.
int ResolveTarget(const char *command, const std::string &typed, bool noClobber, FolderDrive *drive,
                  WholeFileTarget *t);

}  // namespace cli
