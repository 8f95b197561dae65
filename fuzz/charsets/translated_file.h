// One translation of fuzz input through a real file: written through the translation in
// calls of `chunk` bytes and read back from the drive, or stored first and read through
// it, with the extension options and the report taken before the close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace txffuzz {

struct TranslatedFile {
    bool set;  // TXFILESETCHARSETFLAGS took the pair and flags
    bool ok;   // every call and the close succeeded
    std::string bytes;
    txfile_xlat_report report;
};

inline TranslatedFile Translate(bool reading, const uint8_t *data, size_t size, uint16_t from,
                                uint16_t to, uint16_t flags, uint16_t variant, uint16_t options,
                                uint16_t chunk) {
    char name[TXFILE_NAME_MAX] = "C:\\XLATED.DAT";
    const std::string host = DriveRoot() + "/XLATED.DAT";
    TranslatedFile r{true, true, {}, {}};
    uint16_t h;
    if (reading) {
        std::FILE *f = std::fopen(host.c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        h = TXFILEOPEN(name, 0);
    } else {
        h = TXFILECREATE(name, 1);
    }
    FUZZ_CHECK(h != 0);
    if (TXFILESETCHARSETFLAGS(h, from, to, flags, variant) != 0) {
        TXFILECLOSE(h);
        return {false, false, {}, {}};
    }
    FUZZ_CHECK(txfile_set_xlat_options(h, options) == 0);
    std::vector<uint8_t> buf(chunk);
    if (reading) {
        for (;;) {
            uint16_t n = 0;
            if (!TXFILEREAD(h, buf.data(), chunk, &n)) {
                r.ok = false;
                break;
            }
            FUZZ_CHECK(n <= chunk);
            if (n == 0) break;
            r.bytes.append(reinterpret_cast<const char *>(buf.data()), n);
        }
    } else {
        for (size_t at = 0; at < size && r.ok; at += chunk) {
            uint16_t part = static_cast<uint16_t>(size - at < chunk ? size - at : chunk);
            uint16_t done = 0;
            r.ok = TXFILEWRITE(h, const_cast<uint8_t *>(data + at), part, &done) == 1;
        }
    }
    FUZZ_CHECK(txfile_get_xlat_report(h, &r.report) == 1);
    if (TXFILECLOSE(h) != 1) r.ok = false;
    if (!reading) {
        std::FILE *f = std::fopen(host.c_str(), "rb");
        FUZZ_CHECK(f != nullptr);
        char b[4096];
        while (size_t n = std::fread(b, 1, sizeof b, f)) r.bytes.append(b, n);
        std::fclose(f);
    }
    return r;
}

}  // namespace txffuzz
