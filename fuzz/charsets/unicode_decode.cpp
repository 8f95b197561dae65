// The UTF-8 and UTF-16LE decoders on any bytes: the UTF-8 decoder against a plain
// reference of its rules (one replacement for each maximal malformed part), then the
// translating writer and reader of a file into a chosen target, in calls of a chosen
// size against calls of one byte, with and without strict mode. Unicode output must be
// well formed, and a strict failure on malformed input names the input's own bytes. The input: the
// source (bit 0), the target, the options, the call size, then the data.
#include <cstring>
#include <string>
#include <vector>

#include "charsets/unicode_codec.h"
#include "fuzz_drive.h"
#include "translated_file.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

const uint16_t kTargets[] = {TXFILE_CHARSET_UTF8, 47, 31, 26, 15, 51, 61, 62, 59};

// The rules of well-formed UTF-8, written out plainly: characters, or kUniMalformed for
// each maximal part of a sequence that cannot be completed.
std::vector<uint32_t> ReferenceUtf8(const uint8_t *p, size_t n) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        int need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        uint32_t cp = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, cp = b & 0x0F;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, cp = b & 0x07;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            out.push_back(txf::kUniMalformed);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || p[j] < lo || p[j] > hi) {
                ok = false;
                break;
            }
            cp = cp << 6 | (p[j] & 0x3F);
            lo = 0x80, hi = 0xBF;
        }
        out.push_back(ok ? cp : txf::kUniMalformed);
        i = j;
    }
    return out;
}

// Whether the bytes are well-formed UTF-8 (or UTF-16LE) without a byte-order mark.
bool WellFormed(const std::string &s, bool utf16) {
    txf::UniDecoder d;
    FUZZ_CHECK(txf::InitUniDecoder(&d, utf16 ? 47 : TXFILE_CHARSET_UTF8));
    d.atStart = false;
    for (unsigned char c : s) {
        uint32_t r[2];
        int n = txf::UniDecodeByte(&d, c, r);
        for (int k = 0; k < n; ++k)
            if (r[k] == txf::kUniMalformed) return false;
    }
    return !txf::UniDecodeEnd(&d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    txffuzz::MountDrive();
    const uint16_t from = (data[0] & 1) ? 47 : TXFILE_CHARSET_UTF8;
    const uint16_t to = kTargets[data[1] % (sizeof kTargets / sizeof kTargets[0])];
    const bool reading = data[2] & 1, strict = data[2] & 2;
    const uint16_t options = static_cast<uint16_t>((strict ? TXFILE_XLAT_STRICT : 0) |
                                                   ((data[2] & 4) ? TXFILE_XLAT_BOM : 0));
    const uint16_t chunk = static_cast<uint16_t>(data[3] % 200 + 2);
    data += 4;
    size -= 4;

    if (from == TXFILE_CHARSET_UTF8) {
        // The state machine, one byte at a time, gives what the plain rules give.
        txf::UniDecoder d;
        FUZZ_CHECK(txf::InitUniDecoder(&d, from));
        std::vector<uint32_t> got;
        for (size_t i = 0; i < size; ++i) {
            uint32_t r[2];
            int n = txf::UniDecodeByte(&d, data[i], r);
            FUZZ_CHECK(n >= 0 && n <= 2);
            got.insert(got.end(), r, r + n);
        }
        if (txf::UniDecodeEnd(&d)) got.push_back(txf::kUniMalformed);
        std::vector<uint32_t> want = ReferenceUtf8(data, size);
        if (!want.empty() && want[0] == 0xFEFF) want.erase(want.begin());  // a leading BOM
        FUZZ_CHECK(got == want);
    }

    const auto one = txffuzz::Translate(reading, data, size, from, to, XF_ENABLE, 0, options, 1);
    const auto some =
        txffuzz::Translate(reading, data, size, from, to, XF_ENABLE, 0, options, chunk);
    FUZZ_CHECK(one.set && some.set);
    FUZZ_CHECK(one.ok == some.ok);
    if (one.ok) {
        FUZZ_CHECK(one.bytes == some.bytes);
        FUZZ_CHECK(one.report.fallbacks == some.report.fallbacks);
        if (strict) FUZZ_CHECK(one.report.fallbacks == 0);
        if (to == TXFILE_CHARSET_UTF8 || to == 47) {
            std::string body = one.bytes;
            const size_t bom =
                (options & TXFILE_XLAT_BOM) && !body.empty() ? (to == 47 ? 2 : 3) : 0;
            FUZZ_CHECK(WellFormed(body.substr(bom), to == 47));
        }
    } else if (strict) {
        // A strict failure names where it happened, within the input.
        FUZZ_CHECK(one.report.failed == some.report.failed);
        FUZZ_CHECK(one.report.offset == some.report.offset);
        FUZZ_CHECK(one.report.failed == 0 || one.report.offset <= size);
        // A malformed part is named by its own bytes, from where it starts.
        if (one.report.failed == TXFILE_XLAT_MALFORMED) {
            const auto &r = one.report;
            FUZZ_CHECK(r.byteCount >= 1 && r.byteCount <= 4 && r.offset + r.byteCount <= size);
            FUZZ_CHECK(std::memcmp(data + r.offset, r.bytes, r.byteCount) == 0);
            FUZZ_CHECK(some.report.byteCount == r.byteCount &&
                       std::memcmp(some.report.bytes, r.bytes, r.byteCount) == 0);
        }
    }
    return 0;
}
