#include "transfer_one.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "detect_input.h"
#include "progress.h"
#include "stream_checks.h"
#include "transfer_report.h"
#include "txfile.h"

namespace cli {

namespace {

// Bytes moved per library call (whole 4 KB blocks, as many as a call takes) and per
// host read or write: one call's worth keeps the buffer in the processor's cache.
constexpr uint16_t kCallBytes = 15 * 4096;
constexpr size_t kHostBlock = kCallBytes;

// A failed library call on the transfer's file, named as the user wrote it.
int Failure(const char *command, const std::string &dos, const TransferOptions &o) {
    return FileFailure(command, o.file.empty() ? dos : o.file, dos,
                       o.direction == Direction::Send ? Wanted::File : Wanted::NewFile);
}

ssize_t ReadSome(int fd, char *p, size_t n) {
    for (;;) {
        ssize_t r = read(fd, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

}  // namespace

int SendOne(const std::string &dos, int out, const TransferOptions &o) {
    const std::string shown = o.file.empty() ? dos : o.file;
    // Text mode over a binary file would change it or stop at its first Ctrl-Z: its start
    // is looked at first, the stream as it goes, and where the text ended at the end.
    const BinaryCheck binary(o.layers);
    if (std::string why = binary.lookAtFile(dos); !why.empty())
        return BinaryCheck::Refuse("send", Quoted(shown), why);
    const bool plainStream = o.layers.compressMethod == 0 && !o.layers.xlat.any();
    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    std::string name = dos;
    uint16_t h = TXFILEOPEN(name.data(), 0);
    if (h == 0 || !ApplyLayers(h, o.layers)) {
        status = Failure("send", dos, o);
    } else {
        const uint64_t size = HostFileSize(dos);
        ProgressBar bar(size, o.progress, o.noProgress);
        Counter64 consumed;
        uint64_t sent = 0;
        std::vector<char> buf(kHostBlock);
        for (bool end = false; !end && status == EXIT_OK;) {
            size_t fill = 0;
            while (fill + kCallBytes <= buf.size()) {
                uint16_t got = 0;
                if (!TXFILEREAD(h, buf.data() + fill, kCallBytes, &got)) {
                    status = Failure("send", dos, o);
                    break;
                }
                if (got == 0) {
                    end = true;
                    break;
                }
                fill += got;
            }
            if (status == EXIT_OK && binary.on() && plainStream) {
                if (std::string why = binary.look(buf.data(), fill, sent, " of the stream");
                    !why.empty())
                    status = BinaryCheck::Refuse("send", Quoted(shown), why);
            }
            if (status == EXIT_OK && !WriteFully(out, buf.data(), fill))
                status =
                    HostError("send", std::string("writing the stream: ") + std::strerror(errno));
            sent += fill;
            bar.update(consumed(TXFILEGETBYTESREAD(h, 0)));
        }
        const uint64_t read = consumed(TXFILEGETBYTESREAD(h, 0));
        if (status == EXIT_OK) {
            if (std::string why = binary.afterEnd(read, size); !why.empty())
                status = BinaryCheck::Refuse("send", Quoted(shown), why);
        }
        if (status == EXIT_OK) bar.finish(read);
    }
    if (h != 0 && !TXFILECLOSE(h) && status == EXIT_OK) status = Failure("send", dos, o);
    return status;
}

int ReceiveOne(int in, uint64_t total, const ReceiveTarget &target, const TransferOptions &o,
               bool *opened) {
    // A Ctrl-Z that the text mode writes at close is taken back before appending.
    const uint16_t takeBack = (o.layers.textMode & TM_CTRLZ_AT_CLOSE) ? 1 : 0;
    *opened = false;
    // --detect: the start of the stream is held back until the detector decides, and
    // then written first.
    DetectedInput held;
    LayerOptions layers = o.layers;
    if (o.layers.xlatText.detect) {
        if (int s = DetectInput("receive", in, &held)) return s;
        if (int s = UseDetection("receive", held, false /* --strict */, &layers.xlat); s >= 0)
            return s;
    }
    size_t heldAt = 0;
    auto next = [&](char *p, size_t n) -> ssize_t {
        if (heldAt < held.held.size()) {
            size_t k = std::min(n, held.held.size() - heldAt);
            std::memcpy(p, held.held.data() + heldAt, k);
            heldAt += k;
            return static_cast<ssize_t>(k);
        }
        return held.ended ? 0 : ReadSome(in, p, n);
    };
    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    std::string name = target.dos;
    uint16_t h = 0;
    if (target.append)
        h = TXFILEAPPEND(name.c_str(), takeBack, 1);
    else
        h = TXFILECREATE(name.data(), target.replace ? 1 : 0);
    *opened = h != 0;
    if (h == 0 || !ApplyLayers(h, layers)) {
        status = Failure("receive", target.dos, o);
    } else {
        // The bar counts the stream's bytes, against its size when known.
        ProgressBar bar(total, o.progress, o.noProgress);
        uint64_t streamBytes = 0;
        const BinaryCheck binary(layers);
        const std::string shownIn = o.file.empty() ? target.dos : o.file;
        const uint16_t method = o.layers.compressMethod;
        const bool compressed = method != 0 && method != COMPRESS_RECORDS;
        std::vector<char> buf(kHostBlock);
        const bool records = o.layers.compressMethod == COMPRESS_RECORDS;
        RecordCuts cuts;
        size_t keep = 0;  // the first byte of a length word, held for the next host read
        for (;;) {
            ssize_t n = next(buf.data() + keep, buf.size() - keep);
            if (n < 0) {
                status = HostError("receive",
                                   std::string("reading the stream: ") + std::strerror(errno));
                break;
            }
            if (n == 0) {
                if (keep != 0)
                    status = HostError("receive", "the record stream ends inside a length word");
                break;
            }
            if (binary.on() && method == 0) {
                if (std::string why =
                        binary.look(buf.data() + keep, static_cast<size_t>(n), streamBytes);
                    !why.empty()) {
                    status = BinaryCheck::Refuse("receive", "the stream", why);
                    break;
                }
            }
            const uint64_t bufStart = streamBytes - keep;
            streamBytes += static_cast<uint64_t>(n);
            const size_t have = keep + static_cast<size_t>(n);
            keep = 0;
            for (size_t at = 0; at < have && status == EXIT_OK;) {
                size_t len = std::min<size_t>(kCallBytes, have - at);
                if (records && (len = cuts.Take(buf.data() + at, len)) == 0) {
                    keep = have - at;
                    std::memmove(buf.data(), buf.data() + at, keep);
                    break;
                }
                uint16_t put = 0;
                if (!TXFILEWRITE(h, buf.data() + at, static_cast<uint16_t>(len), &put)) {
                    status = EXIT_LIBRARY;
                    if (!compressed || !ReportDamagedStream(h, bufStart + at, shownIn))
                        Failure("receive", target.dos, o);
                }
                at += len;
            }
            if (status != EXIT_OK) break;
            bar.update(streamBytes);
        }
        if (status == EXIT_OK && compressed) status = CheckCompressedEnd(h, streamBytes, shownIn);
        if (status == EXIT_OK) bar.finish(streamBytes);
    }
    if (h != 0 && !TXFILECLOSE(h) && status == EXIT_OK) status = Failure("receive", target.dos, o);
    return status;
}

}  // namespace cli
