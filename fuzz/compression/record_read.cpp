// The record framer's reader over any file, with buffers of any size: no read may write
// past its buffer, and the stream read with small buffers is the one read with a large
// buffer. The first input bytes choose the text mode and the buffer sizes.
#include <algorithm>
#include <vector>

#include "file_fuzz.h"

namespace {

// The whole record stream of C:\IN.DAT read with buffers of the sizes `pieces` gives.
bool ReadRecords(uint16_t textFlags, uint16_t minCount, txffuzz::Pieces pieces, std::string *out) {
    std::string name = "C:\\IN.DAT";
    uint16_t h = TXFILEOPEN(name.data(), 0);
    if (h == 0) std::abort();
    if (textFlags && TXFILESETTRANSLATION(h, textFlags, 8) != 0) std::abort();
    if (TXFILESETCOMPRESSION(h, COMPRESS_RECORDS) != 0) std::abort();
    std::vector<uint8_t> buf(65536 + 16, 0xA5);
    uint16_t count = minCount;
    bool ok = true;
    for (;;) {
        // Buffers never shrink: the framing asks callers for one at least as large.
        // A buffer of fewer than 2 bytes holds nothing (it reads as the end).
        count = std::max<uint16_t>({count, uint16_t{2}, pieces.Next()});
        std::vector<uint8_t> beyond(buf.begin() + count, buf.end());
        uint16_t got = 0;
        ok = TXFILEREAD(h, buf.data(), count, &got) != 0;
        if (!std::equal(beyond.begin(), beyond.end(), buf.begin() + count)) std::abort();
        if (!ok || got == 0) break;
        if (got > count) std::abort();
        out->append(reinterpret_cast<char *>(buf.data()), got);
    }
    TXFILECLOSE(h);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    static const uint16_t kModes[] = {0, TM_LF_ENDS_LINE, TM_CRLF_ENDS_LINE | TM_TAB_STOPS,
                                      TM_CR_ENDS_LINE | TM_LF_ENDS_LINE | TM_CTRLZ_ENDS_FILE};
    const uint16_t textFlags = kModes[data[0] % 4];
    const uint8_t sizes = data[1];
    txffuzz::Drive().Write("IN.DAT", data + 2, size - 2);
    std::string large, small;
    bool okLarge = ReadRecords(textFlags, 65535, txffuzz::Pieces{1, 1}, &large);
    bool okSmall = ReadRecords(
        textFlags, 0, txffuzz::Pieces{sizes * 2654435761u, static_cast<uint16_t>(2 + sizes % 40)},
        &small);
    if (okLarge && okSmall && large != small) std::abort();
    return 0;
}
