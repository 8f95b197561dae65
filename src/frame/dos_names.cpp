// Resolving DOS names to host paths inside a drive: component by component, an exact
// host name first, else a case-insensitive match, else a short alias; "." and ".."
// taken lexically so that ".." at the root stays there; symbolic links followed only
// while they stay inside the drive.
#include <dirent.h>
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

// Aliases once given out, by directory and host name, so that an entry keeps its alias
// while other entries come and go (the first listing numbers them in sorted order).
std::map<std::string, std::map<std::string, std::string>> &AliasMemory() {
    static auto *memory = new std::map<std::string, std::map<std::string, std::string>>;
    return *memory;
}

// The DOS names given out in one listing, so that no two entries show the same: an
// open-addressing table of indexes into the listing's DOS names, each added once.
class TakenNames {
  public:
    explicit TakenNames(const std::vector<std::string> &dos) : dos_(dos) {
        size_t capacity = 16;
        while (capacity < 2 * dos.size()) capacity *= 2;
        slots_.assign(capacity, kEmpty);
    }

    bool contains(std::string_view name) const { return slots_[find(name)] != kEmpty; }

    // Takes the name dos[index]; false (and nothing taken) when it was taken already.
    bool add(size_t index) {
        size_t slot = find(dos_[index]);
        if (slots_[slot] != kEmpty) return false;
        slots_[slot] = index;
        return true;
    }

  private:
    static constexpr size_t kEmpty = static_cast<size_t>(-1);

    // The slot that holds the name, or the empty slot where it would go.
    size_t find(std::string_view name) const {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        const size_t mask = slots_.size() - 1;
        for (size_t slot = h & mask;; slot = (slot + 1) & mask)
            if (slots_[slot] == kEmpty || dos_[slots_[slot]] == name) return slot;
    }

    const std::vector<std::string> &dos_;
    std::vector<size_t> slots_;
};

std::string MakeAlias(const std::string &name, const TakenNames &taken) {
    size_t start = name.find_first_not_of('.');
    std::string stem = start == std::string::npos ? "" : name.substr(start);
    size_t dot = stem.rfind('.');
    std::string base = AliasChars(stem.substr(0, dot));
    std::string ext = dot == std::string::npos ? "" : AliasChars(stem.substr(dot + 1));
    if (ext.size() > 3) ext.resize(3);
    // Built in a fixed buffer: NAME~N.EXT is at most 12 characters.
    char alias[16];
    for (unsigned n = 1; n < 1000000; ++n) {
        char tail[8];
        int tail_len = std::snprintf(tail, sizeof tail, "~%u", n);
        size_t keep = 8 - static_cast<size_t>(tail_len);
        const char *stem_chars = base.empty() ? "_" : base.c_str();
        size_t stem_len = base.empty() ? 1 : std::min(base.size(), keep);
        std::memcpy(alias, stem_chars, stem_len);
        size_t len = stem_len;
        std::memcpy(alias + len, tail, static_cast<size_t>(tail_len));
        len += static_cast<size_t>(tail_len);
        if (!ext.empty()) {
            alias[len++] = '.';
            std::memcpy(alias + len, ext.data(), ext.size());
            len += ext.size();
        }
        if (!taken.contains(std::string_view(alias, len))) return std::string(alias, len);
    }
    return {};
}

// The first eight bytes of a name as one number, so that most comparisons of a sort in
// byte order take one step (names hold no NUL, so the padding sorts first).
uint64_t SortPrefix(const std::string &name) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
    return key;
}

