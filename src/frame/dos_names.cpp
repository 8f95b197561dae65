// Resolving DOS names inside a drive, by descriptors from the drive's root: component by
// component, an exact host name first, else a case-insensitive match, else a short
// alias; "." and ".." taken lexically so that ".." at the root stays there; symbolic
// links followed only while they stay inside the drive.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <utility>

#include "frame/code_pages.h"
#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"
#include "txfile_host.h"

namespace txf {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Bytes no DOS name may hold, wildcards included.
bool BadNameByte(uint8_t c) { return c < 0x20 || std::strchr("\"*?<>|:", c) != nullptr; }

// True when the upper-case form of an OEM byte of the high half comes back as itself
// through the Windows side: shown to a caller as ANSI and handed back, upper-cased and
// converted to OEM. A byte that does not (the 437 alpha is "?" in 1252) could not be
// used to open what it names.
bool SurvivesAnsi(uint8_t c) {
    char oem[2] = {OemUpper(std::string(1, static_cast<char>(c)))[0], 0};
    char ansi[2], back[2];
    OemToAnsiBuff(oem, ansi, 1);
    ansi[1] = 0;
    AnsiUpper(ansi);
    AnsiToOemBuff(ansi, back, 1);
    return back[0] == oem[0];
}

// Bytes a DOS 8.3 name may show (besides letters, digits and the OEM high half that
// survives the Windows side).
bool ShowableByte(uint8_t c) {
    if (c >= 0x80) return SurvivesAnsi(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// The device that a base name (what stands before any dot) in OEM capitals names.
DeviceKind DeviceOfUpperBase(std::string_view base) {
    if (base == "NUL") return DeviceKind::Null;
    if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3")
        return DeviceKind::Printer;
    return DeviceKind::None;
}

// The upper-case 8.3 OEM form of a host name, or "" when it has none. A host file named
// as a device (NUL, LPT1.TXT) has none: the name would reach the device, not the file.
std::string ShowableName(const std::string &hostName) {
    // An 8.3 name has at most 12 characters, and each character is one OEM byte.
    char oem[12];
    size_t n = Utf8ToOem(hostName.data(), hostName.size(), oem, sizeof oem);
    if (n == kNoOemName) return {};
    const char *dot = static_cast<const char *>(std::memchr(oem, '.', n));
    size_t baseLength = dot ? static_cast<size_t>(dot - oem) : n;
    size_t extLength = dot ? n - baseLength - 1 : 0;
    if (baseLength == 0 || baseLength > 8 || extLength > 3) return {};
    if (dot && extLength == 0) return {};
    for (size_t i = 0; i < n; ++i)  // the first dot apart
        if (i != baseLength && !ShowableByte(static_cast<uint8_t>(oem[i]))) return {};
    const uint8_t *upper = OemUpperTable();
    for (size_t i = 0; i < n; ++i) oem[i] = static_cast<char>(upper[static_cast<uint8_t>(oem[i])]);
    if (DeviceOfUpperBase(std::string_view(oem, baseLength)) != DeviceKind::None) return {};
    return std::string(oem, n);
}

// The characters of a host name for an alias: OEM upper case, '_' for what DOS cannot
// show, spaces and dots dropped.
std::string AliasChars(const std::string &utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t n = 1;
        unsigned char c = utf8[i];
        if (c >= 0xC0) n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + n > utf8.size()) n = utf8.size() - i;
        std::string piece = utf8.substr(i, n), oem;
        i += n;
        if (piece == " " || piece == ".") continue;
        if (Utf8ToOem(piece, &oem) && oem.size() == 1 && ShowableByte(static_cast<uint8_t>(oem[0])))
            out += OemUpper(oem);
        else
            out += '_';
    }
    return out;
}

// The DOS names shown in one listing: an open-addressing table of indexes into the
// listing's DOS names, so that names shown twice are found in one pass.
class ShownNames {
  public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    explicit ShownNames(const std::vector<std::string> &dos) : dos_(dos) {
        size_t capacity = 16;
        while (capacity < 2 * dos.size()) capacity *= 2;
        slots_.assign(capacity, kNone);
    }

