// The translating writer and reader of a file, on any bytes, between any two sets the
// registry knows, with 7-bit national sets and the dead keys of the HP sets, over an
// optional text mode, and switched off and on part way. The input: source, target,
// flags (2 bytes), variant, text flags, chunk size, direction, then the data.
#include <cstdio>
#include <vector>

#include "charsets/translation_args.h"
#include "fuzz_drive.h"
#include "txfile.h"

namespace {

// The base sets of the national variants come up more often than the rest.
const uint16_t kNationalBases[] = {15, 5, 6};

const uint16_t kTextFlags[] = {0, TM_LF_ENDS_LINE | TM_EOL_AS_CRLF,
                               TM_CRLF_ENDS_LINE | TM_EOL_AS_LF | TM_TAB_STOPS,
                               TM_CR_ENDS_LINE | TM_DROP_TRAILING_SPACES | TM_CTRLZ_AT_CLOSE};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    txffuzz::Reader in{data, size};
    // The library's own flag bits (9 to 11) are the caller's to give too: they must not hurt.
    const txffuzz::TranslationArgs a = txffuzz::ReadTranslationArgs(in, kNationalBases);
    uint8_t t = in.byte();
    uint16_t textFlags = kTextFlags[t & 3];
    uint16_t chunk = static_cast<uint16_t>(in.byte() % 64 + 1);
    bool reading = t & 0x80;
    uint16_t toggleAt = t & 0x40 ? static_cast<uint16_t>(t & 0x0F) : 0xFFFF;
    const uint8_t *body = in.p;
    size_t length = in.n;

    char name[TXFILE_NAME_MAX] = "C:\\XLAT.DAT";
    uint16_t h;
    if (reading) {
        std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/XLAT.DAT").c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        if (length) std::fwrite(body, 1, length, f);
        std::fclose(f);
        h = TXFILEOPEN(name, 0);
    } else {
        h = TXFILECREATE(name, 1);
    }
    FUZZ_CHECK(h != 0);
    if (textFlags) FUZZ_CHECK(TXFILESETTRANSLATION(h, textFlags, 8) == 0);
    int16_t rc = TXFILESETCHARSETFLAGS(h, a.source, a.target, a.flags, a.variant);
    FUZZ_CHECK(rc == 0 || (rc > 0 && rc <= 20));
    std::vector<uint8_t> buf(chunk);
    uint16_t calls = 0;
    for (size_t at = 0; at < (reading ? 1u << 20 : length); at += chunk, ++calls) {
        if (calls == toggleAt) TXFILESETCHARSETSTATE(h, calls & 1);
        uint16_t n = 0;
        if (reading) {
            if (!TXFILEREAD(h, buf.data(), chunk, &n)) break;
            FUZZ_CHECK(n <= chunk);
            if (n == 0) break;
        } else {
            uint16_t part = static_cast<uint16_t>(length - at < chunk ? length - at : chunk);
            if (!TXFILEWRITE(h, body + at, part, &n)) break;
            FUZZ_CHECK(n <= part);
        }
    }
    TXFILECLOSE(h);
    return 0;
}
