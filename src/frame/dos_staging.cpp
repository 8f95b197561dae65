// Staged whole-file writes: the new content goes to a hidden ".txfile-XXXXXX" file in
// the target's own folder and is renamed over the target only when it is complete.
// The writer holds an flock on its staged file for as long as it lives, so the next
// writer in that folder can tell the leftovers of a killed run (older than itself, lock
// free) from the files of runs still going, and removes only those.
// A new name that the commit claims needs no name of its own before: the file stays
// unnamed (O_TMPFILE) and is linked in under its name, once, at the commit. Many jobs
// writing into one folder then take the folder's lock once a file instead of three
// times (stage link, lookup, rename), and a killed writer leaves nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

constexpr char kStagePrefix[] = ".txfile-";
constexpr uint8_t CtrlZ = 26;

// The path through which a descriptor's file can be linked in or its name read.
void ProcPath(int fd, char (&proc)[64]) {
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
}

struct StagedFile {
    uint32_t ticket = 0;
    uint16_t handle = 0;        // 0 once kept for the commit
    int dirFd = -1;             // the target's folder
    int fileFd = -1;            // a second descriptor of the staged file (holds the lock)
    std::string stageName;      // "" for an unnamed file, linked in only by the commit
    std::string leaf;           // the target's host name in the folder
    bool targetChecked = true;  // false: made for a claim, the target not looked at
    dev_t dirDev = 0;           // the folder's identity, for a commit under another name
    ino_t dirIno = 0;
};

std::vector<StagedFile> &Staged() {
    static auto *staged = new std::vector<StagedFile>;  // never destroyed
    return *staged;
}

StagedFile *ByHandle(uint16_t handle) {
    for (StagedFile &s : Staged())
        if (s.handle == handle && handle != 0) return &s;
    return nullptr;
}

StagedFile *ByTicket(uint32_t ticket) {
    for (StagedFile &s : Staged())
        if (s.ticket == ticket) return &s;
    return nullptr;
}

void Forget(uint32_t ticket) {
    auto &all = Staged();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].ticket == ticket) {
            if (all[i].fileFd >= 0) close(all[i].fileFd);
            if (all[i].dirFd >= 0) close(all[i].dirFd);
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// When this process first staged a file: leftovers older than that are a killed run's.
const struct timespec &RunStart() {
    static const struct timespec start = [] {
        struct timespec t {};
        clock_gettime(CLOCK_REALTIME, &t);
        return t;
    }();
    return start;
}

bool OlderThanRun(const struct stat &st) {
    const struct timespec &s = RunStart();
    return st.st_mtim.tv_sec < s.tv_sec ||
           (st.st_mtim.tv_sec == s.tv_sec && st.st_mtim.tv_nsec < s.tv_nsec);
}

// Removes a leftover whose writer is gone: its lock can be taken.
void RemoveIfAbandoned(int dirFd, const char *name) {
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !OlderThanRun(st)) return;
    const bool dir = S_ISDIR(st.st_mode);
    if (!dir && !S_ISREG(st.st_mode)) return;
    int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (dir ? O_DIRECTORY : 0));
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (dir) {
            // The private folder of an older release: the names it held, then the folder.
            for (const char *inner : {"RECEIVE.DAT", "SEND.DAT"}) unlinkat(fd, inner, 0);
            unlinkat(dirFd, name, AT_REMOVEDIR);
        } else {
            unlinkat(dirFd, name, 0);
        }
    }
    close(fd);
}

// Each folder (`st`: its status) is looked through once per process.
void CleanLeftovers(int dirFd, const struct stat &st) {
    static auto *cleaned = new std::set<std::pair<dev_t, ino_t>>;  // never destroyed
    if (!cleaned->insert({st.st_dev, st.st_ino}).second) return;
    // The folder's descriptor may be a path-only one: open it again for reading.
    int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR *d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (std::strncmp(e->d_name, kStagePrefix, sizeof kStagePrefix - 1) == 0)
            names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string &n : names) RemoveIfAbandoned(dirFd, n.c_str());
}

