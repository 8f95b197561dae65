/*
 * Finds input that a transfer's layers would change, cut short or fail to decode. The byte checks
 * hand back a reason, empty when there is no objection, which the caller passes to Refuse; the
 * compression checks ask the library for the decoder's state and report for themselves.
 */
#include "stream_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace cli {

namespace {

std::string At(const char *what, uint64_t offset, const char *where = "") {
    return std::string(what) + " at byte " + std::to_string(offset) + where;
}

}  // namespace

// ctrlZEnds_ ignores --force, so it counts only together with on_, which both checks test first.
BinaryCheck::BinaryCheck(const LayerOptions &layers)
    : on_(layers.textMode != 0 && !layers.force),
      ctrlZEnds_((layers.textMode & TM_CTRLZ_ENDS_FILE) != 0) {}

std::string BinaryCheck::look(const char *p, size_t n, uint64_t offset, const char *where) const {
    if (!on_) return "";
    // Positions are counted from the start of the input: index 5 of a block at offset 61440 is
    // reported as byte 61445.
    if (const void *nul = std::memchr(p, 0, n))
        return At("a NUL byte", offset + static_cast<size_t>(static_cast<const char *>(nul) - p),
                  where);
    if (ctrlZEnds_) {
        const void *z = std::memchr(p, 26, n);
        // A Ctrl-Z as the very last byte is how DOS text ends; anything after it is not text.
        if (z && static_cast<const char *>(z) + 1 < p + n)
            return At("data after the Ctrl-Z",
                      offset + static_cast<size_t>(static_cast<const char *>(z) - p), where);
    }
    return "";
}

std::string BinaryCheck::probeAfterEnd(uint16_t handle, uint64_t stoppedAt) const {
    // The zero test also keeps stoppedAt - 1 below from wrapping round.
    if (!on_ || !ctrlZEnds_ || stoppedAt == 0) return "";
    // Below the character sets (which stay, for the checks at close): any byte the
    // file still holds. Record framing cannot be switched off: such a file is not probed.
    if (TXFILESETCOMPRESSION(handle, COMPRESS_OFF) != 0 || TXFILESETTRANSLATION(handle, 0, 8) != 0)
        return "";
    char c = 0;
    uint16_t got = 0;
    // A failed read counts as no byte left. The position given is the last byte the reader took:
    // stopped at 101, it says byte 100.
    if (TXFILEREAD(handle, &c, 1, &got) && got == 1)
        return At("data after the Ctrl-Z", stoppedAt - 1);
    return "";
}

int BinaryCheck::Refuse(const char *command, const std::string &subject,
                        const std::string &reason) {
    std::fprintf(stderr,
                 "txfile: %s: %s looks binary (%s): text mode would change or cut it; "
                 "--force converts it anyway\n",
                 command, subject.c_str(), reason.c_str());
    return EXIT_LIBRARY;
}

int CheckCompressedEnd(uint16_t handle, uint64_t streamBytes, const std::string &shown) {
    txfile_compress_info info{};
    // A failed query or no active method passes; otherwise the decoder must have reached its end.
    if (txfile_compress_status(handle, &info) != 0 || info.method == 0 || info.complete)
        return EXIT_OK;
    return HostError("receive", Quoted(shown) +
                                    ": damaged or truncated compressed stream at byte " +
                                    std::to_string(streamBytes));
}

bool ReportDamagedStream(uint16_t handle, uint64_t at, const std::string &shown) {
    txfile_compress_info info{};
    // Tests damaged, not complete, since a decoder stopped in mid-stream is normally incomplete.
    // The caller sets the exit status itself.
    if (txfile_compress_status(handle, &info) != 0 || !info.damaged) return false;
    HostError("receive", Quoted(shown) + ": damaged or truncated compressed stream at byte " +
                             std::to_string(at));
    return true;
}

}  // namespace cli
