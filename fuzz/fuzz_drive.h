// A fresh host folder under /tmp mounted as C: once per fuzzing process, and helpers
// that copy fuzz input into buffers of exactly the size a caller would pass, so that
// AddressSanitizer sees any write past them.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "txfile.h"
#include "txfile_host.h"

// Stops the run with the failed condition named.
#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "check failed: %s at %s:%d\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace txffuzz {

// The drive's host folder, made real (no symbolic link in it) so that host paths that
// the library resolves can be compared with it.
inline const std::string &DriveRoot() {
    static const std::string root = [] {
        char tmpl[] = "/tmp/txfile-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        char real[PATH_MAX];
        if (!realpath(tmpl, real)) std::abort();
        return std::string(real);
    }();
    return root;
}

inline void MountDrive() {
    static const bool once = [] {
        txfile_host_reset();
        if (txfile_host_mount('C', DriveRoot().c_str()) != 0) std::abort();
        txfile_host_set_current_drive('C');
        return true;
    }();
    (void)once;
}

// True when a resolved host path lies in the drive's folder.
inline bool InsideRoot(const std::string &hostPath) {
    const std::string &root = DriveRoot();
    return hostPath == root ||
           (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
            hostPath[root.size()] == '/');
}

// A file in the drive's folder written with the given bytes, and read back whole.
inline void WriteDriveFile(const std::string &name, const std::string &bytes) {
    std::FILE *f = std::fopen((DriveRoot() + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

inline std::string ReadDriveFile(const std::string &name) {
    std::FILE *f = std::fopen((DriveRoot() + "/" + name).c_str(), "rb");
    if (!f) std::abort();
    std::string bytes;
    char b[4096];
    while (size_t n = std::fread(b, 1, sizeof b, f)) bytes.append(b, n);
    std::fclose(f);
    return bytes;
}

// The input as a NUL-terminated name of at most `max` bytes in a buffer of `size` bytes
// (the rest zero), cut at its first NUL.
inline std::vector<char> NameBuffer(const uint8_t *data, size_t n, size_t max = 127,
                                    size_t size = TXFILE_NAME_MAX) {
    std::vector<char> buf(size, '\0');
    size_t len = strnlen(reinterpret_cast<const char *>(data), n < max ? n : max);
    std::memcpy(buf.data(), data, len);
    return buf;
}

// Reads the input as fields: one byte, a 16-bit word, then the rest.
struct Reader {
    const uint8_t *p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // Up to the next NUL (consumed) or the end.
    std::string text(size_t max) {
        std::string s;
        while (n && *p && s.size() < max) s += static_cast<char>(byte());
        if (n && *p == 0) byte();
        return s;
    }
};

}  // namespace txffuzz
