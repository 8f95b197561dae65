// Walking a drive by descriptors (see drive_walk.h).
#include "frame/drive_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "frame/dos.h"
#include "frame/host_config.h"

namespace txf {

// Takes over both the descriptor and whether it is owned, and leaves the source at -1 so that its
// destructor closes nothing. Without the self-check, reset() would close the very descriptor about
// to be kept.
Fd &Fd::operator=(Fd &&o) noexcept {
    if (this != &o) {
        reset();
        fd_ = o.fd_;
        owned_ = o.owned_;
        o.fd_ = -1;
    }
    return *this;
}

// A borrowed descriptor, such as a drive's root, is only forgotten here. Setting -1 makes a second
// reset() harmless.
void Fd::reset() {
    if (fd_ >= 0 && owned_) close(fd_);
    fd_ = -1;
}

// `name` has to be a single component: in the openat fallback O_NOFOLLOW covers only the last part
// of a path.
int OpenBeneath(int dirFd, const std::string &name, int flags, mode_t mode) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
#ifdef SYS_openat2
    // Whether the kernel has openat2: unknown at first, then known for the process.
    static std::atomic<int> has{-1};
    if (has.load(std::memory_order_relaxed) != 0) {
        struct open_how how {};
        how.flags = static_cast<uint64_t>(flags);
        // openat2 rejects a nonzero mode when nothing is to be created, where openat would ignore
        // it.
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
        long fd = syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
        if (fd >= 0) {
            has.store(1, std::memory_order_relaxed);
            return static_cast<int>(fd);
        }
        // ENOSYS and E2BIG mean the call cannot be used here, so openat takes over for good. EPERM
        // counts the same way only while no openat2 has yet succeeded; after a success it is a
        // real answer about this entry and goes back to the caller.
        if (errno != ENOSYS && errno != E2BIG && !(errno == EPERM && has.load() < 0)) return -1;
        has.store(0, std::memory_order_relaxed);
    }
#endif
    return openat(dirFd, name.c_str(), flags, mode);
}

bool RootDir(int drive, Dir *out) {
    const DriveState &d = Host().drives[drive];
    if (!d.mounted || d.rootFd < 0) return false;
    out->fd = Fd(d.rootFd, false);
    out->phys.clear();
    return true;
}

// On failure `out` is untouched and errno is still that of the open, which StepInto reads to
// choose its code.
bool OpenSubdir(const Dir &dir, const std::string &name, Dir *out) {
    int fd = OpenBeneath(dir.fd.get(), name, O_PATH | O_DIRECTORY);
    if (fd < 0) return false;
    Dir next;
    next.fd = Fd(fd);
    next.phys = dir.phys;
    // "." is how DirAsTarget names the root; adding it would break the rule that an empty `phys`
    // means the root.
    if (name != ".") next.phys.push_back(name);
    *out = std::move(next);
    return true;
}

namespace {

// Empty parts are dropped: "/a//b/" gives "a" and "b", while "/" and "" give no parts at all.
std::vector<std::string> SplitSlashes(const std::string &s) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string::npos) j = s.size();
        if (j > i) parts.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Resolves host names from the real folder `start` (names from the drive root).
uint16_t ResolveFrom(int drive, const std::vector<std::string> &start,
                     const std::vector<std::string> &parts, int *budget, Target *out) {
    Dir cur;
    if (uint16_t e = WalkHostDirs(drive, start, &cur)) return e;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string &p = parts[i];
        const bool last = i + 1 == parts.size();
        if (p == ".") continue;
        // The parent comes from the resolved names, not from opening "..": from a/b the walk
        // starts again at the root with just a.
        if (p == "..") {
            if (cur.phys.empty()) return DOS_ACCESS_DENIED;  // above the drive's root
            std::vector<std::string> up(cur.phys.begin(), cur.phys.end() - 1);
            if (uint16_t e = WalkHostDirs(drive, up, &cur)) return e;
            continue;
        }
        struct stat st;
        if (fstatat(cur.fd.get(), p.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return DOS_ACCESS_DENIED;
            // Only the last name may be missing. That is a success with `exists` false and the
            // parent filled in, so a caller can still create the entry there.
            if (!last) return DOS_PATH_NOT_FOUND;
            out->parent = std::move(cur);
            out->name = p;
            out->exists = false;
            return DOS_OK;
        }
        if (S_ISLNK(st.st_mode)) {
            Target sub;
            // The same `budget` goes down into nested links, so a chain or loop uses up one count.
            if (uint16_t e = ResolveLink(drive, cur, p, budget, &sub)) return e;
            if (last) {
                *out = std::move(sub);
                return DOS_OK;
            }
            if (!sub.exists || !S_ISDIR(sub.st.st_mode)) return DOS_ACCESS_DENIED;
            Dir next;
            if (!OpenSubdir(sub.parent, sub.name, &next)) return DOS_ACCESS_DENIED;
            cur = std::move(next);
            continue;
        }
        if (last) {
            out->parent = std::move(cur);
            out->name = p;
            out->exists = true;
            out->st = st;
            return DOS_OK;
        }
        if (!S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
        Dir next;
        if (!OpenSubdir(cur, p, &next)) return DOS_ACCESS_DENIED;
        cur = std::move(next);
    }
    // Reached when no last name returned above: the target had no parts, or ended in "." or "..",
    // and so stands for the folder now in `cur`.
    return DirAsTarget(drive, cur, out);
}

}  // namespace

