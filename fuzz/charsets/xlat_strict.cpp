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
#include "translated_file.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

const uint16_t kOften[] = {51, 52, 53, 54, 55, 56, 57, 73, 59, 61, 62, 60, 77, 15, 5, 6, 31, 26};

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

    auto run = [&](uint16_t options, uint16_t calls) {
        return txffuzz::Translate(reading, body, length, a.source, a.target, a.flags, a.variant,
                                  options, calls);
    };
    const auto plain = run(0, chunk);
    if (!plain.ok) return 0;  // a pair the library cannot convert, or a refused direction
    const auto counted = run(TXFILE_XLAT_COUNT, chunk);
    FUZZ_CHECK(counted.ok);
    FUZZ_CHECK(counted.bytes == plain.bytes);
    const auto strict = run(TXFILE_XLAT_STRICT, chunk);
    const auto strictOne = run(TXFILE_XLAT_STRICT, 1);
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