std::string RandomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        unsigned v = static_cast<unsigned>(getpid()) * 2654435761u ^
                     static_cast<unsigned>(time(nullptr)) ^ ++counter;
        for (uint8_t &b : bytes) b = static_cast<uint8_t>(v >>= 5);
    }
    std::string s;
    for (uint8_t b : bytes) s += kChars[b % (sizeof kChars - 1)];
    return s;
}

// A new staged file in the folder, locked before its name appears where possible (an
// unnamed file linked in), so that no cleaner can take it for a leftover.
int CreateStagedFile(int dirFd, std::string *name) {
    int tmp = openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (tmp >= 0) flock(tmp, LOCK_EX);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = kStagePrefix + RandomSuffix();
        if (tmp >= 0) {
            char proc[64];
            ProcPath(tmp, proc);
            if (linkat(AT_FDCWD, proc, dirFd, name->c_str(), AT_SYMLINK_FOLLOW) == 0) return tmp;
            if (errno == EEXIST) continue;
            close(tmp);  // no /proc, or a file system that cannot link it in
            tmp = -1;
        }
        int fd =
            openat(dirFd, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    if (tmp >= 0) close(tmp);
    errno = EEXIST;
    return -1;
}

// Whether an unnamed file can be linked in later: O_TMPFILE works in the folder and
// /proc gives the link its source. -1 when it cannot (the caller stages a named file).
int CreateUnnamedFile(int dirFd) {
    static const bool haveProc = access("/proc/self/fd", X_OK) == 0;
    if (!haveProc) return -1;
    // Locked as a named one is, in case a replace gives it a staged name after all.
    int fd = openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) flock(fd, LOCK_EX);
    return fd;
}

// Gives an unnamed staged file its name `leaf`, only when that is free: of two writers
// one wins, the other gets DOS_FILE_EXISTS (the file kept unnamed for another try).
uint16_t LinkUnnamed(const StagedFile &s, const std::string &leaf) {
    char proc[64];
    ProcPath(s.fileFd, proc);
    if (linkat(AT_FDCWD, proc, s.dirFd, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0) return DOS_OK;
    return errno == EEXIST ? uint16_t{DOS_FILE_EXISTS} : DosErrorFromErrno(errno);
}

// Copies all of `from` to `to` (both at their start); false with errno set.
bool CopyContent(int from, int to) {
    for (;;) {
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t at = 0; at < n;) {
            ssize_t w = write(to, buf + at, static_cast<size_t>(n - at));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            at += w;
        }
    }
}

bool ValidLeaf(const char *leaf) {
    return leaf[0] != '\0' && std::strchr(leaf, '/') == nullptr && std::strcmp(leaf, ".") != 0 &&
           std::strcmp(leaf, "..") != 0 && std::strlen(leaf) < 256;
}

uint16_t RenameInto(const StagedFile &s, const std::string &leaf, bool noReplace) {
    if (!noReplace) {
        if (renameat(s.dirFd, s.stageName.c_str(), s.dirFd, leaf.c_str()) != 0)
            return DosErrorFromErrno(errno);
        return DOS_OK;
    }
    if (renameat2(s.dirFd, s.stageName.c_str(), s.dirFd, leaf.c_str(), RENAME_NOREPLACE) == 0)
        return DOS_OK;
    if (errno == EEXIST) return DOS_FILE_EXISTS;
    if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
    // A file system without the flag: a link claims the name just as atomically.
    if (linkat(s.dirFd, s.stageName.c_str(), s.dirFd, leaf.c_str(), 0) != 0)
        return errno == EEXIST ? uint16_t{DOS_FILE_EXISTS} : DosErrorFromErrno(errno);
    unlinkat(s.dirFd, s.stageName.c_str(), 0);
    return DOS_OK;
}

}  // namespace

