/*
 * Reads the start of a descriptor into memory while feeding it to the library's text detector,
 * then makes the set found the source of a translation. DetectInput fills the DetectedInput that
 * UseDetection judges afterwards. The bytes read are gone from the descriptor, so the caller must
 * hand on `held` before it reads any further.
 */
#include "detect_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "txfile_ext.h"

namespace cli {

int DetectInput(const char *command, int fd, DetectedInput *out) {
    txfile_detector *detector = txfile_detect_new();
    if (!detector) {
        std::fprintf(stderr, "txfile: %s: --detect: out of memory\n", command);
        return EXIT_LIBRARY;
    }
    constexpr size_t kRead = 64 * 1024;
    bool decided = false;
    while (!decided && out->held.size() < kDetectLimit) {
        const size_t at = out->held.size();
        out->held.resize(at + kRead);
        ssize_t n = read(fd, out->held.data() + at, kRead);
        if (n < 0 && errno == EINTR) {
            // An interrupted read delivered nothing; without this cut the 64 KiB of zero bytes
            // just added would stay in the held input.
            out->held.resize(at);
            continue;
        }
        if (n < 0) {
            int e = errno;
            txfile_detect_free(detector);
            std::fprintf(stderr, "txfile: %s: reading the input: %s\n", command, std::strerror(e));
            return EXIT_LIBRARY;
        }
        out->held.resize(at + static_cast<size_t>(n));
        if (n == 0) {
            out->ended = true;
            break;
        }
        decided = txfile_detect_feed(detector, out->held.data() + at, static_cast<size_t>(n));
    }
    out->limited = !decided && out->held.size() >= kDetectLimit;
    out->set = txfile_detect_finish(detector);
    out->evidence = txfile_detect_evidence(detector);
    txfile_detect_free(detector);
    return EXIT_OK;
}

int UseDetection(const char *command, const DetectedInput &found, bool strict, XlatOptions *o) {
    txfile_charset set;
    // The number must also be one the library's table knows; otherwise it counts as nothing found.
    if (found.set != 0 && txfile_charset_find(found.set, &set)) {
        o->source = found.set;
        return -1;
    }
    if (found.held.empty()) return -1;  // no input: nothing to take wrongly
    // Zeroed first, so a source the table does not know leaves the name null and the message ends
    // in "taking the input as is".
    txfile_charset kept{};
    txfile_charset_find(o->source, &kept);
    std::fprintf(stderr, "txfile: %s: --detect found no code in %s%zu bytes (%s)%s%s\n", command,
                 found.limited ? "the first " : "", found.held.size(), found.evidence,
                 strict ? "" : "; taking the input as ",
                 strict      ? ""
                 : kept.name ? kept.name
                             : "is");
    return strict ? EXIT_LIBRARY : -1;
}

}  // namespace cli
