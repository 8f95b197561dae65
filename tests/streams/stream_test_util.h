// Helpers for the stream tests: open, create and read whole files through the exports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"

namespace txftest {

// The exports take writable name buffers.
struct Name {
    char buf[TXFILE_NAME_MAX] = {};
    explicit Name(const std::string &s) { s.copy(buf, sizeof buf - 1); }
    operator char *() { return buf; }
};

inline uint16_t Open(const std::string &name, uint16_t mode) {
    Name n(name);
    return TXFILEOPEN(n, mode);
}

inline uint16_t Create(const std::string &name) {
    Name n(name);
    return TXFILECREATE(n, 1);
}

// Every byte left, through TXFILEREAD in calls of `chunk` bytes; false on a failed read.
inline bool ReadRest(uint16_t h, std::string *out, uint16_t chunk = 1000) {
    std::vector<char> buf(chunk);
    for (;;) {
        uint16_t got = 0;
        if (!TXFILEREAD(h, buf.data(), chunk, &got)) return false;
        if (got == 0) return true;
        out->append(buf.data(), got);
    }
}

inline bool WriteAll(uint16_t h, const std::string &data, size_t chunk = 1000) {
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = std::min(chunk, data.size() - at);
        uint16_t put = 0;
        if (!TXFILEWRITE(h, data.data() + at, static_cast<uint16_t>(n), &put) || put != n)
            return false;
    }
    return true;
}

// Bytes 0, 1, ... 250, 0, ... (a period that no buffer size divides).
inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

inline txf::StreamBuffer *StreamOf(uint16_t h) { return txf::LookupFile(h)->stream; }

}  // namespace txftest
