// The text detector on any bytes: fed in pieces of any size it decides exactly as on the
// whole text (set and evidence), names only a set of the registry or 0, and nothing fed
// after a decision changes it. The first input byte picks the piece size.
#include "charsets/text_detect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    ++data;
    --size;
    txf::TextDetector whole;
    whole.Feed(data, size);
    const txf::CharSetId set = whole.Finish();
    FUZZ_CHECK(set == 0 || txf::FindCharSet(set) != nullptr);

    txf::TextDetector pieces;
    for (size_t at = 0; at < size; at += piece) {
        bool decided = pieces.Feed(data + at, std::min(piece, size - at));
        if (decided) {
            const txf::CharSetId early = pieces.result();
            pieces.Feed(data, size);  // later bytes change nothing
            FUZZ_CHECK(pieces.result() == early);
        }
    }
    FUZZ_CHECK(pieces.Finish() == set);
    FUZZ_CHECK(std::strcmp(pieces.evidence(), whole.evidence()) == 0);
    return 0;
}
