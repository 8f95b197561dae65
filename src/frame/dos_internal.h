// Internal pieces of the DOS side: resolving a DOS name to a host path inside a drive,
// devices, attributes, errno mapping.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace txf {

enum class DeviceKind : uint8_t { None, Null, Printer };

struct ResolvedName {
    int drive = 0;                   // 0 = A
    std::vector<std::string> comps;  // host names from the drive root (final one included)
    std::string host;                // host path
    std::string parentHost;          // host path of the containing directory
    std::string given;               // final component as handed over, as a host name
    bool exists = false;             // the final entry exists (st is valid)
    bool isRoot = false;
    DeviceKind device = DeviceKind::None;
    std::string deviceName;  // "NUL", "PRN", "LPT1".. upper case
    struct stat st {};
};

// Resolves a DOS name (OEM bytes). 0 on success, whether or not the final entry exists;
// else 3 when a directory on the way is missing, 5 when the name leads outside the
// drive, 15 for an unmounted drive, 2 or 3 for a name DOS would not take.
uint16_t ResolveDosName(const char *name, ResolvedName *out);

// The host path of a drive's directory given by host components.
std::string HostPathOf(int drive, const std::vector<std::string> &comps);

// Whether a host path lies inside a drive's root once symbolic links are followed.
bool InsideDrive(int drive, const std::string &hostPath);

// DOS attribute byte of a host entry, from its stat or from its kind and whether its
// owner may write it.
uint8_t DosAttributesOf(const std::string &name, const struct stat &st);
uint8_t DosAttributesOf(const std::string &name, bool directory, bool ownerWrites);

// The DOS name a host entry shows in a listing (upper case OEM 8.3), its alias when the
// host name is not one; "" when none can be made.
std::string DosNameOfEntry(const std::string &hostDir, const std::string &hostName);

// Every entry of a host directory ("." and ".." left out) with the DOS name it shows.
struct DirListing {
    std::vector<std::string> names;  // host names, in byte order
    std::vector<std::string> dos;    // the DOS name of each; "" when none could be made
    std::vector<uint8_t> types;      // the d_type readdir gave for each (DT_UNKNOWN when none)
};

// Lists a directory for find-first; nullptr when it cannot be read. The listing may be
// the one kept to resolve later names in the directory, so it is shared and not changed.
std::shared_ptr<const DirListing> ListDirectoryForFind(const std::string &dir);

// A DOS handle over a descriptor the layer now owns (closed with the handle). `drive`
// is the drive whose quota its writes count against, or -1 for none.
uint16_t DosAdoptDescriptor(int fd, int drive, bool canRead, bool canWrite, uint16_t *handle);

// Staged whole-file writes (dos_staging.cpp): a hidden ".txfile-XXXXXX" file in the
// target's folder, renamed over the target on commit. The name of a DOS name's final
// component is `hostLeaf` when given (a host name, used as it is), else the component
// of `name` (a prepared DOS name) as the resolution finds or makes it. With `append`
// the staged file starts as a copy of the target (when there is one), positioned at its
// end, or before its final Ctrl-Z with takeBackCtrlZ. A DOS code.
uint16_t DosStageCreate(const char *name, const char *hostLeaf, bool append, bool takeBackCtrlZ,
                        uint16_t *handle);
// Detaches the staging record from its handle, so that closing the handle keeps the
// file for DosStageCommit or DosStageDrop; *ticket names it. DOS_INVALID_HANDLE when the
// handle is not staged.
uint16_t DosStageKeep(uint16_t handle, uint32_t *ticket);
// Renames the staged file over its target, or over `otherName` (a prepared DOS name in
// the same folder) when given, with the target's permissions. With noReplace the name
// is only claimed when free (DOS_FILE_EXISTS otherwise, the staged file kept for another
// try). With sync the file and then its folder are flushed to the disk. A DOS code; on
// success the record is gone.
uint16_t DosStageCommit(uint32_t ticket, const char *otherName, bool noReplace, bool sync);
// Removes the staged file and forgets it.
void DosStageDrop(uint32_t ticket);
// The host path of a staged handle's file; false when the handle is not staged.
bool DosStagePath(uint16_t handle, std::string *path);
// Called by DosClose: a staged file whose handle closes without being kept is removed.
void StagedHandleClosed(uint16_t handle);

// DOS code of an errno value.
uint16_t DosErrorFromErrno(int err);

// Packed DOS time and date of a host time.
void PackDosTime(time_t t, uint16_t *time, uint16_t *date);

}  // namespace txf
