// DOS name services (directories, delete, rename, attributes), the drives and their
// current directories, date, time and version.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frame/code_pages.h"
#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

// Whether a folder (by its stat) is the current directory of any mounted drive.
bool IsSomeCurrentDirectory(const struct stat &target) {
    HostConfig &h = Host();
    for (int d = 0; d < 26; ++d) {
        if (!h.drives[d].mounted) continue;
        Dir cwd;
        struct stat st;
        if (WalkHostDirs(d, h.drives[d].cwd, &cwd) == 0 && fstat(cwd.fd.get(), &st) == 0 &&
            st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

// The DOS form of a drive directory, "DIR\SUB" (no drive, no leading "\"), walked from
// the root; 3 when a folder of it is gone or now leads out.
uint16_t DosPathOf(int drive, const std::vector<std::string> &comps, std::string *out) {
    out->clear();
    Dir cur;
    if (!RootDir(drive, &cur)) return DOS_PATH_NOT_FOUND;
    int budget = 40;
    for (const std::string &c : comps) {
        std::string dosName = DosNameOfEntry(cur, c);
        if (dosName.empty()) dosName.assign(1, '_');
        if (!out->empty()) *out += '\\';
        *out += dosName;
        Dir next;
        if (StepInto(drive, cur, c, &budget, &next) != 0) return DOS_PATH_NOT_FOUND;
        cur = std::move(next);
    }
    return DOS_OK;
}

// A missing final name where a directory is meant is a missing path.
uint16_t AsPathError(uint16_t e) {
    return e == DOS_FILE_NOT_FOUND ? static_cast<uint16_t>(DOS_PATH_NOT_FOUND) : e;
}

bool SameEntry(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Each call acts through the descriptors the resolution gave: the folder that holds the
// entry and the entry's name in it. None of these calls follows a link at the final
// name, so an entry swapped for a link since is acted on as the link, inside the drive.

uint16_t DosMakeDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (r.exists || r.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (mkdirat(r.parent.fd.get(), r.name.c_str(), 0777) != 0) return DosErrorFromErrno(errno);
    return DOS_OK;
}

uint16_t DosRemoveDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (r.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return DOS_PATH_NOT_FOUND;
    if (IsSomeCurrentDirectory(r.st)) return DOS_CURRENT_DIRECTORY;
    if (r.isRoot) return DOS_ACCESS_DENIED;
    // A link to a directory is not the directory: removing it goes through delete.
    if (r.isLink) return DOS_PATH_NOT_FOUND;
    if (unlinkat(r.parent.fd.get(), r.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == ENOTDIR ? static_cast<uint16_t>(DOS_PATH_NOT_FOUND)
                                : DosErrorFromErrno(errno);
    return DOS_OK;
}

uint16_t DosChangeDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (!r.exists || r.device != DeviceKind::None || !S_ISDIR(r.st.st_mode))
        return DOS_PATH_NOT_FOUND;
    std::string path;
    if (DosPathOf(r.drive, r.comps, &path) != 0 || path.size() > 63) return DOS_PATH_NOT_FOUND;
    Host().drives[r.drive].cwd = r.comps;
    return DOS_OK;
}

uint16_t DosDelete(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return e;
    if (r.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (!r.exists) return DOS_FILE_NOT_FOUND;
    if (r.isRoot || S_ISDIR(r.lst.st_mode)) return DOS_ACCESS_DENIED;
    // Read-only files are refused as DOS refuses them, even for a privileged host user.
    if (!S_ISLNK(r.lst.st_mode) && !(r.lst.st_mode & S_IWUSR)) return DOS_ACCESS_DENIED;
    // unlinkat without AT_REMOVEDIR never removes a folder, even one swapped in since.
    if (unlinkat(r.parent.fd.get(), r.name.c_str(), 0) != 0) return DosErrorFromErrno(errno);
    return DOS_OK;
}

uint16_t DosGetAttributes(const char *name, uint16_t *attributes) {
    ExportLock lock;
    if (attributes) *attributes = 0;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return e;
    if (r.device != DeviceKind::None) return DOS_OK;
    if (!r.exists) return DOS_FILE_NOT_FOUND;
    if (attributes) *attributes = DosAttributesOf(r.isRoot ? std::string() : r.comps.back(), r.st);
    return DOS_OK;
}

uint16_t DosRename(const char *oldName, const char *newName) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName from, to;
    if (uint16_t e = ResolveDosName(oldName, &from)) return e;
    if (from.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (!from.exists) return DOS_FILE_NOT_FOUND;
    if (from.isRoot || from.name == "." || from.name.empty()) return DOS_ACCESS_DENIED;
    if (uint16_t e = ResolveDosName(newName, &to))
        return e == DOS_FILE_NOT_FOUND ? static_cast<uint16_t>(DOS_ACCESS_DENIED) : e;
    if (to.drive != from.drive) return DOS_NOT_SAME_DEVICE;
    if (to.device != DeviceKind::None || to.given.empty() || to.isRoot) return DOS_ACCESS_DENIED;
    if (S_ISDIR(from.st.st_mode) && IsSomeCurrentDirectory(from.st)) return DOS_ACCESS_DENIED;
    struct stat fromDir, toDir;
    if (to.exists) {
        // Only the same entry under another spelling (a change of case) may be "present".
        if (fstat(from.parent.fd.get(), &fromDir) != 0 || fstat(to.parent.fd.get(), &toDir) != 0 ||
            !SameEntry(fromDir, toDir) || !SameEntry(from.lst, to.lst))
            return DOS_ACCESS_DENIED;
        if (renameat(from.parent.fd.get(), from.name.c_str(), to.parent.fd.get(),
                     to.given.c_str()) != 0)
            return DosErrorFromErrno(errno);
        return DOS_OK;
    }
    // The new name must still be free when the rename happens, as DOS wants it.
    if (renameat2(from.parent.fd.get(), from.name.c_str(), to.parent.fd.get(), to.name.c_str(),
                  RENAME_NOREPLACE) != 0) {
        if (errno == EINVAL || errno == ENOSYS) {  // a file system without the flag
            if (renameat(from.parent.fd.get(), from.name.c_str(), to.parent.fd.get(),
                         to.name.c_str()) == 0)
                return DOS_OK;
        }
        return errno == EEXIST ? static_cast<uint16_t>(DOS_ACCESS_DENIED)
                               : DosErrorFromErrno(errno);
    }
    return DOS_OK;
}

void DosSelectDisk(uint8_t drive) {
    ExportLock lock;
    if (drive < 26 && Host().drives[drive].mounted) Host().currentDrive = drive;
}

uint8_t DosCurrentDisk() {
    ExportLock lock;
    return static_cast<uint8_t>(Host().currentDrive);
}

bool DosDriveValid(uint8_t drive) {
    ExportLock lock;
    if (drive == 0) return Host().drives[Host().currentDrive].mounted;
    return drive <= 26 && Host().drives[drive - 1].mounted;
}

uint16_t DosGetCurrentDir(uint8_t drive, char *buf64) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    int d = drive == 0 ? Host().currentDrive : drive - 1;
    if (d < 0 || d >= 26 || !Host().drives[d].mounted) return DOS_INVALID_DRIVE;
    std::string path;
    if (uint16_t e = DosPathOf(d, Host().drives[d].cwd, &path)) return e;
    if (path.size() > 63) path.resize(63);
    if (buf64) std::memcpy(buf64, path.c_str(), path.size() + 1);
    return DOS_OK;
}

void DosGetDate(uint16_t *year, uint8_t *month, uint8_t *day) {
    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    if (year) *year = static_cast<uint16_t>(tm.tm_year + 1900);
    if (month) *month = static_cast<uint8_t>(tm.tm_mon + 1);
    if (day) *day = static_cast<uint8_t>(tm.tm_mday);
}

void DosGetTime(uint8_t *hour, uint8_t *minute, uint8_t *second) {
    time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    if (hour) *hour = static_cast<uint8_t>(tm.tm_hour);
    if (minute) *minute = static_cast<uint8_t>(tm.tm_min);
    if (second) *second = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

uint8_t DosVersionMajor() { return 6; }

}  // namespace txf
