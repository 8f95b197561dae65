// DOS name services (directories, delete, rename, attributes), the drives and their
// current directories, date, time and version.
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

std::string Canonical(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string s = real;
    std::free(real);
    return s;
}

// Whether a host directory is the current directory of any mounted drive.
bool IsSomeCurrentDirectory(const std::string &hostDir) {
    std::string target = Canonical(hostDir);
    HostConfig &h = Host();
    for (int d = 0; d < 26; ++d)
        if (h.drives[d].mounted && Canonical(HostPathOf(d, h.drives[d].cwd)) == target) return true;
    return false;
}

// The DOS form of a drive directory, "DIR\SUB" (no drive, no leading "\").
std::string DosPathOf(int drive, const std::vector<std::string> &comps) {
    std::string out;
    std::vector<std::string> sofar;
    for (const std::string &c : comps) {
        std::string dosName = DosNameOfEntry(HostPathOf(drive, sofar), c);
        if (dosName.empty()) dosName.assign(1, '_');
        if (!out.empty()) out += '\\';
        out += dosName;
        sofar.push_back(c);
    }
    return out;
}

// A missing final name where a directory is meant is a missing path.
uint16_t AsPathError(uint16_t e) {
    return e == DOS_FILE_NOT_FOUND ? static_cast<uint16_t>(DOS_PATH_NOT_FOUND) : e;
}

}  // namespace

uint16_t DosMakeDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (r.exists || r.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (mkdir(r.host.c_str(), 0777) != 0) return DosErrorFromErrno(errno);
    return DOS_OK;
}

uint16_t DosRemoveDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (r.device != DeviceKind::None) return DOS_ACCESS_DENIED;
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return DOS_PATH_NOT_FOUND;
    if (IsSomeCurrentDirectory(r.host)) return DOS_CURRENT_DIRECTORY;
    if (r.isRoot) return DOS_ACCESS_DENIED;
    struct stat lst;
    // A link to a directory is not the directory: removing it goes through delete.
    if (lstat(r.host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) return DOS_PATH_NOT_FOUND;
    if (rmdir(r.host.c_str()) != 0) return DosErrorFromErrno(errno);
    return DOS_OK;
}

uint16_t DosChangeDir(const char *name) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return AsPathError(e);
    if (!r.exists || r.device != DeviceKind::None || !S_ISDIR(r.st.st_mode))
        return DOS_PATH_NOT_FOUND;
    if (DosPathOf(r.drive, r.comps).size() > 63) return DOS_PATH_NOT_FOUND;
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
    struct stat lst;
    if (lstat(r.host.c_str(), &lst) != 0) return DosErrorFromErrno(errno);
    if (S_ISDIR(lst.st_mode)) return DOS_ACCESS_DENIED;
    // Read-only files are refused as DOS refuses them, even for a privileged host user.
    if (!S_ISLNK(lst.st_mode) && !(lst.st_mode & S_IWUSR)) return DOS_ACCESS_DENIED;
    if (unlink(r.host.c_str()) != 0) return DosErrorFromErrno(errno);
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
    if (from.isRoot) return DOS_ACCESS_DENIED;
    if (uint16_t e = ResolveDosName(newName, &to))
        return e == DOS_FILE_NOT_FOUND ? static_cast<uint16_t>(DOS_ACCESS_DENIED) : e;
    if (to.drive != from.drive) return DOS_NOT_SAME_DEVICE;
    if (to.device != DeviceKind::None || to.given.empty() || to.isRoot) return DOS_ACCESS_DENIED;
    std::string target = to.host;
    if (to.exists) {
        // Only the same entry under another spelling (a change of case) may be "present".
        if (Canonical(to.host) != Canonical(from.host) || to.parentHost != from.parentHost)
            return DOS_ACCESS_DENIED;
        target = to.parentHost + "/" + to.given;
    }
    if (S_ISDIR(from.st.st_mode) && IsSomeCurrentDirectory(from.host)) return DOS_ACCESS_DENIED;
    if (rename(from.host.c_str(), target.c_str()) != 0) return DosErrorFromErrno(errno);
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
    std::string path = DosPathOf(d, Host().drives[d].cwd);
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
