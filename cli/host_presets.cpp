// --host=KIND on send and receive: the text-mode flags (and for records the framing)
// for a host's kind of text, the local file being PC text (CR LF lines, perhaps a
// final Ctrl-Z).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "transfer.h"
#include "txfile.h"
#include "txfile_host.h"

namespace cli {

namespace {

struct HostPreset {
    const char *name;
    uint16_t send;     // reading the local file
    uint16_t receive;  // writing the local file
    uint16_t framing;  // COMPRESS_RECORDS, or 0
    bool crNeedsLf;    // receive: each CR of the stream gets its LF first
};

constexpr HostPreset kHostPresets[] = {
    {"unix", TM_DROP_CR | TM_CTRLZ_ENDS_FILE, TM_CR_BEFORE_LF, 0, false},
    {"dos", TM_CTRLZ_ENDS_FILE, 0, 0, false},
    // The writer cannot add an LF after a CR: the stream goes through the reader first.
    {"mac", TM_DROP_LF | TM_CTRLZ_ENDS_FILE, 0, 0, true},
    {"records", TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE | TM_CTRLZ_ENDS_FILE, TM_EOL_AS_CRLF,
     COMPRESS_RECORDS, false},
};

bool CopyFd(int from, int to) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!WriteFully(to, buf.data(), static_cast<size_t>(n))) return false;
    }
}

}  // namespace

int ResolveHostPreset(const char *command, Direction direction, LayerOptions *layers,
                      uint16_t *mode) {
    if (layers->host.empty()) return EXIT_OK;
    const HostPreset *preset = nullptr;
    for (const HostPreset &p : kHostPresets)
        if (layers->host == p.name) preset = &p;
    if (!preset)
        return UsageError(command, "--host wants unix, dos, mac or records, not '%s'",
                          layers->host.c_str());
    *mode |= direction == Direction::Send ? preset->send : preset->receive;
    if (preset->framing) {
        if (!layers->compress.empty() && layers->compress != "records" && layers->compress != "32")
            return UsageError(command, "--host=%s frames records; it takes no --compress=%s",
                              preset->name, layers->compress.c_str());
        layers->compress = "records";
    }
    if (direction == Direction::Receive && preset->crNeedsLf) {
        if (!layers->compress.empty())
            return UsageError(command, "--host=%s reads the stream as text; it takes no --compress",
                              preset->name);
        layers->crNeedsLf = true;
    }
    return EXIT_OK;
}

int GiveEachCrItsLf(const char *command, int in, int *converted) {
    auto fail = [&](const std::string &what) {
        std::fprintf(stderr, "txfile: %s: %s\n", command, what.c_str());
        return EXIT_LIBRARY;
    };
    // The raw stream in a private folder, on a drive letter nobody uses.
    std::string dir = (std::filesystem::temp_directory_path() / "txfile-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return fail(std::string("no private folder: ") + std::strerror(errno));
    std::string raw = dir + "/STREAM.TXT", out = dir + "/LINES.TXT";
    char drive = 0;
    for (char l = 'Z'; l >= 'D' && !drive; --l) {
        char root[4] = {l, ':', '\\', '\0'}, host[4096];
        if (txfile_host_resolve(root, host, sizeof host) != 0) drive = l;
    }
    int status = EXIT_OK;
    int rawFd = open(raw.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int outFd = open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool copied = rawFd >= 0 && outFd >= 0 && CopyFd(in, rawFd);
    int err = errno;
    if (rawFd >= 0 && close(rawFd) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied) {
        status = fail(std::string("staging the stream: ") + std::strerror(err));
    } else if (!drive || txfile_host_mount(drive, dir.c_str()) != 0) {
        status = fail("no spare drive letter for the stream");
    } else {
        // A CR with 0800 and no line-end flag reads as CR LF; an LF stays itself.
        char name[] = {drive, ':', 'S', 'T', 'R', 'E', 'A', 'M', '.', 'T', 'X', 'T', '\0'};
        TXFILEERRORCLEAR();
        uint16_t h = TXFILEOPEN(name, 0);
        if (!h || TXFILESETTRANSLATION(h, TM_CR_IS_LINE, 8) != 0) status = LibraryFailure();
        std::vector<char> buf(65535);
        while (status == EXIT_OK) {
            uint16_t got = 0;
            if (!TXFILEREAD(h, buf.data(), static_cast<uint16_t>(buf.size()), &got)) {
                status = LibraryFailure();
            } else if (got == 0) {
                break;
            } else if (!WriteFully(outFd, buf.data(), got)) {
                status = fail(std::string("staging the stream: ") + std::strerror(errno));
            }
        }
        if (h && !TXFILECLOSE(h) && status == EXIT_OK) status = LibraryFailure();
        txfile_host_unmount(drive);
    }
    unlink(raw.c_str());
    unlink(out.c_str());  // outFd keeps the converted stream until it is closed
    rmdir(dir.c_str());
    if (status == EXIT_OK && lseek(outFd, 0, SEEK_SET) != 0)
        status = fail(std::string("staging the stream: ") + std::strerror(errno));
    if (status != EXIT_OK) {
        if (outFd >= 0) close(outFd);
        return status;
    }
    *converted = outFd;
    return EXIT_OK;
}

}  // namespace cli