    // Adds the name dos[index]; the index of the entry that showed it first, or kNone
    // when none did (and then dos[index] holds it).
    size_t add(size_t index) {
        size_t slot = find(dos_[index]);
        if (slots_[slot] != kNone) return slots_[slot];
        slots_[slot] = index;
        return kNone;
    }

  private:
    size_t find(std::string_view name) const {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        const size_t mask = slots_.size() - 1;
        for (size_t slot = h & mask;; slot = (slot + 1) & mask)
            if (slots_[slot] == kNone || dos_[slots_[slot]] == name) return slot;
    }

    const std::vector<std::string> &dos_;
    std::vector<size_t> slots_;
};

// The alias of a host name that is no 8.3 name: up to three of its first characters, a
// "~", four hex digits of a hash of the whole name, and up to three characters of its
// extension (LON~3F2A.TXT). It depends on the name alone, never on what else the folder
// holds, so it names the same file for as long as that file keeps its name.
std::string MakeAlias(const std::string &name) {
    size_t start = name.find_first_not_of('.');
    std::string stem = start == std::string::npos ? "" : name.substr(start);
    size_t dot = stem.rfind('.');
    std::string base = AliasChars(stem.substr(0, dot));
    std::string ext = dot == std::string::npos ? "" : AliasChars(stem.substr(dot + 1));
    if (base.empty()) base.assign(1, '_');
    if (base.size() > 3) base.resize(3);
    if (ext.size() > 3) ext.resize(3);
    uint32_t h = 2166136261u;  // FNV-1a over the host name's bytes
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    const unsigned hash = ((h >> 16) ^ h) & 0xFFFF;
    char alias[16];
    std::snprintf(alias, sizeof alias, "%s~%04X%s%s", base.c_str(), hash, ext.empty() ? "" : ".",
                  ext.c_str());
    return alias;
}

// The first eight bytes of a name as one number, so that most comparisons of a sort in
// byte order take one step (names hold no NUL, so the padding sorts first).
uint64_t SortPrefix(const std::string &name) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
    return key;
}

bool SortsBefore(const std::string &a, const std::string &b) {
    uint64_t x = SortPrefix(a), y = SortPrefix(b);
    return x != y ? x < y : a < b;
}

// A descriptor of a folder that readdir can read (a walk's descriptors are O_PATH).
DIR *OpenForReading(const Dir &dir) {
    int fd = OpenBeneath(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    DIR *d = fdopendir(fd);
    if (!d) close(fd);
    return d;
}

// Every entry of a folder with the DOS name it shows. Names DOS can show keep them (the
// first of names equal but for case wins); the others show their aliases. A name that
// two entries show (two aliases alike, or an alias alike a real name) is marked shared:
// it opens neither.
bool ListDirectory(const Dir &dir, DirListing *out) {
    DIR *d = OpenForReading(dir);
    if (!d) return false;
    std::vector<std::string> names;
    std::vector<uint8_t> types;
    while (struct dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // Files staged for a whole-file write (dos_staging.cpp) are not the drive's yet.
        if (!std::strncmp(e->d_name, ".txfile-", 8)) continue;
        names.emplace_back(e->d_name);
        types.push_back(e->d_type);
    }
    closedir(d);
    std::vector<std::pair<uint64_t, size_t>> order(names.size());
    for (size_t i = 0; i < names.size(); ++i) order[i] = {SortPrefix(names[i]), i};
    std::sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        return names[a.second] < names[b.second];
    });
    out->names.resize(names.size());
    out->types.resize(names.size());
    for (size_t i = 0; i < order.size(); ++i) {
        out->names[i] = std::move(names[order[i].second]);
        out->types[i] = types[order[i].second];
    }
    const size_t n = out->names.size();
    out->dos.assign(n, std::string());
    out->shared.assign(n, 0);
    ShownNames shown(out->dos);
    std::vector<size_t> aliased;
    for (size_t i = 0; i < n; ++i) {
        std::string s = ShowableName(out->names[i]);
        if (s.empty()) {
            aliased.push_back(i);
            continue;
        }
        out->dos[i] = std::move(s);
        if (shown.add(i) != ShownNames::kNone) {
            out->dos[i].clear();
            aliased.push_back(i);
        }
    }
    for (size_t i : aliased) {
        out->dos[i] = MakeAlias(out->names[i]);
        size_t holder = shown.add(i);
        if (holder != ShownNames::kNone) out->shared[i] = out->shared[holder] = 1;
    }
    return true;
}

