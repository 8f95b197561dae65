// Find first / find next: a snapshot of the matching entries of one directory, kept on
// the host side and named by an id in the find block's reserved bytes. Patterns follow
// DOS's rules: name and extension matched as 8 + 3 blank-padded fields, "*" filling the
// rest of its field with "?", "?" matching any character or the padding.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/code_pages.h"
#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

constexpr uint8_t kMagic[4] = {'T', 'X', 'F', 'S'};
constexpr size_t kMaxSearches = 4096;

struct FoundEntry {
    std::string name;  // OEM, at most 12 bytes
    uint8_t attributes;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    // Found without a stat: the read-only bit, the time, the date and the size are read
    // from the host entry of that name when they are asked for.
    bool detailsPending = false;
    std::string host;
};

// Bytes of the find block in the layer's own part: 0-3 the mark, 4-5 the search id,
// 6 whether the entry's details are pending, 7-10 the entry's index in the search.
constexpr size_t kPendingByte = 6, kIndexBytes = 7;

struct Search {
    int drive = 0;
    Dir dir;  // the folder searched (its descriptor may be given up; see SearchFolder)
    dev_t dev = 0;
    ino_t ino = 0;  // which folder it was
    std::vector<FoundEntry> entries;
    size_t next = 0;
    unsigned long age = 0;
};

std::map<uint16_t, Search> &Searches() {
    static auto *searches = new std::map<uint16_t, Search>;  // never destroyed
    return *searches;
}
uint16_t g_lastSearchId = 0;
unsigned long g_searchAge = 0;

// Searches that keep their folder's descriptor open; past this many the oldest gives its
// descriptor up and walks to its folder again from the drive root when it needs it.
constexpr size_t kOpenSearchFolders = 64;

// Gives up the descriptors of the searches used longest ago, so that at most `room`
// searches besides `keep` hold theirs.
void LimitOpenFolders(const Search *keep, size_t room) {
    for (;;) {
        size_t open = 0;
        Search *oldest = nullptr;
        for (auto &entry : Searches()) {
            Search &other = entry.second;
            if (&other == keep || !other.dir.fd.valid()) continue;
            ++open;
            if (!oldest || other.age < oldest->age) oldest = &other;
        }
        if (open <= room || !oldest) return;
        oldest->dir.fd.reset();
    }
}

// The folder of a search, opened again when it was given up; false when it is gone or
// another folder stands in its place.
bool SearchFolder(Search &s) {
    s.age = ++g_searchAge;
    if (s.dir.fd.valid()) return true;
    // The folder at the same place must be the one listed, not one put there since.
    Dir d;
    struct stat st;
    if (WalkHostDirs(s.drive, s.dir.phys, &d) != 0 || fstat(d.fd.get(), &st) != 0 ||
        st.st_dev != s.dev || st.st_ino != s.ino)
        return false;
    LimitOpenFolders(&s, kOpenSearchFolders - 1);
    s.dir.fd = std::move(d.fd);
    return true;
}

// The 11-byte blank-padded form of a name or pattern ("*" becomes "?"s), in capitals.
void FcbForm(std::string_view s, char *out) {
    std::memset(out, ' ', 11);
    if (s == "." || s == "..") {
        std::memcpy(out, s.data(), s.size());
        return;
    }
    size_t i = 0, pos = 0;
    for (; i < s.size() && s[i] != '.' && pos < 8; ++i) {
        if (s[i] == '*') {
            while (pos < 8) out[pos++] = '?';
        } else {
            out[pos++] = s[i];
        }
    }
    while (i < s.size() && s[i] != '.') ++i;
    if (i < s.size()) ++i;
    for (pos = 8; i < s.size() && s[i] != '.' && pos < 11; ++i) {
        if (s[i] == '*') {
            while (pos < 11) out[pos++] = '?';
        } else {
            out[pos++] = s[i];
        }
    }
    const uint8_t *upper = OemUpperTable();
    for (pos = 0; pos < 11; ++pos)
        out[pos] = static_cast<char>(upper[static_cast<uint8_t>(out[pos])]);
}

struct Fcb {
    char bytes[11];
    explicit Fcb(std::string_view s) { FcbForm(s, bytes); }
};

bool FcbMatch(const Fcb &pattern, const Fcb &name) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern.bytes[i] != '?' && pattern.bytes[i] != name.bytes[i]) return false;
    return true;
}

// Whether an entry of these attributes is found by a search with this mask: ordinary,
// read-only and archive entries always; hidden, system and directories on request.
bool AttributesWanted(uint8_t attributes, uint16_t mask) {
    uint8_t special = attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY);
    return (special & ~mask) == 0;
}

