// xlat --detect through a translating file on a private temporary drive.
#include "detect_xlat.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

// Copies the host file at `path` to standard output; false on an error.
bool CopyToStdout(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buf(1 << 16);
    bool ok = true;
    // After a failed write the loop still reads to the end, but `ok` stays false.
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f))
        if (std::fwrite(buf.data(), 1, n, stdout) != n) ok = false;
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok && std::fflush(stdout) == 0;
}

}  // namespace

namespace {

// Unicode into a host double-byte code: only the reader of a file does that, so the
// input is stored as it is and read back through the translation.
bool ThroughReader(const XlatOptions &o) {
    return HostDoubleByte(o.target) && UnicodeSet(o.source);
}

// Works in two passes: standard input is stored untranslated under `name`, then the file is
// reopened for reading and the translation applied on the way out. The caller must have mounted
// the drive of `name` and removes the file afterwards.
int ReadBack(const std::string &name, const XlatOptions &o) {
    std::string dos = name;
    uint16_t h = TXFILECREATE(dos.data(), 1);
    bool ok = h != 0;
    std::vector<char> buf(4096);
    while (ok) {
        size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
        if (n == 0) break;
        uint16_t done = 0;
        // A short write counts as a failure too. The buffer's 4096 bytes keep the casts to 16 bits
        // exact.
        ok = TXFILEWRITE(h, buf.data(), static_cast<uint16_t>(n), &done) == 1 && done == n;
    }
    // The loop ends the same way at the end of input and on a read error, so the error is looked
    // for here, before a truncated file could be translated as if it were whole.
    if (std::ferror(stdin)) {
        std::perror("txfile: xlat: standard input");
        if (h) TXFILECLOSE(h);
        return EXIT_LIBRARY;
    }
    if (h && TXFILECLOSE(h) != 1) ok = false;
    if (!ok) return cli::LibraryFailure();
    h = TXFILEOPEN(dos.data(), 0);
    // The translation has to be in place before the first read, since the reads below are what
    // translate.
    if (h == 0 || TXFILESETCHARSETFLAGS(h, o.source, o.target, o.flags, o.variant) != 0 ||
        !ApplyXlatExtOptions(h, o)) {
        if (h) TXFILECLOSE(h);
        return cli::LibraryFailure();
    }
    int status = EXIT_OK;
    for (;;) {
        uint16_t got = 0;
        if (!TXFILEREAD(h, buf.data(), static_cast<uint16_t>(buf.size()), &got)) {
            status = XlatFailure(h, o, "xlat");
            break;
        }
        if (got == 0) break;
        if (std::fwrite(buf.data(), 1, got, stdout) != got) {
            std::perror("txfile: xlat: standard output");
            status = EXIT_LIBRARY;
            break;
        }
    }
    // Needs the handle still open, and runs only when the whole file was read and written without
    // a failure.
    if (status == EXIT_OK) status = XlatBeforeClose(h, o, "xlat");
    TXFILECLOSE(h);
    if (status == EXIT_OK && std::fflush(stdout) != 0) status = EXIT_LIBRARY;
    return status;
}

}  // namespace

// Mounts a fresh host directory on an unused drive letter, lets the library translate through
// XLAT.TMP there, and copies the result to standard output. `status` starts as a failure and
// becomes EXIT_OK only when a whole pass succeeds, so each path that leaves early reports an error
// status.
int XlatThroughFile(const XlatOptions &o) {
    char dir[] = "/tmp/txfile-xlat.XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("txfile: xlat: temporary directory");
        return EXIT_LIBRARY;
    }
    // A drive letter that nothing is mounted on.
    char letter = 0;
    // Goes from Z down to D and takes the first letter whose root does not resolve; A, B and C are
    // never tried.
    for (char l = 'Z'; l >= 'D' && !letter; --l) {
        char root[4] = {l, ':', '\\', 0}, host[4096];
        if (txfile_host_resolve(root, host, sizeof host) != 0) letter = l;
    }
    int status = EXIT_LIBRARY;
    std::string name = std::string(1, letter) + ":\\XLAT.TMP";
    if (letter && txfile_host_mount(letter, dir) == 0 && ThroughReader(o)) {
        TXFILEERRORCLEAR();
        status = ReadBack(name, o);
        txfile_host_unmount(letter);
    } else if (letter && txfile_host_mount(letter, dir) == 0) {
        TXFILEERRORCLEAR();
        uint16_t h = TXFILECREATE(name.data(), 1);
        // Set while the file is still empty, so that every byte written below passes through the
        // translation.
        bool ok = h != 0 && TXFILESETCHARSETFLAGS(h, o.source, o.target, o.flags, o.variant) == 0 &&
                  ApplyXlatExtOptions(h, o);
        bool reported = false;
        std::vector<char> buf(4096);
        while (ok) {
            size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
            if (n == 0) break;
            uint16_t done = 0;
            ok = TXFILEWRITE(h, buf.data(), static_cast<uint16_t>(n), &done) == 1 && done == n;
            // XlatFailure has given the message already; `reported` keeps the code after the close
            // from printing a second one.
            if (!ok) {
                XlatFailure(h, o, "xlat");
                reported = true;
            }
        }
        bool readError = std::ferror(stdin) != 0;
        // Asked only when all the input went in, and before the close, because it needs the open
        // handle.
        if (ok && !readError && XlatBeforeClose(h, o, "xlat") != EXIT_OK)
            ok = false, reported = true;
        // The file is closed before it is copied, and a failing close spoils the result: output
        // still buffered may not have reached the file.
        if (h && TXFILECLOSE(h) != 1) ok = false;
        if (readError) {
            std::perror("txfile: xlat: standard input");
        } else if (!ok) {
            if (!reported) cli::LibraryFailure();
        } else if (CopyToStdout(std::string(dir) + "/XLAT.TMP")) {
            status = EXIT_OK;
        }
        txfile_host_unmount(letter);
    } else {
        std::fprintf(stderr, "txfile: xlat: no free drive for the temporary file\n");
    }
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup leaves the exit status as it is.
    std::filesystem::remove_all(dir, ec);
    return status;
}