uint16_t DirAsTarget(int drive, const Dir &dir, Target *out) {
    Target t;
    if (dir.phys.empty()) {
        if (!RootDir(drive, &t.parent)) return DOS_PATH_NOT_FOUND;
        t.name.assign(1, '.');
    } else {
        std::vector<std::string> up(dir.phys.begin(), dir.phys.end() - 1);
        if (uint16_t e = WalkHostDirs(drive, up, &t.parent)) return e;
        t.name = dir.phys.back();
    }
    if (fstatat(t.parent.fd.get(), t.name.c_str(), &t.st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(t.st.st_mode))
        return DOS_ACCESS_DENIED;  // changed under us
    t.exists = true;
    *out = std::move(t);
    return DOS_OK;
}

uint16_t ResolveLink(int drive, const Dir &dir, const std::string &name, int *budget, Target *out) {
    // Starting from 40, the 40th link brings the count to 0 and still passes; the 41st is refused.
    if (--*budget < 0) return DOS_ACCESS_DENIED;  // a loop, or too long a chain
    char buf[PATH_MAX];
    ssize_t n = readlinkat(dir.fd.get(), name.c_str(), buf, sizeof buf);
    // readlinkat cuts a long target without saying so, so a completely filled buffer is refused as
    // possibly cut.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return DOS_ACCESS_DENIED;
    std::string target(buf, static_cast<size_t>(n));
    std::vector<std::string> start;
    if (target[0] == '/') {
        // Absolute: only a place under the drive's root, named by the root's own path.
        const std::string &root = Host().drives[drive].root;  // "" when the root is "/"
        if (!root.empty()) {
            // The match must end at a slash or at the end. With root "/srv/c", "/srv/c/x" becomes
            // "/x" and "/srv/c" becomes "", the root itself, but "/srv/cd" is refused.
            if (target.compare(0, root.size(), root) != 0 ||
                (target.size() > root.size() && target[root.size()] != '/'))
                return DOS_ACCESS_DENIED;
            target.erase(0, root.size());
        }
    } else {
        start = dir.phys;
    }
    return ResolveFrom(drive, start, SplitSlashes(target), budget, out);
}

uint16_t StepInto(int drive, const Dir &top, const std::string &name, int *budget, Dir *next,
                  const struct stat *known) {
    struct stat st;
    // A stale `known` cannot lead through a link: OpenSubdir below opens only a real folder.
    if (known)
        st = *known;
    else if (fstatat(top.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED;
    if (S_ISLNK(st.st_mode)) {
        Target t;
        if (ResolveLink(drive, top, name, budget, &t) != 0 || !t.exists) return DOS_ACCESS_DENIED;
        if (!S_ISDIR(t.st.st_mode)) return DOS_PATH_NOT_FOUND;
        // The folder the link leads to, under its real place.
        return OpenSubdir(t.parent, t.name, next) ? DOS_OK : DOS_ACCESS_DENIED;
    }
    if (!S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
    if (OpenSubdir(top, name, next)) return DOS_OK;
    // A folder a moment ago: gone, or swapped for something else since.
    return errno == ENOENT ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED;
}

uint16_t WalkHostDirs(int drive, const std::vector<std::string> &names, Dir *out) {
    Dir cur;
    if (!RootDir(drive, &cur)) return DOS_PATH_NOT_FOUND;
    // One budget serves all the names of this walk; it is not renewed for each name.
    int budget = 40;
    for (const std::string &name : names) {
        Dir next;
        if (uint16_t e = StepInto(drive, cur, name, &budget, &next)) return e;
        cur = std::move(next);
    }
    *out = std::move(cur);
    return DOS_OK;
}

}  // namespace txf
