// The text-mode reader and writer with any flags and tab width, over a real file, with
// an optional compression method or record framing on top. The input: flags (2 bytes),
// tab width, chunk size, method choice, then the data. The writer takes the data in
// chunks; the reader reads a file holding the data. Nothing may fail except where the
// layers document a refusal, and the counters must agree with what the calls reported.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "txfile.h"

namespace {

const uint16_t kMethods[] = {COMPRESS_OFF,  COMPRESS_OFF, COMPRESS_SPACES, COMPRESS_REPEATS,
                             COMPRESS_TEXT, COMPRESS_RAW, COMPRESS_RECORDS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    txffuzz::Reader in{data, size};
    uint16_t flags = in.word();
    uint16_t tabWidth = in.byte() % 17;
    uint16_t chunk = static_cast<uint16_t>(in.byte() % 64 + 1);
    uint8_t pick = in.byte();
    uint16_t method = kMethods[pick % 7];
    bool reading = pick & 0x80;
    const uint8_t *body = in.p;
    size_t length = in.n;

    char name[TXFILE_NAME_MAX] = "C:\\TEXT.DAT";
    if (!reading) {
        uint16_t h = TXFILECREATE(name, 1);
        FUZZ_CHECK(h != 0);
        FUZZ_CHECK(TXFILESETTRANSLATION(h, flags, tabWidth) == 0);
        if (method) FUZZ_CHECK(TXFILESETCOMPRESSION(h, method) == 0);
        uint32_t taken = 0;
        for (size_t at = 0; at < length; at += chunk) {
            uint16_t n = static_cast<uint16_t>(length - at < chunk ? length - at : chunk);
            uint16_t put = 0;
            // A compressed stream may end early or be refused; text mode alone never fails.
            if (!TXFILEWRITE(h, body + at, n, &put)) {
                FUZZ_CHECK(method != COMPRESS_OFF);
                break;
            }
            // Record framing counts one more for each record it ends, even when the
            // record's data came with an earlier write.
            if (method != COMPRESS_RECORDS) FUZZ_CHECK(put <= n);
            taken += put;
        }
        // With a compression method the count is of the expansion instead.
        if (method == COMPRESS_OFF || method == COMPRESS_RECORDS)
            FUZZ_CHECK(TXFILEGETBYTESWRITTEN(h, 2) == taken);
        TXFILECLOSE(h);
        return 0;
    }

    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/TEXT.DAT").c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (length) std::fwrite(body, 1, length, f);
    std::fclose(f);
    uint16_t h = TXFILEOPEN(name, 0);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETTRANSLATION(h, flags, tabWidth) == 0);
    if (method) FUZZ_CHECK(TXFILESETCOMPRESSION(h, method) == 0);
    std::vector<uint8_t> buf(chunk);
    uint32_t given = 0;
    for (;;) {
        uint16_t got = 0;
        FUZZ_CHECK(TXFILEREAD(h, buf.data(), chunk, &got) == 1);
        FUZZ_CHECK(got <= chunk);
        if (got == 0) break;
        given += got;
    }
    FUZZ_CHECK(TXFILEGETBYTESREAD(h, 1) == given);
    FUZZ_CHECK(TXFILECLOSE(h) == 1);
    return 0;
}
