// The WIN.INI profile: the file named by TXFILE_WININI, looked at on every call and read
// again when its size or times changed. Only a regular file is read, and only its first
// 64 KiB: a pipe or a device named as WIN.INI reads as no file, never hangs a call.
// Sections and keys compare without regard to case; values are trimmed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

bool SameText(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

struct Entry {
    std::string key, value;
};

constexpr size_t kWinIniLimit = 64 * 1024;

bool SameFile(const HostConfig &h, const struct stat &st) {
    return h.winIniDev == st.st_dev && h.winIniIno == st.st_ino && h.winIniSize == st.st_size &&
           h.winIniMtime.tv_sec == st.st_mtim.tv_sec &&
           h.winIniMtime.tv_nsec == st.st_mtim.tv_nsec &&
           h.winIniCtime.tv_sec == st.st_ctim.tv_sec && h.winIniCtime.tv_nsec == st.st_ctim.tv_nsec;
}

// The text of WIN.INI, or nullptr when there is no such regular file.
const std::string *WinIniText() {
    HostConfig &h = Host();
    if (!h.hasWinIni) return nullptr;
    struct stat st;
    if (stat(h.winIni.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        h.winIniCached = false;
        return nullptr;
    }
    // A file changed in the last two seconds is read again each time: a change within
    // the file system's time step would not show in its times.
    if (h.winIniCached && SameFile(h, st) && std::time(nullptr) - st.st_mtim.tv_sec >= 2)
        return &h.winIniText;
    h.winIniCached = false;
    // O_NONBLOCK: the file may have been swapped for a pipe since the stat.
    int fd = open(h.winIni.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::string text(kWinIniLimit, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    h.winIniText = std::move(text);
    h.winIniDev = st.st_dev;
    h.winIniIno = st.st_ino;
    h.winIniSize = st.st_size;
    h.winIniMtime = st.st_mtim;
    h.winIniCtime = st.st_ctim;
    h.winIniCached = true;
    return &h.winIniText;
}

// The entries of the first section of that name, in file order; false when the file
// or the section is missing.
bool ReadSection(const char *section, std::vector<Entry> *entries) {
    if (!section) return false;
    const std::string *text = WinIniText();
    if (!text) return false;
    std::istringstream in(*text);
    std::string line, name = Trim(section);
    bool inSection = false, found = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            std::string s =
                Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (found && inSection) break;
            inSection = SameText(s, name.c_str());
            found = found || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        entries->push_back(Entry{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))});
    }
    return found;
}

const Entry *FindKey(const std::vector<Entry> &entries, const char *key) {
    std::string k = Trim(key);
    for (const Entry &e : entries)
        if (SameText(e.key, k.c_str())) return &e;
    return nullptr;
}

uint16_t CopyOut(const std::string &s, char *buf, uint16_t size) {
    if (!buf || size == 0) return 0;
    size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return static_cast<uint16_t>(n);
}

}  // namespace

uint16_t GetProfileString(const char *section, const char *key, const char *def, char *buf,
                          uint16_t size) {
    ExportLock lock;
    std::vector<Entry> entries;
    bool found = ReadSection(section, &entries);
    if (!key) {
        // Every key of the section, each with its NUL, and a final NUL.
        if (!buf || size < 2) return 0;
        size_t pos = 0;
        for (const Entry &e : entries) {
            if (pos + e.key.size() + 2 > size) break;
            std::memcpy(buf + pos, e.key.c_str(), e.key.size() + 1);
            pos += e.key.size() + 1;
        }
        buf[pos] = '\0';
        if (pos == 0) buf[1] = '\0';
        return static_cast<uint16_t>(pos);
    }
    const Entry *e = found ? FindKey(entries, key) : nullptr;
    if (e) return CopyOut(e->value, buf, size);
    // As in Windows, a default loses its trailing blanks.
    std::string d = def ? def : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.pop_back();
    return CopyOut(d, buf, size);
}

int16_t GetProfileInt(const char *section, const char *key, int16_t def) {
    ExportLock lock;
    std::vector<Entry> entries;
    if (!key || !ReadSection(section, &entries)) return def;
    const Entry *e = FindKey(entries, key);
    if (!e) return def;
    const char *p = e->value.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + (*p - '0')) & 0xFFFFF;
    return static_cast<int16_t>(negative ? -v : v);
}

}  // namespace txf
