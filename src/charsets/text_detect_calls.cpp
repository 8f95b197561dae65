// The text detector's extension calls (txfile_ext.h).
#include <new>

#include "charsets/text_detect.h"
#include "txfile_ext.h"

// These C calls put one TextDetector behind an opaque handle. The caller creates it, feeds blocks
// in text order until a feed returns 1 or the text ends, asks for the finish and then frees it. A
// null handle reads as undecided, with set 0. A text held whole needs no handle.
struct txfile_detector {
    txf::TextDetector detector;
};

static_assert(txf::kCharSetUtf8 == TXFILE_CHARSET_UTF8);

extern "C" {

txfile_detector *txfile_detect_new(void) { return new (std::nothrow) txfile_detector; }

void txfile_detect_free(txfile_detector *d) { delete d; }

int txfile_detect_feed(txfile_detector *d, const void *data, size_t size) {
    if (!d) return 0;
    // A null block counts as empty, and the call still returns whether earlier blocks decided.
    if (!data) size = 0;
    return d->detector.Feed(static_cast<const uint8_t *>(data), size) ? 1 : 0;
}

uint16_t txfile_detect_finish(txfile_detector *d) { return d ? d->detector.Finish() : 0; }

uint16_t txfile_detect_result(const txfile_detector *d) { return d ? d->detector.result() : 0; }

const char *txfile_detect_evidence(const txfile_detector *d) {
    return d ? d->detector.evidence() : "";
}

uint16_t txfile_detect_text(const void *data, size_t size) {
    txf::TextDetector d;
    d.Feed(static_cast<const uint8_t *>(data), data ? size : 0);
    return d.Finish();
}

}  // extern "C"