void SetDetails(FoundEntry *e, uint8_t attributes, const struct stat &st) {
    e->attributes = attributes;
    PackDosTime(st.st_mtime, &e->time, &e->date);
    e->size = S_ISDIR(st.st_mode)         ? 0
              : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                          : static_cast<uint32_t>(st.st_size);
    e->detailsPending = false;
}

FoundEntry MakeEntry(const std::string &name, uint8_t attributes, const struct stat &st) {
    FoundEntry e;
    e.name = name.substr(0, 12);
    SetDetails(&e, attributes, st);
    return e;
}

// Bytes 21 to 29: the attribute, the time, the date and the size.
void FillDetails(uint8_t *block, const FoundEntry &e) {
    block[kPendingByte] = e.detailsPending ? 1 : 0;
    block[21] = e.attributes;
    block[22] = static_cast<uint8_t>(e.time & 0xFF);
    block[23] = static_cast<uint8_t>(e.time >> 8);
    block[24] = static_cast<uint8_t>(e.date & 0xFF);
    block[25] = static_cast<uint8_t>(e.date >> 8);
    for (int i = 0; i < 4; ++i) block[26 + i] = static_cast<uint8_t>(e.size >> (8 * i));
}

void FillBlock(uint8_t *block, uint16_t id, size_t index, const FoundEntry &e) {
    std::memset(block, 0, 43);
    std::memcpy(block, kMagic, 4);
    block[4] = static_cast<uint8_t>(id & 0xFF);
    block[5] = static_cast<uint8_t>(id >> 8);
    for (size_t i = 0; i < 4; ++i) block[kIndexBytes + i] = static_cast<uint8_t>(index >> (8 * i));
    FillDetails(block, e);
    std::memcpy(block + 30, e.name.c_str(), e.name.size());
}

bool BlockId(const uint8_t *block, uint16_t *id) {
    if (!block || std::memcmp(block, kMagic, 4) != 0) return false;
    *id = static_cast<uint16_t>(block[4] | (block[5] << 8));
    return true;
}

uint16_t NewSearchId() {
    auto &all = Searches();
    if (all.size() >= kMaxSearches) {
        // A run that was never closed: the oldest gives way.
        auto oldest = all.begin();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->second.age < oldest->second.age) oldest = it;
        all.erase(oldest);
    }
    uint16_t id = g_lastSearchId;
    do {
        id = static_cast<uint16_t>(id + 1);
    } while (id == 0 || all.count(id));
    g_lastSearchId = id;
    return id;
}

uint16_t Deliver(uint16_t id, uint8_t *block) {
    auto &all = Searches();
    auto it = all.find(id);
    if (it == all.end()) return DOS_NO_MORE_FILES;
    Search &s = it->second;
    if (s.next >= s.entries.size()) {
        all.erase(it);
        return DOS_NO_MORE_FILES;
    }
    FillBlock(block, id, s.next, s.entries[s.next]);
    ++s.next;
    return DOS_OK;
}

}  // namespace

