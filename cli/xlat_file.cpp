#include "xlat_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "scratch_drive.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

constexpr uint16_t kChunk = 15 * 4096;  // bytes per library call

using cli::ScratchDrive;

// Switches the translation of `o` on for the file `h` just opened; false (the file
// closed again, the library's code recorded) on failure.
bool Translating(uint16_t h, const XlatOptions &o) {
    if (h && TXFILESETCHARSETFLAGS(h, o.source, o.target, o.flags, o.variant) == 0 &&
        ApplyXlatExtOptions(h, o))
        return true;
    if (h) TXFILECLOSE(h);
    return false;
}

bool ReadError() {
    if (!std::ferror(stdin)) return false;
    std::fprintf(stderr, "txfile: xlat: standard input: %s\n", std::strerror(errno));
    return true;
}

bool WriteOut(const char *p, size_t n) {
    if (std::fwrite(p, 1, n, stdout) == n) return true;
    std::fprintf(stderr, "txfile: xlat: standard output: %s\n", std::strerror(errno));
    return false;
}

// The writer: a translating file on standard output's descriptor takes the input, and
// each call's bytes go out at once (a flush after each call), so the output streams as
// the input comes, with no file of its own.
int ThroughWriter(const XlatOptions &o, const std::string &held, bool ended) {
    std::fflush(stdout);  // what stdio holds goes out before the library's bytes
    TXFILEERRORCLEAR();
    uint16_t h = txfile_open_descriptor(STDOUT_FILENO, 1);
    if (!Translating(h, o)) return cli::LibraryFailure();
    // A write to standard output that failed: the library's reason, named.
    const auto outputFailed = [&] {
        std::fprintf(stderr, "txfile: xlat: standard output: %s\n",
                     cli::FailureText(TXFILEERRORVAL()).c_str());
        TXFILECLOSE(h);
        return EXIT_LIBRARY;
    };
    std::vector<char> buf(kChunk);
    size_t heldAt = 0;
    for (;;) {
        size_t n = 0;
        if (heldAt < held.size()) {
            n = std::min<size_t>(buf.size(), held.size() - heldAt);
            std::memcpy(buf.data(), held.data() + heldAt, n);
            heldAt += n;
        } else if (!ended) {
            n = std::fread(buf.data(), 1, buf.size(), stdin);
        }
        if (n == 0) break;
        uint16_t taken = 0;
        if (TXFILEWRITE(h, buf.data(), static_cast<uint16_t>(n), &taken) != 1) {
            // What was written before a strict failure still goes out, as iconv's does.
            if (ReportStrictFailure(h, o, "xlat")) {
                TXFILEFLUSH(h);
                TXFILECLOSE(h);
                return EXIT_LIBRARY;
            }
            return outputFailed();
        }
        if (!TXFILEFLUSH(h)) return outputFailed();
    }
    if (ReadError()) {
        TXFILECLOSE(h);
        return EXIT_LIBRARY;
    }
    const int strictEnd = XlatBeforeClose(h, o, "xlat");
    // The close writes what the writer still holds (a shift back at the end).
    TXFILEERRORCLEAR();
    if (TXFILECLOSE(h) != 1 && strictEnd == EXIT_OK) {
        std::fprintf(stderr, "txfile: xlat: standard output: %s\n",
                     cli::FailureText(TXFILEERRORVAL()).c_str());
        return EXIT_LIBRARY;
    }
    return strictEnd == EXIT_OK ? EXIT_OK : EXIT_LIBRARY;
}

// The reader: the input is stored whole first, since the reader ends a shift state
// wherever its file ends, and then read through a translating file.
int ThroughReader(const XlatOptions &o, const ScratchDrive &drive, const std::string &held,
                  bool ended) {
    {
        int fd =
            open(drive.host("XLAT.IN").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            std::fprintf(stderr, "txfile: xlat: temporary file: %s\n", std::strerror(errno));
            return EXIT_LIBRARY;
        }
        std::vector<char> buf(1 << 16);
        bool ok = cli::WriteFully(fd, held.data(), held.size());
        while (size_t n = ended ? 0 : std::fread(buf.data(), 1, buf.size(), stdin))
            if (!cli::WriteFully(fd, buf.data(), n)) ok = false;
        if (close(fd) != 0) ok = false;
        if (ReadError()) return EXIT_LIBRARY;
        if (!ok) {
            std::fprintf(stderr, "txfile: xlat: temporary file: %s\n", std::strerror(errno));
            return EXIT_LIBRARY;
        }
    }
    std::string name = drive.dos("XLAT.IN");
    TXFILEERRORCLEAR();
    uint16_t h = TXFILEOPEN(name.data(), 0);
    if (!Translating(h, o)) return cli::LibraryFailure();
    std::vector<char> buf(kChunk);
    int status = EXIT_OK;
    for (;;) {
        uint16_t got = 0;
        if (!TXFILEREAD(h, buf.data(), kChunk, &got)) {
            status = ReportStrictFailure(h, o, "xlat") ? EXIT_LIBRARY : cli::LibraryFailure();
            break;
        }
        if (got == 0) break;
        if (!WriteOut(buf.data(), got)) {
            status = EXIT_LIBRARY;
            break;
        }
    }
    if (status == EXIT_OK) status = XlatBeforeClose(h, o, "xlat");
    TXFILECLOSE(h);
    return status;
}

}  // namespace

bool XlatByReader(const XlatOptions &o) {
    if (o.flags & XF_NATIONAL_OUT) return true;
    // Unicode goes into a host double-byte code only through the reader (an extension).
    if (UnicodeSet(o.source) && HostDoubleByte(o.target)) return true;
    // A PC double-byte code (Shift-JIS and the Chinese and Korean code pages) is encoded
    // for a host by the reader, as the buffer translation does it.
    txfile_charset set;
    return txfile_charset_find(o.source, &set) && set.kind == TXFILE_CHARSET_DOUBLE_BYTE &&
           set.code_page != 0;
}

int XlatThroughFile(const XlatOptions &o, const std::string &held, bool ended) {
    if (!XlatByReader(o) || (o.flags & XF_DETECT)) return ThroughWriter(o, held, ended);
    ScratchDrive drive;
    if (!drive.ok()) {
        std::fprintf(stderr, "txfile: xlat: no free drive for a temporary file\n");
        return EXIT_LIBRARY;
    }
    return ThroughReader(o, drive, held, ended);
}