// The last listing of a folder, kept to resolve names in it without listing it again
// (resolving every alias of a large folder would otherwise list it once per name). The
// folder counts as unchanged while it is the same inode with the times seen before the
// listing was read. A listing is kept only when the folder's modification time lay a
// few seconds in the past then: any later change of its entries stamps a later time,
// even on file systems that keep times in steps of two seconds.
struct CachedListing {
    timespec mtime = {}, ctime = {};
    uint16_t oemCodePage = 0;
    std::shared_ptr<const DirListing> listing;
    // OEM capitals -> first host name; made when a look-up first needs it.
    bool byUpperNameReady = false;
    std::map<std::string, std::string> byUpperName;
    // DOS name shown -> index of its entry; made when a look-up first needs it.
    bool byShownReady = false;
    std::map<std::string, size_t> byShown;
};

std::map<std::pair<dev_t, ino_t>, CachedListing> &ListingCache() {
    static auto *cache = new std::map<std::pair<dev_t, ino_t>, CachedListing>;  // never destroyed
    return *cache;
}

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The cached listing of a folder when it is still that of the folder, else nullptr.
CachedListing *CachedListingOf(const Dir &dir) {
    struct stat st;
    if (fstat(dir.fd.get(), &st) != 0) return nullptr;
    auto &cache = ListingCache();
    auto it = cache.find({st.st_dev, st.st_ino});
    if (it == cache.end()) return nullptr;
    CachedListing &c = it->second;
    if (!SameTime(st.st_mtim, c.mtime) || !SameTime(st.st_ctim, c.ctime) ||
        Host().oemCodePage != c.oemCodePage) {
        cache.erase(it);
        return nullptr;
    }
    return &c;
}

// Lists a folder, and keeps the listing when the folder is old enough (see above).
std::shared_ptr<const DirListing> ListDirectoryCached(const Dir &dir) {
    struct stat before;
    bool stable = fstat(dir.fd.get(), &before) == 0;
    auto listing = std::make_shared<DirListing>();
    if (!ListDirectory(dir, listing.get())) return nullptr;
    if (!stable) return listing;
    auto &cache = ListingCache();
    const std::pair<dev_t, ino_t> key{before.st_dev, before.st_ino};
    cache.erase(key);
    const time_t now = std::time(nullptr);
    if (now - before.st_mtim.tv_sec < 5) return listing;
    if (cache.size() >= 16) cache.clear();
    CachedListing &c = cache[key];
    c.mtime = before.st_mtim;
    c.ctime = before.st_ctim;
    c.oemCodePage = Host().oemCodePage;
    c.listing = listing;
    return listing;
}

const std::map<std::string, std::string> &ByUpperName(CachedListing *c) {
    if (!c->byUpperNameReady) {
        for (const std::string &name : c->listing->names) {
            std::string oem;
            if (Utf8ToOem(name, &oem)) c->byUpperName.emplace(OemUpper(oem), name);  // sorted
        }
        c->byUpperNameReady = true;
    }
    return c->byUpperName;
}

const std::map<std::string, size_t> &ByShown(CachedListing *c) {
    if (!c->byShownReady) {
        const DirListing &l = *c->listing;
        for (size_t i = 0; i < l.names.size(); ++i) c->byShown.emplace(l.dos[i], i);
        c->byShownReady = true;
    }
    return c->byShown;
}

