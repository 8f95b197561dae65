// The record framer's writer: a record stream cut anywhere but inside a length word,
// through a plain file or a text-mode file. The first input byte chooses the text mode
// and the cuts.
#include "file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    const uint16_t textFlags = choice & 1 ? TM_EOL_AS_CRLF | TM_SPACES_TO_TABS : 0;
    txffuzz::Pieces pieces{choice * 2654435761u, static_cast<uint16_t>(2 + choice % 64)};
    // Keep pieces from ending one byte into a length word, which the writer refuses.
    txffuzz::Drive();
    std::string name = "C:\\OUT.DAT";
    uint16_t h = TXFILECREATE(name.data(), 1);
    if (h == 0) std::abort();
    if (textFlags && TXFILESETTRANSLATION(h, textFlags, 8) != 0) std::abort();
    if (TXFILESETCOMPRESSION(h, COMPRESS_RECORDS) != 0) std::abort();
    size_t pos = 0, wordAt = 0;  // where the next length word starts
    bool wordsKnown = true;      // false after a bad length word, which ends the writer
    while (pos < size) {
        size_t n = std::min<size_t>(pieces.Next(), size - pos);
        if (wordsKnown && pos + n == wordAt + 1 && pos + n < size) ++n;
        uint16_t got = 0;
        if (!TXFILEWRITE(h, data + pos, static_cast<uint16_t>(n), &got)) break;
        // Follow the records to know where the length words lie.
        while (wordsKnown && wordAt + 2 <= pos + n) {
            unsigned word = data[wordAt] | data[wordAt + 1] << 8;
            if (word >= 0x8000)
                wordsKnown = false;
            else
                wordAt += 2 + word + (word & 1);
        }
        pos += n;
    }
    TXFILECLOSE(h);
    return 0;
}
