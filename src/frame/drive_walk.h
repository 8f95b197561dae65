// Walking a drive by descriptors: every directory on the way is opened from the one
// before it with no symbolic link followed, and a link is read and resolved again from
// the drive's root descriptor under the same rules, so no swap of a folder or a file
// for a link can lead a name out of the drive between a check and the act.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace txf {

// A descriptor that closes itself; `owned` false for a drive's root, which the drive keeps.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    Fd(Fd &&o) noexcept : fd_(o.fd_), owned_(o.owned_) { o.fd_ = -1; }
    Fd &operator=(Fd &&o) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset();

  private:
    int fd_ = -1;
    bool owned_ = true;
};

// A directory of a drive: its descriptor, and its host names from the drive's root with
// every link resolved (its real place, used to resolve relative links found in it).
struct Dir {
    Fd fd;
    std::vector<std::string> phys;
};

// An entry reached by resolving a link: its directory and its name there (not a link).
struct Target {
    Dir parent;
    std::string name;
    bool exists = false;
    struct stat st {};
};

// Opens a single component of a directory with no link followed, anywhere on the way or
// at the end (openat2 with RESOLVE_BENEATH where the kernel has it). -1 with errno.
int OpenBeneath(int dirFd, const std::string &name, int flags, mode_t mode = 0);

// The drive's root as a Dir (its descriptor not owned); false when the drive has none.
bool RootDir(int drive, Dir *out);

// Opens a subdirectory of `dir` (never through a link) as a Dir.
bool OpenSubdir(const Dir &dir, const std::string &name, Dir *out);

// Resolves a symbolic link named `name` in `dir` from the drive root: a relative target
// from the link's real folder, an absolute one only when it names a place inside the
// drive. Links in the target are followed the same way, up to 40 in all (`budget`).
// 0 with the target (which may not exist: a dangling link); 5 when it leads out of the
// drive, loops or cannot be read; 3 when a folder on the way is missing.
uint16_t ResolveLink(int drive, const Dir &dir, const std::string &name, int *budget, Target *out);

// The entry a folder stands for, as its parent and its name ("." for the root). 0, or
// 3 or 5 when its place changed under us.
uint16_t DirAsTarget(int drive, const Dir &dir, Target *out);

// Steps from `top` into its entry `name`, which must be a folder, following a link
// inside the drive. 0, 3 when it is gone or no folder, 5 when it leads out. `known`:
// the entry's own stat when the caller has just taken it.
uint16_t StepInto(int drive, const Dir &top, const std::string &name, int *budget, Dir *next,
                  const struct stat *known = nullptr);

// Walks host names (exact, as stored) from the drive's root, following links inside the
// drive; every name must be a directory. 0, else 3 (gone, not a folder) or 5 (leads out).
uint16_t WalkHostDirs(int drive, const std::vector<std::string> &names, Dir *out);

}  // namespace txf