// Every entry of a host directory with the DOS name it shows. Names DOS can show keep
// them (the first of names equal but for case wins); the others get NAME~N.EXT aliases.
bool ListDirectory(const std::string &dir, DirListing *out) {
    DIR *d = opendir(dir.c_str());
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
    out->dos.assign(out->names.size(), std::string());
    TakenNames taken(out->dos);
    for (size_t i = 0; i < out->names.size(); ++i) {
        std::string s = ShowableName(out->names[i]);
        if (s.empty()) continue;
        out->dos[i] = std::move(s);
        if (!taken.add(i)) out->dos[i].clear();
    }
    auto &memory = AliasMemory();
    if (memory.size() > 10000) memory.clear();
    std::map<std::string, std::string> &known = memory[dir];
    std::map<std::string, std::string> kept;
    for (size_t i = 0; i < out->names.size() && !known.empty(); ++i) {
        auto it = known.find(out->names[i]);
        if (out->dos[i].empty() && it != known.end()) {
            out->dos[i] = it->second;
            if (!taken.add(i)) out->dos[i].clear();
        }
    }
    for (size_t i = 0; i < out->names.size(); ++i) {
        if (out->dos[i].empty()) {
            out->dos[i] = MakeAlias(out->names[i], taken);
            if (!out->dos[i].empty()) taken.add(i);
            kept[out->names[i]] = out->dos[i];
        } else if (known.count(out->names[i])) {
            kept[out->names[i]] = out->dos[i];
        }
    }
    // Entries that are gone free their aliases.
    known = std::move(kept);
    return true;
}

// The last listing of a directory, kept to resolve names in it without listing it again
// (resolving every alias of a large directory would otherwise list it once per name).
// The directory counts as unchanged while its inode and times are the ones seen before
// the listing was read. A listing is kept only when the directory's modification time
// lay a few seconds in the past then: any later change of its entries stamps a later
// time, even on file systems that keep times in steps of two seconds.
struct CachedListing {
    ino_t inode = 0;
    timespec mtime = {}, ctime = {};
    uint16_t oemCodePage = 0;
    std::shared_ptr<const DirListing> listing;
    // OEM capitals -> first host name; made when a look-up first needs it.
    bool byUpperNameReady = false;
    std::map<std::string, std::string> byUpperName;
};

std::map<std::string, CachedListing> &ListingCache() {
    static auto *cache = new std::map<std::string, CachedListing>;  // never destroyed
    return *cache;
}

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The cached listing of `dir` when it is still that of the directory, else nullptr.
CachedListing *CachedListingOf(const std::string &dir) {
    auto &cache = ListingCache();
    auto it = cache.find(dir);
    if (it == cache.end()) return nullptr;
    struct stat st;
    CachedListing &c = it->second;
    if (stat(dir.c_str(), &st) != 0 || st.st_ino != c.inode || !SameTime(st.st_mtim, c.mtime) ||
        !SameTime(st.st_ctim, c.ctime) || Host().oemCodePage != c.oemCodePage) {
        cache.erase(it);
        return nullptr;
    }
    return &c;
}

// Lists `dir`, and keeps the listing when the directory is old enough (see above).
std::shared_ptr<const DirListing> ListDirectoryCached(const std::string &dir) {
    struct stat before;
    bool stable = stat(dir.c_str(), &before) == 0;
    auto listing = std::make_shared<DirListing>();
    if (!ListDirectory(dir, listing.get())) return nullptr;
    auto &cache = ListingCache();
    cache.erase(dir);
    const time_t now = std::time(nullptr);
    if (!stable || now - before.st_mtim.tv_sec < 5) return listing;
    if (cache.size() >= 16) cache.clear();
    CachedListing &c = cache[dir];
    c.inode = before.st_ino;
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

// The host name in `dir` that a DOS component names, or "". Of several names equal
// but for case the first in byte order wins, as in the listing.
std::string LookUp(const std::string &dir, const std::string &oemComponent) {
    std::string exact = OemToUtf8(oemComponent);
    struct stat st;
    if (lstat((dir + "/" + exact).c_str(), &st) == 0) return exact;
    std::string want = OemUpper(oemComponent);
    if (CachedListing *c = CachedListingOf(dir)) {
        const auto &byUpper = ByUpperName(c);
        auto it = byUpper.find(want);
        if (it != byUpper.end()) return it->second;
        const DirListing &listing = *c->listing;
        for (size_t i = 0; i < listing.names.size(); ++i)
            if (listing.dos[i] == want) return listing.names[i];
        return {};
    }
    DIR *d = opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    bool found = false;
    while (struct dirent *e = readdir(d)) {
        std::string oem;
        if (Utf8ToOem(e->d_name, &oem) && OemUpper(oem) == want && (!found || best > e->d_name)) {
            best = e->d_name;
            found = true;
        }
    }
    closedir(d);
    if (found || want.find('~') == std::string::npos) return best;
    // Only an alias has a "~" DOS could not find otherwise.
    auto listing = ListDirectoryCached(dir);
    if (!listing) return {};
    for (size_t i = 0; i < listing->names.size(); ++i)
        if (listing->dos[i] == want) return listing->names[i];
    return {};
}

DeviceKind DeviceOf(const std::string &oemComponent, std::string *deviceName) {
    std::string base = OemUpper(oemComponent.substr(0, oemComponent.find('.')));
    DeviceKind kind = DeviceOfUpperBase(base);
    if (kind != DeviceKind::None) *deviceName = base;
    return kind;
}

}  // namespace