uint16_t DosFindFirst(const char *pattern, uint16_t attributes, uint8_t *block) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    if (!pattern || !block) return DOS_INVALID_FUNCTION;
    const bool detailsOnRequest = (attributes & DOS_FIND_DETAILS_ON_REQUEST) != 0;
    attributes &= static_cast<uint16_t>(~DOS_FIND_DETAILS_ON_REQUEST);
    std::string full = pattern;
    size_t cut = full.find_last_of("\\/");
    if (cut == std::string::npos && full.size() >= 2 && full[1] == ':') cut = 1;
    std::string dirPart = cut == std::string::npos ? "" : full.substr(0, cut + 1);
    std::string namePart = cut == std::string::npos ? full : full.substr(cut + 1);
    ResolvedName dir;
    uint16_t e = ResolveDosName(dirPart.empty() ? "." : dirPart.c_str(), &dir);
    if (e) return e == DOS_FILE_NOT_FOUND ? static_cast<uint16_t>(DOS_PATH_NOT_FOUND) : e;
    if (!dir.exists || dir.device != DeviceKind::None || !S_ISDIR(dir.st.st_mode))
        return DOS_PATH_NOT_FOUND;
    if (namePart.empty()) return DOS_NO_MORE_FILES;

    Search s;
    s.drive = dir.drive;
    // The folder's own descriptor: every entry below is read through it.
    if (!OpenResolvedDir(dir, &s.dir)) return DOS_PATH_NOT_FOUND;
    struct stat self;
    if (fstat(s.dir.fd.get(), &self) != 0) return DOS_PATH_NOT_FOUND;
    s.dev = self.st_dev;
    s.ino = self.st_ino;
    const Fcb fcb(namePart);
    const DriveState &drive = Host().drives[dir.drive];
    if ((attributes & DOS_ATTR_VOLUME) && dir.isRoot && !drive.label.empty()) {
        std::string label = drive.label;
        if (label.size() > 8) label = label.substr(0, 8) + "." + label.substr(8);
        FoundEntry v = MakeEntry(label, DOS_ATTR_VOLUME, dir.st);
        if (FcbMatch(fcb, Fcb(label)) || std::string_view(fcb.bytes, 11) == std::string(11, '?'))
            s.entries.push_back(v);
    }
    if (attributes != DOS_ATTR_VOLUME) {
        if (!dir.isRoot && (attributes & DOS_ATTR_DIRECTORY)) {
            struct stat parent {};
            fstat(dir.parent.fd.get(), &parent);
            for (const char *dots : {".", ".."})
                if (FcbMatch(fcb, Fcb(dots)))
                    s.entries.push_back(
                        MakeEntry(dots, DOS_ATTR_DIRECTORY, dots[1] ? parent : dir.st));
        }
        std::shared_ptr<const DirListing> listing = ListDirectoryForFind(s.dir);
        if (!listing) return DOS_PATH_NOT_FOUND;
        const std::vector<std::string> &names = listing->names, &dosNames = listing->dos;
        for (size_t i = 0; i < names.size(); ++i) {
            if (dosNames[i].empty() || !FcbMatch(fcb, Fcb(dosNames[i]))) continue;
            const uint8_t type = listing->types[i];
            if (type != DT_UNKNOWN && type != DT_LNK && type != DT_REG && type != DT_DIR)
                continue;  // pipes, sockets and devices are not shown
            if (detailsOnRequest && (type == DT_REG || type == DT_DIR)) {
                // The kind and the name give every bit a search attribute tests.
                uint8_t a = DosAttributesOf(names[i], type == DT_DIR, true);
                if (!AttributesWanted(a, attributes)) continue;
                FoundEntry e;
                e.name = dosNames[i].substr(0, 12);
                e.attributes = a;
                e.detailsPending = true;
                e.host = names[i];
                s.entries.push_back(std::move(e));
                continue;
            }
            struct stat st;
            if (fstatat(s.dir.fd.get(), names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // Links that lead out of the drive (or nowhere) are not shown.
            if (S_ISLNK(st.st_mode)) {
                Target t;
                int budget = 40;
                if (ResolveLink(s.drive, s.dir, names[i], &budget, &t) != 0 || !t.exists) continue;
                st = t.st;
            }
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            uint8_t a = DosAttributesOf(names[i], st);
            if (AttributesWanted(a, attributes)) s.entries.push_back(MakeEntry(dosNames[i], a, st));
        }
    }
    if (s.entries.empty()) return DOS_NO_MORE_FILES;
    uint16_t id = NewSearchId();
    s.age = ++g_searchAge;
    Searches()[id] = std::move(s);
    LimitOpenFolders(&Searches()[id], kOpenSearchFolders - 1);
    return Deliver(id, block);
}

uint16_t DosFindNext(uint8_t *block) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    uint16_t id;
    if (!BlockId(block, &id)) return DOS_NO_MORE_FILES;
    return Deliver(id, block);
}

uint16_t DosFindDetails(uint8_t *block) {
    ExportLock lock;
    uint16_t id;
    if (!BlockId(block, &id)) return DOS_NO_MORE_FILES;
    if (!block[kPendingByte]) return DOS_OK;
    auto it = Searches().find(id);
    size_t index = 0;
    for (size_t i = 0; i < 4; ++i) index |= static_cast<size_t>(block[kIndexBytes + i]) << (8 * i);
    if (it == Searches().end() || index >= it->second.entries.size()) return DOS_NO_MORE_FILES;
    FoundEntry &e = it->second.entries[index];
    if (e.detailsPending) {
        // The entry itself, never what a link names: it was listed as a file or a
        // directory, and must still be one.
        struct stat st;
        if (!SearchFolder(it->second) ||
            fstatat(it->second.dir.fd.get(), e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return DOS_FILE_NOT_FOUND;
        const bool directory = (e.attributes & DOS_ATTR_DIRECTORY) != 0;
        if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return DOS_FILE_NOT_FOUND;
        SetDetails(&e, DosAttributesOf(e.host, st), st);
    }
    FillDetails(block, e);
    return DOS_OK;
}

void DosFindClose(uint8_t *block) {
    ExportLock lock;
    uint16_t id;
    if (BlockId(block, &id)) Searches().erase(id);
    if (block) std::memset(block, 0, 21);
}

}  // namespace txf
