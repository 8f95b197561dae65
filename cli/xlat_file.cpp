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

constexpr uint16_t kChunk = 15 * 4096;    // bytes per library call
constexpr uint32_t kRewindAt = 1u << 22;  // the writer's file starts again past this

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

// Copies what the library's file holds past *done to standard output.
bool CopyNew(int fd, off_t *done) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = pread(fd, buf.data(), buf.size(), *done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "txfile: xlat: temporary file: %s\n", std::strerror(errno));
            return false;
        }
        if (n == 0) return true;
        if (!WriteOut(buf.data(), static_cast<size_t>(n))) return false;
        *done += n;
    }
}

// The writer: input goes into a translating file; after each call what it wrote goes
// out, and the file starts again from its beginning now and then so it stays small.
int ThroughWriter(const XlatOptions &o, const ScratchDrive &drive, const std::string &held,
                  bool ended) {
    std::string name = drive.dos("XLAT.OUT");
    TXFILEERRORCLEAR();
    uint16_t h = TXFILECREATE(name.data(), 1);
    if (!Translating(h, o)) return cli::LibraryFailure();
    int fd = open(drive.host("XLAT.OUT").c_str(), O_RDONLY | O_CLOEXEC);
    off_t done = 0;
    bool ok = fd >= 0, failed = false;
    std::vector<char> buf(kChunk);
    size_t heldAt = 0;
    while (ok) {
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
                if (fd >= 0) CopyNew(fd, &done);
                TXFILECLOSE(h);
                if (fd >= 0) close(fd);
                return EXIT_LIBRARY;
            }
            failed = true;
            break;
        }
        if (!TXFILEFLUSH(h)) {
            failed = true;
            break;
        }
        ok = CopyNew(fd, &done);
        if (ok && done >= static_cast<off_t>(kRewindAt)) {
            int32_t start = 0;
            if (TXFILESETPOS(h, 0, &start) != 0 || !TXFILETRUNCATE(h)) {
                failed = true;
                break;
            }
            done = 0;
        }
    }
    if (ok && !failed && ReadError()) ok = false;
    bool strictEnd = ok && !failed && XlatBeforeClose(h, o, "xlat") != EXIT_OK;
    if (TXFILECLOSE(h) != 1 && ok && !strictEnd) failed = true;
    if (failed) {
        if (fd >= 0) close(fd);
        return cli::LibraryFailure();
    }
    ok = ok && CopyNew(fd, &done);
    if (fd >= 0) close(fd);
    return ok && !strictEnd ? EXIT_OK : EXIT_LIBRARY;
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
    ScratchDrive drive;
    if (!drive.ok()) {
        std::fprintf(stderr, "txfile: xlat: no free drive for a temporary file\n");
        return EXIT_LIBRARY;
    }
    return XlatByReader(o) && !(o.flags & XF_DETECT) ? ThroughReader(o, drive, held, ended)
                                                     : ThroughWriter(o, drive, held, ended);
}