std::string HostPathOf(int drive, const std::vector<std::string> &comps) {
    std::string path = Host().drives[drive].root;
    for (const std::string &c : comps) path += "/" + c;
    return path.empty() ? "/" : path;
}

bool InsideDrive(int drive, const std::string &hostPath) {
    char *real = realpath(hostPath.c_str(), nullptr);
    if (!real) return false;
    std::string r = real;
    std::free(real);
    const std::string &root = Host().drives[drive].root;
    if (root.empty()) return true;
    return r == root || (r.size() > root.size() && r.compare(0, root.size(), root) == 0 &&
                         r[root.size()] == '/');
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
    std::vector<std::string> comps;
    if (IsSeparator(*p))
        ++p;
    else
        comps = h.drives[drive].cwd;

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
            if (!comps.empty()) comps.pop_back();
            continue;
        }
        // As in DOS, "NAME." is NAME: an empty extension is no extension.
        while (!c.empty() && c.back() == '.') c.pop_back();
        if (c.empty()) return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        for (char b : c)
            if (BadNameByte(static_cast<uint8_t>(b)))
                return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        std::string dir = HostPathOf(drive, comps);
        if (last) {
            out->parentHost = dir;
            out->given = OemToUtf8(c);
            out->device = DeviceOf(c, &out->deviceName);
            if (out->device != DeviceKind::None) {
                out->exists = true;
                out->host = dir + "/" + out->given;
                out->comps = comps;
                return DOS_OK;
            }
        }
        std::string found = LookUp(dir, c);
        if (found.empty()) {
            if (!last) return DOS_PATH_NOT_FOUND;
            out->comps = comps;
            out->comps.push_back(out->given);
            out->host = dir + "/" + out->given;
            return DOS_OK;
        }
        std::string path = dir + "/" + found;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        if (S_ISLNK(st.st_mode)) {
            if (!InsideDrive(drive, path)) return DOS_ACCESS_DENIED;
            if (stat(path.c_str(), &st) != 0) return DOS_ACCESS_DENIED;
        }
        if (!last && !S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
        comps.push_back(found);
        if (last) {
            out->comps = comps;
            out->host = path;
            out->exists = true;
            out->st = st;
            return DOS_OK;
        }
    }
    // The name ends in a directory reached by "." or ".." (or is the current one).
    out->comps = comps;
    out->host = HostPathOf(drive, comps);
    out->parentHost =
        comps.empty() ? out->host : HostPathOf(drive, {comps.begin(), comps.end() - 1});
    out->given = comps.empty() ? "" : comps.back();
    out->isRoot = comps.empty();
    if (stat(out->host.c_str(), &out->st) != 0) return DOS_PATH_NOT_FOUND;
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

std::string DosNameOfEntry(const std::string &hostDir, const std::string &hostName) {
    std::string s = ShowableName(hostName);
    DirListing listing;
    if (!ListDirectory(hostDir, &listing)) return s;
    for (size_t i = 0; i < listing.names.size(); ++i)
        if (listing.names[i] == hostName) return listing.dos[i];
    return s;
}

std::shared_ptr<const DirListing> ListDirectoryForFind(const std::string &dir) {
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
    if (r.host.size() + 1 > size) return -1;
    std::memcpy(hostPath, r.host.c_str(), r.host.size() + 1);
    return 0;
}