uint16_t DosStageCreate(const char *name, const char *hostLeaf, bool append, bool takeBackCtrlZ,
                        bool claim, uint16_t *handle) {
    ExportLock lock;
    *handle = 0;
    if (uint16_t fault = CountDosCall()) return fault;
    RunStart();
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return e;
    // The folder as a descriptor of its own, and the target's name in it: for a link
    // inside the drive, where the link leads, so the link keeps naming the new file.
    std::string leaf;
    int dirFd = -1;
    if (hostLeaf) {
        Dir folder;
        if (!OpenResolvedDir(r, &folder)) return DOS_PATH_NOT_FOUND;
        if (!ValidLeaf(hostLeaf)) return DOS_FILE_NOT_FOUND;
        dirFd = fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0);
        leaf = hostLeaf;
    } else {
        // A device has nothing to replace: it is opened as a create opens it.
        if (r.device != DeviceKind::None) return DosExtendedCreate(name, 2, 0, 0x12, handle);
        if (r.isRoot || (r.isLink && !r.target.parent.fd.valid())) return DOS_ACCESS_DENIED;
        if (r.given.empty() && !r.exists) return DOS_FILE_NOT_FOUND;
        dirFd = fcntl(r.targetDir().fd.get(), F_DUPFD_CLOEXEC, 0);
        leaf = r.targetName();
    }
    if (dirFd < 0) return DosErrorFromErrno(errno);
    // A name the commit claims replaces nothing: what is there only makes the claim
    // fail, so it is not looked at now (a lookup of a name not there waits for the
    // folder's lock while other writers link in theirs).
    claim = claim && !append;
    struct stat target;
    // The entry itself, never what a link swapped in since leads to.
    const bool exists = !claim && fstatat(dirFd, leaf.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists &&
        (S_ISDIR(target.st_mode) || !S_ISREG(target.st_mode) || !(target.st_mode & S_IWUSR))) {
        close(dirFd);
        return DOS_ACCESS_DENIED;
    }
    struct stat dirSt;
    if (fstat(dirFd, &dirSt) != 0) {
        uint16_t e = DosErrorFromErrno(errno);
        close(dirFd);
        return e;
    }
    CleanLeftovers(dirFd, dirSt);
    StagedFile s;
    s.targetChecked = !claim;
    s.fileFd = claim ? CreateUnnamedFile(dirFd) : -1;
    if (s.fileFd < 0) s.fileFd = CreateStagedFile(dirFd, &s.stageName);
    if (s.fileFd < 0) {
        uint16_t e = DosErrorFromErrno(errno);
        close(dirFd);
        return e;
    }
    s.dirFd = dirFd;
    s.leaf = leaf;
    s.dirDev = dirSt.st_dev;
    s.dirIno = dirSt.st_ino;
    uint16_t rc = DOS_OK;
    if (append && exists) {
        int from = OpenBeneath(dirFd, leaf, O_RDONLY | O_NONBLOCK);
        if (from < 0 || !CopyContent(from, s.fileFd)) rc = DosErrorFromErrno(errno);
        if (from >= 0) close(from);
        off_t end = lseek(s.fileFd, 0, SEEK_END);
        uint8_t last = 0;
        if (rc == DOS_OK && takeBackCtrlZ && end > 0 && pread(s.fileFd, &last, 1, end - 1) == 1 &&
            last == CtrlZ)
            lseek(s.fileFd, -1, SEEK_END);
    }
    int writeFd = rc == DOS_OK ? fcntl(s.fileFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (rc == DOS_OK && writeFd < 0) rc = DosErrorFromErrno(errno);
    if (rc == DOS_OK) {
        rc = DosAdoptDescriptor(writeFd, r.drive, true, true, handle);
        if (rc != DOS_OK) close(writeFd);
    }
    if (rc != DOS_OK) {
        if (!s.stageName.empty()) unlinkat(dirFd, s.stageName.c_str(), 0);
        close(s.fileFd);
        close(dirFd);
        return rc;
    }
    static uint32_t nextTicket = 0;
    s.ticket = ++nextTicket;
    s.handle = *handle;
    Staged().push_back(std::move(s));
    return DOS_OK;
}

