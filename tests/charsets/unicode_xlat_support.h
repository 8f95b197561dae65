// The fixture of the translating-file tests of the Unicode layer and the strict check:
// writes and reads through a translation in calls of any size, with the report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace uxtest {

// Wraps the library's handle calls in two mirrored helpers: one pushes bytes through a translating
// write handle and then reads the host file back, the other lays down raw bytes and drains them
// through a translating read handle. Both set the character sets and options before any data
// moves, and fetch the report while the handle is still open. Tests can then compare runs that
// differ only in call size, with expected bytes from hex literals or a Python script.
inline constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8, kUtf16 = 47, kCp1252 = 26, kCp437 = 31,
                          kLatin1 = 15, kSjis = 51, kEuc = 57, kJis = 53;

inline std::string Hex(const std::string &s) {
    std::string out;
    char b[4];
    // The loop's unsigned type matters: as a negative char, E9h would print as ffffffe9 and be cut
    // to "fff" by the 4-byte buffer.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

inline std::string Unhex(const std::string &h) {
    std::string out;
    // Stops before an odd last digit, so "41e" gives the single byte 41h.
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// Lines printed by unicode_reference.py.
inline std::vector<std::string> Reference(const std::string &args) {
    std::string cmd = std::string("python3 ") + TXFILE_SOURCE_DIR +
                      "/tests/charsets/unicode_reference.py " + args;
    std::vector<std::string> lines;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string line;
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        // fgets hands over a line longer than the buffer in pieces, so they are joined until the
        // newline; a last line without one is dropped.
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(p);
    return lines;
}

struct Outcome {
    bool ok;
    std::string bytes;
    txfile_xlat_report report;
};

class UnicodeXlat : public txftest::TempDrive {
  protected:
    // Writes `in` through the translation, in calls cut at `cuts` (sizes, repeated), and
    // gives the file's bytes.
    Outcome Write(const std::string &in, uint16_t from, uint16_t to, uint16_t options = 0,
                  size_t chunk = 4096, uint16_t flags = XF_ENABLE, uint16_t variant = 0) {
        std::string name = "C:\\OUT.TXT";
        uint16_t h = TXFILECREATE(name.data(), 1);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, from, to, flags, variant), 0);
        EXPECT_EQ(txfile_set_xlat_options(h, options), 0);
        Outcome o{true, {}, {}};
        for (size_t at = 0; at < in.size() && o.ok; at += chunk) {
            // The last call takes the remainder: 10 bytes at chunk 4 go as 4, 4, 2. Chunk must be
            // 1 to 65535, since 0 would never advance and the length is passed as 16 bits.
            size_t n = std::min(chunk, in.size() - at);
            uint16_t done = 0;
            o.ok = TXFILEWRITE(h, const_cast<char *>(in.data() + at), static_cast<uint16_t>(n),
                               &done) == 1;
        }
        txfile_get_xlat_report(h, &o.report);
        // A failure that appears only at close counts too, and the file is read back after it.
        if (TXFILECLOSE(h) != 1) o.ok = false;
        o.bytes = readHostFile("OUT.TXT");
        return o;
    }
    // Reads the host file made of `raw` through the translation, `chunk` bytes a call.
    Outcome Read(const std::string &raw, uint16_t from, uint16_t to, uint16_t options = 0,
                 uint16_t chunk = 4096, uint16_t flags = XF_ENABLE, uint16_t variant = 0) {
        writeHostFile("IN.TXT", raw);
        std::string name = "C:\\IN.TXT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, from, to, flags, variant), 0);
        EXPECT_EQ(txfile_set_xlat_options(h, options), 0);
        Outcome o{true, {}, {}};
        std::string buf(chunk, '\0');
        for (;;) {
            uint16_t got = 0;
            if (TXFILEREAD(h, buf.data(), chunk, &got) != 1) {
                o.ok = false;
                break;
            }
            // A successful call that gives no bytes ends the input; a failed one leaves earlier
            // bytes in the outcome.
            if (got == 0) break;
            o.bytes.append(buf, 0, got);
        }
        txfile_get_xlat_report(h, &o.report);
        TXFILECLOSE(h);
        return o;
    }
};

}  // namespace uxtest
