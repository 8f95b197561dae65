// Internal pieces of the DOS side: resolving a DOS name to descriptors inside a drive,
// devices, attributes, errno mapping.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/drive_walk.h"

namespace txf {

enum class DeviceKind : uint8_t { None, Null, Printer };

// What a DOS name resolved to, held by descriptors: the folder that holds the final
// entry and the entry's name in it. Every action goes through these, never through a
// path again, so a folder or file swapped for a link after the resolution cannot lead
// the action out of the drive.
struct ResolvedName {
    int drive = 0;                   // 0 = A
    std::vector<std::string> comps;  // host names from the drive root as the name gives
                                     // them (a link inside the drive stays its own name)
    std::string given;               // final component as handed over, as a host name
    bool exists = false;             // the final entry exists (st is valid)
    bool isRoot = false;
    bool isLink = false;  // the entry is a link inside the drive; `target` is where it leads
    DeviceKind device = DeviceKind::None;
    std::string deviceName;  // "NUL", "PRN", "LPT1".. upper case
    Dir parent;              // the folder holding the entry (the root for the root itself)
    std::string name;        // the entry's host name there (the given one when it is
                             // missing; "." for the root)
    struct stat lst {};      // the entry itself (valid when it exists)
    Target target;           // where a link leads (isLink only)
    struct stat st {};       // what the name stands for, a link followed
    Dir self;                // the folder itself, when the walk ended in it ("." or "..")

    // The folder and name of what the name stands for (a link followed).
    const Dir &targetDir() const { return isLink ? target.parent : parent; }
    const std::string &targetName() const { return isLink ? target.name : name; }
};

// Resolves a DOS name (OEM bytes). 0 on success, whether or not the final entry exists;
// else 3 when a directory on the way is missing (or the current directory is gone or
// now leads out), 5 when the name leads outside the drive, 15 for an unmounted drive,
// 2 or 3 for a name DOS would not take or an alias that names no single file.
uint16_t ResolveDosName(const char *name, ResolvedName *out);

// The informational host path of a resolution: the drive root and the names given.
std::string HostPathOf(int drive, const std::vector<std::string> &comps);

// Opens the folder a resolved name stands for (which must be one) as a Dir; takes
// r.self when the walk kept it.
bool OpenResolvedDir(ResolvedName &r, Dir *out);

// DOS attribute byte of a host entry, from its stat or from its kind and whether its
// owner may write it.
uint8_t DosAttributesOf(const std::string &name, const struct stat &st);
uint8_t DosAttributesOf(const std::string &name, bool directory, bool ownerWrites);

// The DOS name an entry of a folder shows in a listing (upper case OEM 8.3), its alias
// when the host name is not one; "" when none can be made.
std::string DosNameOfEntry(const Dir &dir, const std::string &hostName);

// Every entry of a host directory ("." and ".." left out) with the DOS name it shows.
struct DirListing {
    std::vector<std::string> names;  // host names, in byte order
    std::vector<std::string> dos;    // the DOS name of each; "" when none could be made
    std::vector<uint8_t> types;      // the d_type readdir gave for each (DT_UNKNOWN when none)
    std::vector<uint8_t> shared;     // 1 when another entry shows the same DOS name: that
                                     // name then opens neither
};

// Lists a directory for find-first; nullptr when it cannot be read. The listing may be
// the one kept to resolve later names in the directory, so it is shared and not changed.
std::shared_ptr<const DirListing> ListDirectoryForFind(const Dir &dir);

// A DOS handle over a descriptor the layer now owns (closed with the handle). `drive`
// is the drive whose quota its writes count against, or -1 for none.
uint16_t DosAdoptDescriptor(int fd, int drive, bool canRead, bool canWrite, uint16_t *handle);

// Staged whole-file writes (dos_staging.cpp): a hidden ".txfile-XXXXXX" file in the
// target's folder, renamed over the target on commit. The name of a DOS name's final
// component is `hostLeaf` when given (a host name, used as it is), else the component
// of `name` (a prepared DOS name) as the resolution finds or makes it. With `append`
// the staged file starts as a copy of the target (when there is one), positioned at its
// end, or before its final Ctrl-Z with takeBackCtrlZ. With `claim` the commit claims a
// new name: the target is not looked at now, and the file stays unnamed until the
// commit links it in (where the folder allows). A DOS code.
uint16_t DosStageCreate(const char *name, const char *hostLeaf, bool append, bool takeBackCtrlZ,
                        bool claim, uint16_t *handle);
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
