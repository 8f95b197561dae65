#include "transfer_one.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "detect_input.h"
#include "mapped_input.h"
#include "piped_pass.h"
#include "progress.h"
#include "stream_checks.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace cli {

namespace {

// Bytes moved per library call (whole 4 KB blocks, as many as a call takes) and per
// host read or write: one call's worth keeps the buffer in the processor's cache.
constexpr uint16_t kCallBytes = 15 * 4096;
constexpr size_t kHostBlock = kCallBytes;

// A failed library call on the transfer's file, named as the user wrote it.
int Failure(const char *command, const TransferOptions &o) {
    return FileFailure(command, o.file, std::string(),
                       o.direction == Direction::Send ? Wanted::File : Wanted::NewFile);
}

ssize_t ReadSome(int fd, char *p, size_t n) {
    for (;;) {
        ssize_t r = read(fd, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Method 8 codes a file's own bytes, below the text mode and the character sets. To
// stack it over them as the other methods are, the command converts in one pass and
// codes in another, the first in a process of its own writing into a pipe.
bool StacksRaw(const LayerOptions &layers) {
    return layers.compressMethod == COMPRESS_RAW && (layers.textMode != 0 || layers.xlat.any());
}

// The layers of `o` without the compression, and compression alone.
TransferOptions Converting(const TransferOptions &o) {
    TransferOptions c = o;
    c.layers.compressMethod = 0;
    return c;
}
TransferOptions CodingOnly(const TransferOptions &o) {
    TransferOptions c = o;
    c.layers = LayerOptions{};
    c.layers.compressMethod = COMPRESS_RAW;
    c.noProgress = true;  // the first pass showed it
    c.progress = false;
    return c;
}

// The stream of a transfer, for messages: the file of -o / -i, or the standard stream.
std::string StreamShown(const TransferOptions &o) {
    if (!o.stream.empty() && o.stream != "-") return Quoted(o.stream);
    return o.direction == Direction::Send ? "standard output" : "standard input";
}

// The first failure of the two passes: the reader's, else the writer's.
int Either(int reader, int writer) { return reader != EXIT_OK ? reader : writer; }

// No layer at all: the bytes go from file to file as they are.
bool NoLayers(const LayerOptions &l) {
    return l.textMode == 0 && !l.xlat.any() && l.compressMethod == 0 && !l.crNeedsLf &&
           !l.xlatText.detect;
}

// A plain transfer between two library files, one call's worth at a time through
// txfile_copy (inside the kernel where both are regular files). EXIT_OK, or the report
// of the side that failed.
template <typename ReadFailed, typename WriteFailed, typename Progress>
int CopyPlain(uint16_t from, uint16_t to, ReadFailed readFailed, WriteFailed writeFailed,
              Progress progress) {
    for (;;) {
        uint16_t got = 0, put = 0;
        if (!txfile_copy(from, to, kCallBytes, &got, &put))
            return got == 0 ? readFailed() : writeFailed();
        const bool end = got < kCallBytes;
        progress(end);
        if (end) return EXIT_OK;
    }
}

}  // namespace

int SendStackedRaw(uint16_t h, uint64_t total, const StreamSink &out, const TransferOptions &o) {
    // The conversion writes into the pipe; the code reads it.
    PipedPass converting;
    int fd = -1;
    if (int s = converting.start(
            "send",
            [&](int writeFd) {
                StreamSink sink;
                sink.fd = writeFd;
                return SendOne(h, total, sink, Converting(o));
            },
            &fd))
        return s;
    TXFILEERRORCLEAR();
    uint16_t converted = txfile_open_descriptor(fd, 0);
    close(fd);
    int status = converted ? SendOne(converted, 0, out, CodingOnly(o)) : LibraryFailure();
    if (converted) TXFILECLOSE(converted);
    return Either(converting.finish("send"), status);
}

int ReceiveStackedRaw(int in, uint64_t total, uint16_t h, const TransferOptions &o) {
    // The stream's expansion writes into the pipe; the conversion reads it into the file.
    PipedPass expanding;
    int fd = -1;
    if (int s = expanding.start(
            "receive",
            [&](int writeFd) {
                TXFILEERRORCLEAR();
                uint16_t expanded = txfile_open_descriptor(writeFd, 1);
                if (!expanded) return LibraryFailure();
                int status = ReceiveOne(in, total, expanded, CodingOnly(o));
                TXFILEERRORCLEAR();
                if (!TXFILECLOSE(expanded) && status == EXIT_OK) status = LibraryFailure();
                return status;
            },
            &fd))
        return s;
    TransferOptions second = Converting(o);
    second.noProgress = true;
    second.progress = false;
    int status = ReceiveOne(fd, 0, h, second);
    close(fd);
    return Either(expanding.finish("receive"), status);
}

bool Put(const StreamSink &out, const char *p, size_t n) {
    if (out.handle == 0) return WriteFully(out.fd, p, n);
    for (size_t at = 0; at < n;) {
        uint16_t len = static_cast<uint16_t>(std::min<size_t>(kCallBytes, n - at)), put = 0;
        if (!TXFILEWRITE(out.handle, p + at, len, &put) || put != len) return false;
        at += len;
    }
    return true;
}

// The reader cannot add bytes, so a CR before each LF that follows no CR
// (TM_CR_BEFORE_LF, a writer's flag) is added here, as the stream goes out.
class CrBeforeLf {
  public:
    explicit CrBeforeLf(bool on) : on_(on) {}
    // The bytes to send for p[0..n): p itself, or the copy with its CRs added.
    std::pair<const char *, size_t> operator()(const char *p, size_t n) {
        if (!on_ || n == 0) return {p, n};
        out_.clear();
        for (const char *end = p + n; p < end;) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
            const char *stop = lf ? lf : end;
            out_.insert(out_.end(), p, stop);
            if (stop != p) lastWasCr_ = stop[-1] == '\r';
            if (!lf) break;
            if (!lastWasCr_) out_.push_back('\r');
            out_.push_back('\n');
            lastWasCr_ = false;
            p = lf + 1;
        }
        return {out_.data(), out_.size()};
    }

  private:
    bool on_;
    bool lastWasCr_ = false;
    std::vector<char> out_;
};

int SendOne(uint16_t h, uint64_t total, const StreamSink &out, const TransferOptions &o) {
    if (StacksRaw(o.layers)) return SendStackedRaw(h, total, out, o);
    // Text mode over a binary file would change it or stop at its first Ctrl-Z: each
    // block of the stream is looked at before it goes out, and once the reader has
    // ended, whether the file went on after a Ctrl-Z.
    const BinaryCheck binary(o.layers);
    txfile_charset target;
    const bool plainStream =
        o.layers.compressMethod == 0 &&
        (!o.layers.xlat.any() || (txfile_charset_find(o.layers.xlat.target, &target) &&
                                  target.kind != TXFILE_CHARSET_UNICODE));
    const bool records = o.layers.compressMethod == COMPRESS_RECORDS;
    CrBeforeLf addCr((o.layers.textMode & TM_CR_BEFORE_LF) && o.layers.compressMethod == 0);
    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    if (!ApplyLayers(h, o.layers)) {
        status = Failure("send", o);
    } else if (NoLayers(o.layers) && out.handle != 0) {
        ProgressBar bar(total, o.progress, o.noProgress);
        Counter64 consumed;
        status = CopyPlain(
            h, out.handle, [&] { return Failure("send", o); },
            [&] { return FileFailure("send", o.stream, std::string(), Wanted::NewFile); },
            [&](bool end) {
                const uint64_t read = consumed(TXFILEGETBYTESREAD(h, 0));
                if (end)
                    bar.finish(read);
                else
                    bar.update(read);
            });
    } else {
        ProgressBar bar(total, o.progress, o.noProgress);
        Counter64 consumed;  // the library counts in 32 bits
        uint64_t sent = 0;
        std::vector<char> buf(kHostBlock);
        for (bool end = false; !end && status == EXIT_OK;) {
            size_t fill = 0;
            while (fill + kCallBytes <= buf.size()) {
                uint16_t got = 0;
                if (!TXFILEREAD(h, buf.data() + fill, kCallBytes, &got)) {
                    status = ReportStrictFailure(h, o.layers.xlat, "send") ? EXIT_LIBRARY
                                                                           : Failure("send", o);
                    break;
                }
                fill += got;
                // A short read has met the end of the stream; only record framing may
                // stop a read early inside the file.
                if (got == 0 || (got < kCallBytes && !records)) {
                    end = true;
                    break;
                }
            }
            const uint64_t read = consumed(TXFILEGETBYTESREAD(h, 0));
            if (status == EXIT_OK && binary.on()) {
                std::string why;
                if (plainStream) why = binary.look(buf.data(), fill, sent, " of the stream");
                if (why.empty() && end && !records) why = binary.probeAfterEnd(h, read);
                if (!why.empty()) status = BinaryCheck::Refuse("send", Quoted(o.file), why);
            }
            const auto [bytes, count] = addCr(buf.data(), fill);
            if (status == EXIT_OK && !Put(out, bytes, count))
                status = out.handle ? FileFailure("send", o.stream, std::string(), Wanted::NewFile)
                                    : HostError("send", "writing " + StreamShown(o) + ": " +
                                                            std::strerror(errno));
            sent += fill;
            if (end && status == EXIT_OK)
                bar.finish(read);
            else
                bar.update(read);
        }
        if (status == EXIT_OK) status = XlatBeforeClose(h, o.layers.xlat, "send");
    }
    return status;
}

int ReceiveOne(int in, uint64_t total, uint16_t h, const TransferOptions &o) {
    if (o.layers.crNeedsLf) {
        // --host=mac: the library's text reader gives each CR its LF first, in a pass of
        // its own; the rest of the receive reads what it gives.
        PipedPass lines;
        int fd = -1;
        if (int s = lines.start(
                "receive", [&](int writeFd) { return GiveEachCrItsLf(in, writeFd); }, &fd))
            return s;
        TransferOptions rest = o;
        rest.layers.crNeedsLf = false;
        int status = ReceiveOne(fd, 0, h, rest);
        close(fd);
        return Either(lines.finish("receive"), status);
    }
    if (StacksRaw(o.layers)) return ReceiveStackedRaw(in, total, h, o);
    // --detect: the start of the stream is held back until the detector decides, and
    // then written first.
    DetectedInput held;
    LayerOptions layers = o.layers;
    if (o.layers.xlatText.detect) {
        if (int s = DetectInput("receive", in, &held)) return s;
        const bool strict = (layers.xlat.extOptions & TXFILE_XLAT_STRICT) != 0;
        if (int s = UseDetection("receive", held, strict, &layers.xlat); s >= 0) return s;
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
    // The XF_DETECT rule (--xlat-flags with 2) looks at the first block written: that is
    // a whole call's worth, or the whole input, however the pipe delivers the bytes.
    bool fillFirst = (layers.xlat.flags & XF_DETECT) != 0;
    auto fill = [&](char *p, size_t n) -> ssize_t {
        size_t got = 0;
        while (got < n) {
            ssize_t r = next(p + got, n - got);
            if (r < 0) return r;
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        return static_cast<ssize_t>(got);
    };
    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    // A regular file (not a pipe, whose reads the library would wait to fill) goes from
    // file to file.
    struct stat st {};
    uint16_t source = 0;
    if (NoLayers(layers) && held.held.empty() && fstat(in, &st) == 0 && S_ISREG(st.st_mode))
        source = txfile_open_descriptor(in, 0);
    if (source != 0) {
        // The stream's bytes as they are: from file to file through the library.
        ProgressBar bar(total, o.progress, o.noProgress);
        Counter64 consumed;
        status = CopyPlain(
            source, h,
            [&] {
                return HostError(
                    "receive", "reading " + StreamShown(o) + ": " + FailureText(TXFILEERRORVAL()));
            },
            [&] {
                Failure("receive", o);
                return EXIT_LIBRARY;
            },
            [&](bool end) {
                const uint64_t read = consumed(TXFILEGETBYTESREAD(source, 0));
                if (end)
                    bar.finish(read);
                else
                    bar.update(read);
            });
        TXFILECLOSE(source);
    } else if (!ApplyLayers(h, layers)) {
        status = Failure("receive", o);
    } else {
        // The bar counts the stream's bytes, against its size when known.
        ProgressBar bar(total, o.progress, o.noProgress);
        uint64_t streamBytes = 0;
        const BinaryCheck binary(layers);
        const uint16_t method = o.layers.compressMethod;
        const bool compressed = method != 0 && method != COMPRESS_RECORDS;
        std::vector<char> buf(kHostBlock);
        const bool records = o.layers.compressMethod == COMPRESS_RECORDS;
        RecordCuts cuts;
        size_t keep = 0;  // the first byte of a length word, held for the next host read
        // A regular file goes to the library from a mapping of it, with no copy into buf.
        MappedInput mapped;
        const bool mapping =
            !records && !fillFirst && held.held.empty() &&
            mapped.open(in, 2 * kCallBytes,
                        "txfile: receive: " + StreamShown(o) +
                            " was cut shorter while it was read: " + Quoted(o.file) +
                            " is as it was");
        for (;;) {
            const char *data = buf.data();
            ssize_t n = mapping ? static_cast<ssize_t>(mapped.next(&data)) : 0;
            if (n == 0) {
                data = buf.data();
                n = fillFirst ? fill(buf.data() + keep, buf.size() - keep)
                              : next(buf.data() + keep, buf.size() - keep);
            }
            fillFirst = false;
            if (n < 0) {
                status =
                    HostError("receive", "reading " + StreamShown(o) + ": " + std::strerror(errno));
                break;
            }
            if (n == 0) {
                if (keep != 0)
                    status = HostError("receive", "the record stream of " + StreamShown(o) +
                                                      " ends inside a length word");
                break;
            }
            if (binary.on() && method == 0) {
                if (std::string why = binary.look(data + keep, static_cast<size_t>(n), streamBytes);
                    !why.empty()) {
                    status = BinaryCheck::Refuse("receive", StreamShown(o), why);
                    break;
                }
            }
            const uint64_t bufStart = streamBytes - keep;
            streamBytes += static_cast<uint64_t>(n);
            const size_t have = keep + static_cast<size_t>(n);
            keep = 0;
            for (size_t at = 0; at < have && status == EXIT_OK;) {
                size_t len = std::min<size_t>(kCallBytes, have - at);
                if (records && (len = cuts.Take(data + at, len)) == 0) {
                    keep = have - at;
                    std::memmove(buf.data(), buf.data() + at, keep);
                    break;
                }
                uint16_t put = 0;
                if (!TXFILEWRITE(h, data + at, static_cast<uint16_t>(len), &put)) {
                    status = EXIT_LIBRARY;
                    if (!ReportStrictFailure(h, layers.xlat, "receive") &&
                        (!compressed || !ReportDamagedStream(h, bufStart + at, o.file)))
                        Failure("receive", o);
                }
                at += len;
            }
            if (status != EXIT_OK) break;
            bar.update(streamBytes);
        }
        if (status == EXIT_OK && compressed) status = CheckCompressedEnd(h, streamBytes, o.file);
        if (status == EXIT_OK) bar.finish(streamBytes);
        if (status == EXIT_OK) status = XlatBeforeClose(h, layers.xlat, "receive");
    }
    return status;
}

}  // namespace cli