enum class Lookup : uint8_t { Found, Missing, Shared };

// The host name in a folder that a DOS component names. An exact host name first, else
// a case-insensitive match (of several names equal but for case the first in byte order
// wins, as in the listing). A name with a "~" may be an alias: it names the one entry
// that shows it, and no entry when two show it.
Lookup LookUp(const Dir &dir, const std::string &oemComponent, std::string *found,
              struct stat *exactStat, bool *haveStat) {
    *haveStat = false;
    const std::string want = OemUpper(oemComponent);
    if (want.find('~') != std::string::npos) {
        CachedListing *c = CachedListingOf(dir);
        std::shared_ptr<const DirListing> listing = c ? c->listing : ListDirectoryCached(dir);
        if (!listing) return Lookup::Missing;
        size_t hit = static_cast<size_t>(-1);
        if (c) {
            const auto &byShown = ByShown(c);
            auto it = byShown.find(want);
            if (it != byShown.end()) hit = it->second;
        } else {
            for (size_t i = 0; i < listing->names.size() && hit == static_cast<size_t>(-1); ++i)
                if (listing->dos[i] == want) hit = i;
        }
        if (hit != static_cast<size_t>(-1)) {
            if (listing->shared[hit]) return Lookup::Shared;
            *found = listing->names[hit];
            // The entry must still show that name: an alias is a function of its long name.
            if (ShowableName(*found) == want || MakeAlias(*found) == want) return Lookup::Found;
            return Lookup::Missing;
        }
    }
    std::string exact = OemToUtf8(oemComponent);
    if (fstatat(dir.fd.get(), exact.c_str(), exactStat, AT_SYMLINK_NOFOLLOW) == 0) {
        *found = exact;
        *haveStat = true;
        return Lookup::Found;
    }
    if (CachedListing *c = CachedListingOf(dir)) {
        const auto &byUpper = ByUpperName(c);
        auto it = byUpper.find(want);
        if (it == byUpper.end()) return Lookup::Missing;
        *found = it->second;
        return Lookup::Found;
    }
    DIR *d = OpenForReading(dir);
    if (!d) return Lookup::Missing;
    bool any = false;
    while (struct dirent *e = readdir(d)) {
        std::string oem;
        if (Utf8ToOem(e->d_name, &oem) && OemUpper(oem) == want && (!any || *found > e->d_name)) {
            *found = e->d_name;
            any = true;
        }
    }
    closedir(d);
    return any ? Lookup::Found : Lookup::Missing;
}

DeviceKind DeviceOf(const std::string &oemComponent, std::string *deviceName) {
    std::string base = OemUpper(oemComponent.substr(0, oemComponent.find('.')));
    DeviceKind kind = DeviceOfUpperBase(base);
    if (kind != DeviceKind::None) *deviceName = base;
    return kind;
}

// One folder of a walk: the folder, and how the level below names it.
struct Level {
    Dir dir;
    std::string entry;  // its name in the level below ("" for the root)
};

}  // namespace

std::string HostPathOf(int drive, const std::vector<std::string> &comps) {
    std::string path = Host().drives[drive].root;
    for (const std::string &c : comps) path += "/" + c;
    return path.empty() ? "/" : path;
}

bool OpenResolvedDir(ResolvedName &r, Dir *out) {
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return false;
    if (r.self.fd.valid()) {
        *out = std::move(r.self);
        return true;
    }
    if (r.isRoot) return RootDir(r.drive, out);
    return OpenSubdir(r.targetDir(), r.targetName(), out);
}