uint16_t DosStageKeep(uint16_t handle, uint32_t *ticket) {
    ExportLock lock;
    StagedFile *s = ByHandle(handle);
    if (!s) return DOS_INVALID_HANDLE;
    s->handle = 0;
    *ticket = s->ticket;
    return DOS_OK;
}

uint16_t DosStageCommit(uint32_t ticket, const char *otherName, bool noReplace, bool sync) {
    ExportLock lock;
    StagedFile *s = ByTicket(ticket);
    if (!s) return DOS_INVALID_HANDLE;
    std::string leaf = s->leaf;
    if (otherName) {
        ResolvedName r;
        if (uint16_t e = ResolveDosName(otherName, &r)) return e;
        struct stat dirSt;
        if (r.isRoot || r.device != DeviceKind::None || !r.parent.fd.valid() ||
            fstat(r.parent.fd.get(), &dirSt) != 0 || dirSt.st_dev != s->dirDev ||
            dirSt.st_ino != s->dirIno)
            return DOS_ACCESS_DENIED;
        // A name that DOS takes for this one, in other letter case, is taken too.
        if (r.exists && noReplace) return DOS_FILE_EXISTS;
        leaf = r.name;
    }
    const bool unnamed = s->stageName.empty();
    struct stat target;
    if (!(unnamed && noReplace) && fstatat(s->dirFd, leaf.c_str(), &target, 0) == 0) {
        if (noReplace) return DOS_FILE_EXISTS;
        // A file made for a claim and committed over a target after all: refused as the
        // create refuses a folder or a read-only file.
        if (!s->targetChecked && (!S_ISREG(target.st_mode) || !(target.st_mode & S_IWUSR)))
            return DOS_ACCESS_DENIED;
        if (S_ISREG(target.st_mode)) fchmod(s->fileFd, target.st_mode & 07777);
    }
    if (sync && fsync(s->fileFd) != 0) return DosErrorFromErrno(errno);
    if (unnamed && noReplace) {
        if (uint16_t e = LinkUnnamed(*s, leaf)) return e;
    } else {
        // Replacing: an unnamed file gets a staged name first, then is renamed over.
        if (unnamed) {
            uint16_t e = DOS_FILE_EXISTS;
            for (int attempt = 0; attempt < 100 && e == DOS_FILE_EXISTS; ++attempt) {
                s->stageName = kStagePrefix + RandomSuffix();
                e = LinkUnnamed(*s, s->stageName);
            }
            if (e != DOS_OK) {
                s->stageName.clear();
                return e;
            }
        }
        if (uint16_t e = RenameInto(*s, leaf, noReplace)) return e;
    }
    if (sync) {
        int dir = openat(s->dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    Forget(ticket);
    return DOS_OK;
}

void DosStageDrop(uint32_t ticket) {
    ExportLock lock;
    StagedFile *s = ByTicket(ticket);
    if (!s) return;
    if (!s->stageName.empty()) unlinkat(s->dirFd, s->stageName.c_str(), 0);
    Forget(ticket);
}

bool DosStagePath(uint16_t handle, std::string *path) {
    ExportLock lock;
    StagedFile *s = ByHandle(handle);
    if (!s) return false;
    // An unnamed file has no path: it goes with its last descriptor.
    if (s->stageName.empty()) {
        path->clear();
        return true;
    }
    // Where the folder is now, as the kernel knows it.
    char proc[64], dir[4096];
    ProcPath(s->dirFd, proc);
    ssize_t n = readlink(proc, dir, sizeof dir - 1);
    if (n <= 0) return false;
    *path = std::string(dir, static_cast<size_t>(n)) + "/" + s->stageName;
    return true;
}

void StagedHandleClosed(uint16_t handle) {
    StagedFile *s = ByHandle(handle);
    if (!s) return;
    if (!s->stageName.empty()) unlinkat(s->dirFd, s->stageName.c_str(), 0);
    Forget(s->ticket);
}

}  // namespace txf
