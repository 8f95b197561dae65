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

#include "cli_util.h"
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

int GiveEachCrItsLf(int in, int out) {
    // A CR with 0800 and no line-end flag reads as CR LF; an LF stays itself.
    TXFILEERRORCLEAR();
    uint16_t h = txfile_open_descriptor(in, 0);
    if (!h || TXFILESETTRANSLATION(h, TM_CR_IS_LINE, 8) != 0) {
        if (h) TXFILECLOSE(h);
        return LibraryFailure();
    }
    int status = EXIT_OK;
    std::vector<char> buf(65535);
    while (status == EXIT_OK) {
        uint16_t got = 0;
        if (!TXFILEREAD(h, buf.data(), static_cast<uint16_t>(buf.size()), &got))
            status = LibraryFailure();
        else if (got == 0)
            break;
        else if (!WriteFully(out, buf.data(), got))
            status = EXIT_LIBRARY;  // the reader stopped: it says why
    }
    if (!TXFILECLOSE(h) && status == EXIT_OK) status = LibraryFailure();
    return status;
}

}  // namespace cli