uint16_t ResolveDosName(const char *name, ResolvedName *out) {
    ExportLock lock;
    HostConfig &h = Host();
    *out = ResolvedName{};
    if (!name) return DOS_PATH_NOT_FOUND;
    const char *p = name;
    int drive = h.currentDrive;
    if (p[0] && p[1] == ':') {
        char letter = p[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        if (letter < 'A' || letter > 'Z') return DOS_INVALID_DRIVE;
        drive = letter - 'A';
        p += 2;
    }
    if (!h.drives[drive].mounted) return DOS_INVALID_DRIVE;
    out->drive = drive;
    std::vector<Level> stack(1);
    if (!RootDir(drive, &stack[0].dir)) return DOS_INVALID_DRIVE;
    std::vector<std::string> comps;
    int budget = 40;
    if (IsSeparator(*p)) {
        ++p;
    } else {
        // The current directory, resolved again from the root each time: a folder that is
        // gone, or was swapped for a link that leads out, fails the name with 3.
        for (const std::string &c : h.drives[drive].cwd) {
            Level next;
            if (StepInto(drive, stack.back().dir, c, &budget, &next.dir) != 0)
                return DOS_PATH_NOT_FOUND;
            next.entry = c;
            stack.push_back(std::move(next));
        }
        comps = h.drives[drive].cwd;
    }

    std::vector<std::string> raw;
    while (*p) {
        const char *s = p;
        while (*p && !IsSeparator(*p)) ++p;
        if (p > s) raw.emplace_back(s, p);
        while (IsSeparator(*p)) ++p;
    }
    if (raw.empty() && *name == '\0') return DOS_FILE_NOT_FOUND;

    for (size_t i = 0; i < raw.size(); ++i) {
        std::string c = raw[i];
        bool last = i + 1 == raw.size();
        if (c == ".") continue;
        if (c == "..") {
            if (stack.size() > 1) {
                stack.pop_back();
                comps.pop_back();
            }
            continue;
        }
        // As in DOS, "NAME." is NAME: an empty extension is no extension.
        while (!c.empty() && c.back() == '.') c.pop_back();
        if (c.empty()) return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        for (char b : c)
            if (BadNameByte(static_cast<uint8_t>(b)))
                return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        Dir &top = stack.back().dir;
        if (last) {
            out->given = OemToUtf8(c);
            out->device = DeviceOf(c, &out->deviceName);
            if (out->device != DeviceKind::None) {
                out->exists = true;
                out->comps = comps;
                out->parent = std::move(top);
                out->name = out->given;
                return DOS_OK;
            }
        }
        std::string found;
        struct stat lst;
        bool haveStat = false;
        Lookup l = LookUp(top, c, &found, &lst, &haveStat);
        if (l == Lookup::Shared) return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        if (l == Lookup::Missing) {
            if (!last) return DOS_PATH_NOT_FOUND;
            out->comps = comps;
            out->comps.push_back(out->given);
            out->parent = std::move(top);
            out->name = out->given;
            return DOS_OK;
        }
        if (!last) {
            Level next;
            if (uint16_t e =
                    StepInto(drive, top, found, &budget, &next.dir, haveStat ? &lst : nullptr))
                return e;
            next.entry = found;
            stack.push_back(std::move(next));
            comps.push_back(found);
            continue;
        }
        if (!haveStat && fstatat(top.fd.get(), found.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
            return DOS_FILE_NOT_FOUND;
        out->isLink = S_ISLNK(lst.st_mode);
        if (out->isLink) {
            if (ResolveLink(drive, top, found, &budget, &out->target) != 0 || !out->target.exists)
                return DOS_ACCESS_DENIED;  // leads out, dangles or loops
            out->st = out->target.st;
        } else {
            out->st = lst;
        }
        comps.push_back(found);
        out->comps = std::move(comps);
        out->parent = std::move(top);
        out->name = found;
        out->lst = lst;
        out->exists = true;
        return DOS_OK;
    }
    // The name ends in a folder reached by "." or ".." (or is the current one).
    out->comps = comps;
    out->given = comps.empty() ? "" : comps.back();
    out->isRoot = stack.size() == 1;
    if (out->isRoot) {
        out->parent = std::move(stack[0].dir);
        out->name.assign(1, '.');
        if (fstat(out->parent.fd.get(), &out->st) != 0) return DOS_PATH_NOT_FOUND;
        out->lst = out->st;
        out->exists = true;
        return DOS_OK;
    }
    Level &top = stack.back();
    if (fstat(top.dir.fd.get(), &out->st) != 0) return DOS_PATH_NOT_FOUND;
    out->self = std::move(top.dir);
    Dir &below = stack[stack.size() - 2].dir;
    if (fstatat(below.fd.get(), top.entry.c_str(), &out->lst, AT_SYMLINK_NOFOLLOW) != 0)
        return DOS_PATH_NOT_FOUND;
    out->isLink = S_ISLNK(out->lst.st_mode);
    if (out->isLink && DirAsTarget(drive, out->self, &out->target) != 0) return DOS_PATH_NOT_FOUND;
    out->parent = std::move(below);
    out->name = top.entry;
    out->exists = true;
    return DOS_OK;
}

uint8_t DosAttributesOf(const std::string &name, bool directory, bool ownerWrites) {
    uint8_t a = directory ? DOS_ATTR_DIRECTORY : DOS_ATTR_ARCHIVE;
    if (!ownerWrites) a |= DOS_ATTR_READONLY;
    if (!name.empty() && name[0] == '.') a |= DOS_ATTR_HIDDEN;
    return a;
}

uint8_t DosAttributesOf(const std::string &name, const struct stat &st) {
    return DosAttributesOf(name, S_ISDIR(st.st_mode), (st.st_mode & S_IWUSR) != 0);
}

std::string DosNameOfEntry(const Dir &dir, const std::string &hostName) {
    // A host name that is its own 8.3 form in capitals shows as itself whatever else the
    // folder holds: a name equal but for case sorts after it, and no alias is without "~".
    std::string shown = ShowableName(hostName);
    if (!shown.empty() && hostName.find('~') == std::string::npos && OemToUtf8(shown) == hostName)
        return shown;
    std::shared_ptr<const DirListing> listing;
    if (CachedListing *c = CachedListingOf(dir))
        listing = c->listing;
    else
        listing = ListDirectoryCached(dir);
    if (listing) {
        auto it =
            std::lower_bound(listing->names.begin(), listing->names.end(), hostName, SortsBefore);
        if (it != listing->names.end() && *it == hostName)
            return listing->dos[static_cast<size_t>(it - listing->names.begin())];
    }
    return shown.empty() ? MakeAlias(hostName) : shown;
}

std::shared_ptr<const DirListing> ListDirectoryForFind(const Dir &dir) {
    return ListDirectoryCached(dir);
}

uint16_t DosErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return DOS_OK;
        case ENOENT:
            return DOS_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
            return DOS_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE:
            return DOS_TOO_MANY_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ENOTEMPTY:
        case ELOOP:
        case ETXTBSY:
            return DOS_ACCESS_DENIED;
        case EBADF:
            return DOS_INVALID_HANDLE;
        case EEXIST:
            return DOS_FILE_EXISTS;
        case EXDEV:
            return DOS_NOT_SAME_DEVICE;
        case EBUSY:
            return DOS_CURRENT_DIRECTORY;
        default:
            return DOS_GENERAL_FAILURE;
    }
}

void PackDosTime(time_t t, uint16_t *time, uint16_t *date) {
    struct tm tm {};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {  // DOS dates start in 1980
        tm = {};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    } else if (tm.tm_year > 207) {
        tm.tm_year = 207;
    }
    *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace txf

extern "C" TXFILE_API int txfile_host_resolve(const char *dosName, char *hostPath, size_t size) {
    txf::ExportLock lock;
    txf::ResolvedName r;
    if (!hostPath || size == 0 || txf::ResolveDosName(dosName, &r) != 0) return -1;
    // Informational: the path names what the name resolved to only until the folder changes.
    std::string host = txf::HostPathOf(r.drive, r.comps);
    if (host.size() + 1 > size) return -1;
    std::memcpy(hostPath, host.c_str(), host.size() + 1);
    return 0;
}
