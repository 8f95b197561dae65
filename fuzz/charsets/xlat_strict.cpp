// The strict check and the fallback count on any bytes, between any two sets the registry
// knows (the double-byte and national sets more often), with any flags: counting changes
// no byte of what the translation gives without options; a strict run that succeeds gives
// the same bytes and counts nothing; a strict failure names a place within the input, and
// the same place whatever the size of the calls. The input: source, target, flags (2
// bytes), variant, direction and call size, then the data.
#include <string>
#include <vector>

#include "charsets/translation_args.h"
#include "fuzz_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

const uint16_t kOften[] = {51, 52, 53, 54, 55, 56, 57, 73, 59, 61, 62, 60, 77, 15, 5, 6, 31, 26};

struct Run {
    bool ok;
    std::string bytes;
    txfile_xlat_report report;
};

Run Through(bool reading, const uint8_t *data, size_t size, const txffuzz::TranslationArgs &a,
            uint16_t options, uint16_t chunk) {
    char name[TXFILE_NAME_MAX] = "C:\\STRICT.DAT";
    const std::string host = txffuzz::DriveRoot() + "/STRICT.DAT";
    Run r{true, {}, {}};
    uint16_t h;
    if (reading) {
        std::FILE *f = std::fopen(host.c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        h = TXFILEOPEN(name, 0);
    } else {
        h = TXFILECREATE(name, 1);
    }
    FUZZ_CHECK(h != 0);
    if (TXFILESETCHARSETFLAGS(h, a.source, a.target, a.flags, a.variant) != 0) {
        TXFILECLOSE(h);
        return {false, {}, {}};
    }
    if (options) FUZZ_CHECK(txfile_set_xlat_options(h, options) == 0);
    std::vector<char> buf(chunk);
    if (reading) {
        for (;;) {
            uint16_t n = 0;
            if (!TXFILEREAD(h, buf.data(), chunk, &n)) {
                r.ok = false;
                break;
            }
            if (n == 0) break;
            r.bytes.append(buf.data(), n);
        }
    } else {
        for (size_t at = 0; at < size && r.ok; at += chunk) {
            uint16_t part = static_cast<uint16_t>(size - at < chunk ? size - at : chunk);
            uint16_t n = 0;
            r.ok = TXFILEWRITE(h, const_cast<uint8_t *>(data + at), part, &n) == 1;
        }
    }
    txfile_get_xlat_report(h, &r.report);
    if (TXFILECLOSE(h) != 1) r.ok = false;
    if (!reading) {
        std::FILE *f = std::fopen(host.c_str(), "rb");
        FUZZ_CHECK(f != nullptr);
        char b[4096];
        while (size_t n = std::fread(b, 1, sizeof b, f)) r.bytes.append(b, n);
        std::fclose(f);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    txffuzz::Reader in{data, size};
    txffuzz::TranslationArgs a = txffuzz::ReadTranslationArgs(in, kOften);
    a.flags = static_cast<uint16_t>((a.flags & ~(XF_DETECT | 0x0E00)) | XF_ENABLE);
    const uint8_t t = in.byte();
    const bool reading = t & 0x80;
    const uint16_t chunk = static_cast<uint16_t>(t % 61 + 2);
    if (in.n > 4096) return 0;
    const uint8_t *body = in.p;
    const size_t length = in.n;

    const Run plain = Through(reading, body, length, a, 0, chunk);
    if (!plain.ok) return 0;  // a pair the library cannot convert, or a refused direction
    const Run counted = Through(reading, body, length, a, TXFILE_XLAT_COUNT, chunk);
    FUZZ_CHECK(counted.ok);
    FUZZ_CHECK(counted.bytes == plain.bytes);
    const Run strict = Through(reading, body, length, a, TXFILE_XLAT_STRICT, chunk);
    const Run strictOne = Through(reading, body, length, a, TXFILE_XLAT_STRICT, 1);
    FUZZ_CHECK(strict.ok == strictOne.ok);
    if (strict.ok) {
        FUZZ_CHECK(strict.report.fallbacks == 0);
        FUZZ_CHECK(counted.report.fallbacks == 0 && counted.report.holding == 0);
        FUZZ_CHECK(strict.bytes == plain.bytes);
    } else if (strict.report.failed != 0) {
        FUZZ_CHECK(counted.report.fallbacks >= 1);
        FUZZ_CHECK(strict.report.offset < length);
        FUZZ_CHECK(strictOne.report.failed == strict.report.failed);
        FUZZ_CHECK(strictOne.report.offset == strict.report.offset);
        FUZZ_CHECK(strictOne.report.character == strict.report.character);
    } else {
        // Only the close failed: a sequence cut at the end, still held when the report
        // was taken.
        FUZZ_CHECK(counted.report.holding != 0 && strict.report.holding != 0);
    }
    return 0;
}
