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
#include <set>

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

DeviceKind DeviceOf(const std::string &oemComponent, std::string *deviceName);

// The upper-case 8.3 OEM form of a host name, or "" when it has none. A host file named
// as a device (NUL, LPT1.TXT) has none: the name would reach the device, not the file.
std::string ShowableName(const std::string &hostName) {
    std::string oem;
    if (!Utf8ToOem(hostName, &oem)) return {};
    size_t dot = oem.find('.');
    std::string base = oem.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : oem.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return {};
    if (dot != std::string::npos && ext.empty()) return {};
    for (char c : base + ext)
        if (!ShowableByte(static_cast<uint8_t>(c))) return {};
    std::string device;
    if (DeviceOf(oem, &device) != DeviceKind::None) return {};
    return OemUpper(oem);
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

std::string MakeAlias(const std::string &name, std::set<std::string> *used) {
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
        if (used->insert(std::string(alias, len)).second) return std::string(alias, len);
    }
    return {};
}

struct DirListing {
    std::vector<std::string> names;  // host names, sorted
    std::vector<std::string> dos;    // the DOS name each shows
};

// Every entry of a host directory with the DOS name it shows. Names DOS can show keep
// them (the first of names equal but for case wins); the others get NAME~N.EXT aliases.
bool ListDirectory(const std::string &dir, DirListing *out) {
    DIR *d = opendir(dir.c_str());
    if (!d) return false;
    while (struct dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        out->names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(out->names.begin(), out->names.end());
    out->dos.assign(out->names.size(), std::string());
    std::set<std::string> used;
    for (size_t i = 0; i < out->names.size(); ++i) {
        std::string s = ShowableName(out->names[i]);
        if (!s.empty() && used.insert(s).second) out->dos[i] = s;
    }
    auto &memory = AliasMemory();
    if (memory.size() > 10000) memory.clear();
    std::map<std::string, std::string> &known = memory[dir];
    std::map<std::string, std::string> kept;
    for (size_t i = 0; i < out->names.size(); ++i) {
        auto it = known.find(out->names[i]);
        if (out->dos[i].empty() && it != known.end() && used.insert(it->second).second)
            out->dos[i] = it->second;
    }
    for (size_t i = 0; i < out->names.size(); ++i) {
        if (out->dos[i].empty()) {
            out->dos[i] = MakeAlias(out->names[i], &used);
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
    DirListing listing;
    std::map<std::string, std::string> byUpperName;  // OEM capitals -> first host name
};

std::map<std::string, CachedListing> &ListingCache() {
    static auto *cache = new std::map<std::string, CachedListing>;  // never destroyed
    return *cache;
}

bool SameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The cached listing of `dir` when it is still that of the directory, else nullptr.
const CachedListing *CachedListingOf(const std::string &dir) {
    auto &cache = ListingCache();
    auto it = cache.find(dir);
    if (it == cache.end()) return nullptr;
    struct stat st;
    const CachedListing &c = it->second;
    if (stat(dir.c_str(), &st) != 0 || st.st_ino != c.inode || !SameTime(st.st_mtim, c.mtime) ||
        !SameTime(st.st_ctim, c.ctime) || Host().oemCodePage != c.oemCodePage) {
        cache.erase(it);
        return nullptr;
    }
    return &c;
}

// Lists `dir`, and keeps the listing when the directory is old enough (see above).
bool ListDirectoryCached(const std::string &dir, DirListing *out) {
    struct stat before;
    bool stable = stat(dir.c_str(), &before) == 0;
    if (!ListDirectory(dir, out)) return false;
    auto &cache = ListingCache();
    cache.erase(dir);
    const time_t now = std::time(nullptr);
    if (!stable || now - before.st_mtim.tv_sec < 5) return true;
    if (cache.size() >= 16) cache.clear();
    CachedListing &c = cache[dir];
    c.inode = before.st_ino;
    c.mtime = before.st_mtim;
    c.ctime = before.st_ctim;
    c.oemCodePage = Host().oemCodePage;
    c.listing = *out;
    for (const std::string &name : out->names) {
        std::string oem;
        if (Utf8ToOem(name, &oem)) c.byUpperName.emplace(OemUpper(oem), name);  // names sorted
    }
    return true;
}

// The host name in `dir` that a DOS component names, or "". Of several names equal
// but for case the first in byte order wins, as in the listing.
std::string LookUp(const std::string &dir, const std::string &oemComponent) {
    std::string exact = OemToUtf8(oemComponent);
    struct stat st;
    if (lstat((dir + "/" + exact).c_str(), &st) == 0) return exact;
    std::string want = OemUpper(oemComponent);
    if (const CachedListing *c = CachedListingOf(dir)) {
        auto it = c->byUpperName.find(want);
        if (it != c->byUpperName.end()) return it->second;
        for (size_t i = 0; i < c->listing.names.size(); ++i)
            if (c->listing.dos[i] == want) return c->listing.names[i];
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
    DirListing listing;
    if (!ListDirectoryCached(dir, &listing)) return {};
    for (size_t i = 0; i < listing.names.size(); ++i)
        if (listing.dos[i] == want) return listing.names[i];
    return {};
}

DeviceKind DeviceOf(const std::string &oemComponent, std::string *deviceName) {
    std::string base = OemUpper(oemComponent.substr(0, oemComponent.find('.')));
    if (base == "NUL") {
        *deviceName = base;
        return DeviceKind::Null;
    }
    if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3") {
        *deviceName = base;
        return DeviceKind::Printer;
    }
    return DeviceKind::None;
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

uint8_t DosAttributesOf(const std::string &name, const struct stat &st) {
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= DOS_ATTR_DIRECTORY;
    else
        a |= DOS_ATTR_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) a |= DOS_ATTR_READONLY;
    if (!name.empty() && name[0] == '.') a |= DOS_ATTR_HIDDEN;
    return a;
}

std::string DosNameOfEntry(const std::string &hostDir, const std::string &hostName) {
    std::string s = ShowableName(hostName);
    DirListing listing;
    if (!ListDirectory(hostDir, &listing)) return s;
    for (size_t i = 0; i < listing.names.size(); ++i)
        if (listing.names[i] == hostName) return listing.dos[i];
    return s;
}

// Lists a directory for find-first: host names, their DOS names.
bool ListDirectoryForFind(const std::string &dir, std::vector<std::string> *names,
                          std::vector<std::string> *dosNames) {
    DirListing listing;
    if (!ListDirectoryCached(dir, &listing)) return false;
    *names = std::move(listing.names);
    *dosNames = std::move(listing.dos);
    return true;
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
