// xlat --detect through a translating file on a private temporary drive.
#include "detect_xlat.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

// Copies the host file at `path` to standard output; false on an error.
bool CopyToStdout(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f))
        if (std::fwrite(buf.data(), 1, n, stdout) != n) ok = false;
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok && std::fflush(stdout) == 0;
}

}  // namespace

int XlatThroughFile(const XlatOptions &o, const std::string &held, bool ended) {
    char dir[] = "/tmp/txfile-xlat.XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("txfile: xlat: temporary directory");
        return EXIT_LIBRARY;
    }
    // A drive letter that nothing is mounted on.
    char letter = 0;
    for (char l = 'Z'; l >= 'D' && !letter; --l) {
        char root[4] = {l, ':', '\\', 0}, host[4096];
        if (txfile_host_resolve(root, host, sizeof host) != 0) letter = l;
    }
    int status = EXIT_LIBRARY;
    std::string name = std::string(1, letter) + ":\\XLAT.TMP";
    if (letter && txfile_host_mount(letter, dir) == 0) {
        TXFILEERRORCLEAR();
        uint16_t h = TXFILECREATE(name.data(), 1);
        bool ok = h != 0 && TXFILESETCHARSETFLAGS(h, o.source, o.target, o.flags, o.variant) == 0;
        std::vector<char> buf(4096);
        for (size_t at = 0; ok && at < held.size(); at += buf.size()) {
            const size_t n = std::min(buf.size(), held.size() - at);
            uint16_t done = 0;
            ok = TXFILEWRITE(h, const_cast<char *>(held.data() + at), static_cast<uint16_t>(n),
                             &done) == 1 &&
                 done == n;
        }
        while (ok && !ended) {
            size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
            if (n == 0) break;
            uint16_t done = 0;
            ok = TXFILEWRITE(h, buf.data(), static_cast<uint16_t>(n), &done) == 1 && done == n;
        }
        bool readError = std::ferror(stdin) != 0;
        if (h && TXFILECLOSE(h) != 1) ok = false;
        if (readError) {
            std::perror("txfile: xlat: standard input");
        } else if (!ok) {
            cli::LibraryFailure();
        } else if (CopyToStdout(std::string(dir) + "/XLAT.TMP")) {
            status = EXIT_OK;
        }
        txfile_host_unmount(letter);
    } else {
        std::fprintf(stderr, "txfile: xlat: no free drive for the temporary file\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
