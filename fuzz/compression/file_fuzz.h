// Fuzzing through real files: a temporary folder mounted as drive C: for the whole run,
// and writes cut into pieces whose sizes come from the input.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "txfile.h"
#include "txfile_host.h"

namespace txffuzz {

class FuzzDrive {
  public:
    FuzzDrive() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "txfile-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        root_ = templ;
        if (txfile_host_mount('C', root_.c_str()) != 0 || txfile_host_set_current_drive('C') != 0)
            std::abort();
    }
    ~FuzzDrive() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Read(const char *name) const {
        std::ifstream in(root_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const char *name, const uint8_t *data, size_t size) const {
        std::ofstream out(root_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

  private:
    std::filesystem::path root_;
};

inline FuzzDrive &Drive() {
    static FuzzDrive drive;
    return drive;
}

// Piece sizes from 1 to `max`, from a small generator.
struct Pieces {
    uint32_t state;
    uint16_t max;
    uint16_t Next() {
        state = state * 1103515245u + 12345u;
        return static_cast<uint16_t>(1 + (state >> 16) % max);
    }
};

// Creates C:\OUT.DAT with text mode `textFlags` (0: none) and compression `method`, and
// writes the stream in pieces. Gives false when a write failed.
inline bool WriteStream(uint16_t method, uint16_t textFlags, const uint8_t *data, size_t size,
                        Pieces pieces) {
    Drive();  // mounted before the first name reaches the library
    std::string name = "C:\\OUT.DAT";
    uint16_t h = TXFILECREATE(name.data(), 1);
    if (h == 0) std::abort();
    if (textFlags && TXFILESETTRANSLATION(h, textFlags, 8) != 0) std::abort();
    if (TXFILESETCOMPRESSION(h, method) != 0) std::abort();
    bool ok = true;
    for (size_t pos = 0; pos < size && ok;) {
        uint16_t n = static_cast<uint16_t>(std::min<size_t>(pieces.Next(), size - pos));
        uint16_t got = 0;
        ok = TXFILEWRITE(h, data + pos, n, &got) != 0;
        if (ok && got > n) std::abort();
        pos += n;
    }
    TXFILECLOSE(h);
    return ok;
}

}  // namespace txffuzz
