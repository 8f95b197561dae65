// Find first / find next: a snapshot of the matching entries of one directory, kept on
// the host side and named by an id in the find block's reserved bytes. Patterns follow
// DOS's rules: name and extension matched as 8 + 3 blank-padded fields, "*" filling the
// rest of its field with "?", "?" matching any character or the padding.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frame/code_pages.h"
#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

bool ListDirectoryForFind(const std::string &dir, std::vector<std::string> *names,
                          std::vector<std::string> *dosNames);

namespace {

constexpr uint8_t kMagic[4] = {'T', 'X', 'F', 'S'};
constexpr size_t kMaxSearches = 4096;

struct FoundEntry {
    std::string name;  // OEM, at most 12 bytes
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
};

struct Search {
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

// The 11-byte blank-padded form of a name or pattern ("*" becomes "?"s).
std::string FcbForm(const std::string &s) {
    if (s == "." || s == "..") return s + std::string(11 - s.size(), ' ');
    std::string out(11, ' ');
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
    return OemUpper(out);
}

bool FcbMatch(const std::string &pattern, const std::string &name) {
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

// Whether an entry of these attributes is found by a search with this mask: ordinary,
// read-only and archive entries always; hidden, system and directories on request.
bool AttributesWanted(uint8_t attributes, uint16_t mask) {
    uint8_t special = attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY);
    return (special & ~mask) == 0;
}

FoundEntry MakeEntry(const std::string &name, uint8_t attributes, const struct stat &st) {
    FoundEntry e;
    e.name = name.substr(0, 12);
    e.attributes = attributes;
    PackDosTime(st.st_mtime, &e.time, &e.date);
    e.size = S_ISDIR(st.st_mode)         ? 0
             : st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu
                                         : static_cast<uint32_t>(st.st_size);
    return e;
}

void FillBlock(uint8_t *block, uint16_t id, const FoundEntry &e) {
    std::memset(block, 0, 43);
    std::memcpy(block, kMagic, 4);
    block[4] = static_cast<uint8_t>(id & 0xFF);
    block[5] = static_cast<uint8_t>(id >> 8);
    block[21] = e.attributes;
    block[22] = static_cast<uint8_t>(e.time & 0xFF);
    block[23] = static_cast<uint8_t>(e.time >> 8);
    block[24] = static_cast<uint8_t>(e.date & 0xFF);
    block[25] = static_cast<uint8_t>(e.date >> 8);
    for (int i = 0; i < 4; ++i) block[26 + i] = static_cast<uint8_t>(e.size >> (8 * i));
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
    FillBlock(block, id, s.entries[s.next++]);
    return DOS_OK;
}

}  // namespace

uint16_t DosFindFirst(const char *pattern, uint16_t attributes, uint8_t *block) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    if (!pattern || !block) return DOS_INVALID_FUNCTION;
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
    std::string fcb = FcbForm(namePart);
    const DriveState &drive = Host().drives[dir.drive];
    if ((attributes & DOS_ATTR_VOLUME) && dir.isRoot && !drive.label.empty()) {
        std::string label = drive.label;
        if (label.size() > 8) label = label.substr(0, 8) + "." + label.substr(8);
        FoundEntry v = MakeEntry(label, DOS_ATTR_VOLUME, dir.st);
        if (FcbMatch(fcb, FcbForm(label)) || fcb == std::string(11, '?')) s.entries.push_back(v);
    }
    if (attributes != DOS_ATTR_VOLUME) {
        if (!dir.isRoot && (attributes & DOS_ATTR_DIRECTORY)) {
            struct stat parent {};
            stat(dir.parentHost.c_str(), &parent);
            for (const char *dots : {".", ".."})
                if (FcbMatch(fcb, FcbForm(dots)))
                    s.entries.push_back(
                        MakeEntry(dots, DOS_ATTR_DIRECTORY, dots[1] ? parent : dir.st));
        }
        std::vector<std::string> names, dosNames;
        if (!ListDirectoryForFind(dir.host, &names, &dosNames)) return DOS_PATH_NOT_FOUND;
        for (size_t i = 0; i < names.size(); ++i) {
            if (dosNames[i].empty() || !FcbMatch(fcb, FcbForm(dosNames[i]))) continue;
            std::string path = dir.host + "/" + names[i];
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) continue;
            // Links that lead out of the drive (or nowhere) are not shown.
            if (S_ISLNK(st.st_mode) &&
                (!InsideDrive(dir.drive, path) || stat(path.c_str(), &st) != 0))
                continue;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            uint8_t a = DosAttributesOf(names[i], st);
            if (AttributesWanted(a, attributes)) s.entries.push_back(MakeEntry(dosNames[i], a, st));
        }
    }
    if (s.entries.empty()) return DOS_NO_MORE_FILES;
    uint16_t id = NewSearchId();
    s.age = ++g_searchAge;
    Searches()[id] = std::move(s);
    return Deliver(id, block);
}

uint16_t DosFindNext(uint8_t *block) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    uint16_t id;
    if (!BlockId(block, &id)) return DOS_NO_MORE_FILES;
    return Deliver(id, block);
}

void DosFindClose(uint8_t *block) {
    ExportLock lock;
    uint16_t id;
    if (BlockId(block, &id)) Searches().erase(id);
    if (block) std::memset(block, 0, 21);
}

}  // namespace txf
