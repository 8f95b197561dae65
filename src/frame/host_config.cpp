// Settings of the host layer: read from the environment at start and on reset, changed
// through the txfile_host_* calls. Every call takes the library-wide lock.
#include "frame/host_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/windows.h"
#include "txfile_host.h"

namespace txf {

namespace {

// Never destroyed, so that nothing running at exit finds it gone.
HostConfig &Storage() {
    static auto *host = new HostConfig;
    return *host;
}
// Plain flag with no locking of its own: callers of Host() hold the export lock. ReloadHostConfig
// sets it too, so a reset before the first use does not cause a second load.
bool g_loaded = false;

// Gives 0 to 25 in either case ('c' and 'C' both give 2), the numbering of drives[] and
// currentDrive, or -1 for a non-letter.
int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    return letter - 'A';
}

// The canonical form of an existing host directory, or "" when it is not one.
std::string CanonicalDirectory(const char *path) {
    // realpath allocates the result, so it is freed once copied. It also resolves symbolic links,
    // and the stat below then rejects anything but a directory.
    if (!path || !*path) return {};
    char *real = realpath(path, nullptr);
    if (!real) return {};
    std::string s = real;
    std::free(real);
    struct stat st;
    if (stat(s.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The whole string must be consumed, so "12x" fails. On failure, including an unset variable, *out
// is left untouched and the caller keeps its default.
bool ParseUnsigned(const char *s, unsigned long long *out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (*end) return false;
    *out = v;
    return true;
}

// Quota and label stay, as they belong to the letter, not the mount. The rootFd test makes a
// repeated call harmless.
void UnmountDrive(DriveState &d) {
    if (d.rootFd >= 0) close(d.rootFd);
    d.rootFd = -1;
    d.mounted = false;
    d.root.clear();
    d.cwd.clear();
}

int MountDrive(HostConfig &h, int index, const char *dir) {
    std::string root = CanonicalDirectory(dir);
    if (root.empty()) return -1;
    // The new root is opened before the old one is dropped, so a failed mount leaves the drive as
    // it was. O_PATH gives a descriptor that only serves as a starting point for names.
    int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    DriveState &d = h.drives[index];
    UnmountDrive(d);
    d.mounted = true;
    d.rootFd = fd;
    // The host root becomes "" to keep the rule of no trailing slash, so test mounted, not an
    // empty root, to see whether a drive exists.
    d.root = root == "/" ? std::string() : root;
    return 0;
}

void LoadFromEnvironment(HostConfig &h) {
    // Descriptors must be closed before the assignment below, which overwrites each rootFd with -1
    // and would leak them. That assignment also clears counters, pending faults and the WIN.INI
    // cache.
    for (DriveState &d : h.drives) UnmountDrive(d);
    h = HostConfig{};
    bool any = false;
    for (int i = 0; i < 26; ++i) {
        std::string var = "TXFILE_DRIVE_";
        var += static_cast<char>('A' + i);
        if (const char *dir = std::getenv(var.c_str()))
            if (MountDrive(h, i, dir) == 0) any = true;
        std::string quota = "TXFILE_QUOTA_";
        quota += static_cast<char>('A' + i);
        unsigned long long q;
        if (ParseUnsigned(std::getenv(quota.c_str()), &q))
            h.drives[i].quota = q > INT64_MAX ? INT64_MAX : static_cast<int64_t>(q);
        std::string label = "TXFILE_LABEL_";
        label += static_cast<char>('A' + i);
        if (const char *l = std::getenv(label.c_str()))
            h.drives[i].label = std::string(l).substr(0, 11);
    }
    // With no drive mounted from the environment, C: becomes the working directory. Its path is
    // resolved here, so a later chdir does not move it.
    if (!any) MountDrive(h, 2, ".");
    h.currentDrive = 2;
    // C: is preferred, then the lowest mounted letter: with only D and F mounted, currentDrive is
    // 3. With none it stays 2.
    if (!h.drives[2].mounted)
        for (int i = 0; i < 26; ++i)
            if (h.drives[i].mounted) {
                h.currentDrive = i;
                break;
            }
    // Only the first character counts, so "D:" works like "D". An unmounted letter is ignored.
    if (const char *cur = std::getenv("TXFILE_DRIVE")) {
        int i = DriveIndex(cur[0]);
        if (i >= 0 && h.drives[i].mounted) h.currentDrive = i;
    }
    unsigned long long v;
    // The range test comes before the narrowing cast, which would otherwise turn 66788 into 1252.
    if (ParseUnsigned(std::getenv("TXFILE_ANSI_CP"), &v) && v > 0 && v < 65536)
        h.ansiCodePage = static_cast<uint16_t>(v);
    if (ParseUnsigned(std::getenv("TXFILE_OEM_CP"), &v) && v > 0 && v < 65536)
        h.oemCodePage = static_cast<uint16_t>(v);
    if (const char *ini = std::getenv("TXFILE_WININI")) {
        h.hasWinIni = true;
        h.winIni = ini;
    }
    if (ParseUnsigned(std::getenv("TXFILE_FONT_CHARSET"), &v) && v < 256)
        h.fontCharSet = static_cast<int>(v);
    if (const char *dir = std::getenv("TXFILE_PRINTER_DIR")) {
        h.hasPrinterDir = true;
        h.printerDir = dir;
    }
    if (ParseUnsigned(std::getenv("TXFILE_LOCAL_HEAP"), &v)) h.heapBudget = static_cast<size_t>(v);
    if (ParseUnsigned(std::getenv("TXFILE_FILES"), &v))
        h.fileLimit = v > 65000 ? 65000u : static_cast<unsigned>(v);
    const char *noAvx2 = std::getenv("TXFILE_NO_AVX2");
    // Unset, empty and "0" leave AVX2 allowed; any other text turns it off.
    h.noAvx2 = noAvx2 && *noAvx2 && std::strcmp(noAvx2, "0") != 0;
}

}  // namespace

HostConfig &Host() {
    if (!g_loaded) {
        g_loaded = true;
        LoadFromEnvironment(Storage());
    }
    return Storage();
}

void ReloadHostConfig() {
    g_loaded = true;
    LoadFromEnvironment(Storage());
    // Runs after the load, so tables installed for the previous code pages do not outlive them.
    ResetCodePageTables();
}

bool Avx2Enabled() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, but noAvx2 is read on every call, so a reset can change the
    // answer.
    static const bool cpu = __builtin_cpu_supports("avx2");
    return cpu && !Host().noAvx2;
#else
    return false;
#endif
}

uint16_t CountDosCall() {
    HostConfig &h = Host();
    ++h.dosCalls;
    // failDosAt is an absolute count, compared after the increment. It is cleared on firing, so
    // one request fails one call.
    if (h.failDosAt && h.dosCalls == h.failDosAt) {
        h.failDosAt = 0;
        return h.failDosCode;
    }
    return 0;
}

bool CountAllocationFails() {
    HostConfig &h = Host();
    // LocalAlloc calls this before its budget checks, so allocations refused for lack of budget
    // are counted as well.
    ++h.allocations;
    if (h.failAllocAt && h.allocations == h.failAllocAt) {
        h.failAllocAt = 0;
        return true;
    }
    return false;
}

}  // namespace txf

using txf::ExportLock;
using txf::Host;

extern "C" {

TXFILE_API int txfile_host_mount(char letter, const char *hostDirectory) {
    ExportLock lock;
    int i = txf::DriveIndex(letter);
    if (i < 0) return -1;
    return txf::MountDrive(Host(), i, hostDirectory);
}

TXFILE_API int txfile_host_unmount(char letter) {
    ExportLock lock;
    int i = txf::DriveIndex(letter);
    if (i < 0) return -1;
    txf::UnmountDrive(Host().drives[i]);
    return 0;
}

TXFILE_API int txfile_host_set_current_drive(char letter) {
    ExportLock lock;
    int i = txf::DriveIndex(letter);
    if (i < 0 || !Host().drives[i].mounted) return -1;
    Host().currentDrive = i;
    return 0;
}

TXFILE_API int txfile_host_reset(void) {
    ExportLock lock;
    txf::ReloadHostConfig();
    return 0;
}

TXFILE_API int txfile_host_set_code_pages(uint16_t ansiCodePage, uint16_t oemCodePage) {
    ExportLock lock;
    // Both values are checked before either is stored, so a refused call changes nothing.
    if (!ansiCodePage || !oemCodePage) return -1;
    Host().ansiCodePage = ansiCodePage;
    Host().oemCodePage = oemCodePage;
    txf::ResetCodePageTables();
    return 0;
}

TXFILE_API int txfile_host_set_winini(const char *path) {
    ExportLock lock;
    Host().hasWinIni = path != nullptr;
    Host().winIni = path ? path : "";
    // The cache identifies the file by device, inode, size and times, not by path; clearing the
    // flag forces the next lookup to read again.
    Host().winIniCached = false;
    return 0;
}

TXFILE_API int txfile_host_set_font_charset(int charSet) {
    ExportLock lock;
    if (charSet < -1 || charSet > 255) return -1;
    Host().fontCharSet = charSet;
    return 0;
}

TXFILE_API int txfile_host_set_printer_dir(const char *path) {
    ExportLock lock;
    // A null path turns the setting off; a path that is not an existing directory leaves the old
    // one in place.
    if (path && txf::CanonicalDirectory(path).empty()) return -1;
    Host().hasPrinterDir = path != nullptr;
    Host().printerDir = path ? txf::CanonicalDirectory(path) : "";
    return 0;
}

TXFILE_API int txfile_host_set_file_limit(unsigned handles) {
    ExportLock lock;
    Host().fileLimit = handles > 65000 ? 65000u : handles;
    return 0;
}

TXFILE_API int txfile_host_set_quota(char letter, int64_t bytes) {
    ExportLock lock;
    int i = txf::DriveIndex(letter);
    // -1 lifts the limit. The drive need not be mounted, and a later mount keeps the quota.
    if (i < 0 || bytes < -1) return -1;
    Host().drives[i].quota = bytes;
    return 0;
}

TXFILE_API int txfile_host_set_volume_label(char letter, const char *label) {
    ExportLock lock;
    int i = txf::DriveIndex(letter);
    if (i < 0) return -1;
    Host().drives[i].label = label ? std::string(label).substr(0, 11) : "";
    return 0;
}

TXFILE_API void txfile_host_fail_dos_call(unsigned long nth) {
    ExportLock lock;
    // With 40 calls counted, nth = 3 arms call 43 and nth = 1 the very next one; 0 disarms.
    Host().failDosAt = nth ? Host().dosCalls + nth : 0;
    Host().failDosCode = 31;
}

TXFILE_API void txfile_host_fail_dos_call_with(unsigned long nth, uint16_t dosError) {
    ExportLock lock;
    Host().failDosAt = nth ? Host().dosCalls + nth : 0;
    // Zero cannot be injected, since CountDosCall returns it to mean no fault.
    Host().failDosCode = dosError ? dosError : 31;
}

TXFILE_API void txfile_host_fail_allocation(unsigned long nth) {
    ExportLock lock;
    Host().failAllocAt = nth ? Host().allocations + nth : 0;
}

TXFILE_API unsigned long txfile_host_dos_calls(void) {
    ExportLock lock;
    return Host().dosCalls;
}

TXFILE_API unsigned long txfile_host_allocations(void) {
    ExportLock lock;
    return Host().allocations;
}

TXFILE_API void txfile_host_reset_counters(void) {
    ExportLock lock;
    // A pending fault keeps its distance from now.
    txf::HostConfig &h = Host();
    // Must precede the zeroing below: target 43 at count 40 becomes 3. A pending target is always
    // above the count, so the unsigned subtraction cannot wrap.
    if (h.failDosAt) h.failDosAt -= h.dosCalls;
    if (h.failAllocAt) h.failAllocAt -= h.allocations;
    h.dosCalls = 0;
    h.allocations = 0;
}

}  // extern "C"
