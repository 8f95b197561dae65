// The Unicode layer's block paths against the byte chain on any bytes: the same file read
// through TXFILEREAD and through XlatReadBytes (one value at a time), or the same bytes
// written through TXFILEWRITE and through XlatWriteBytes, in calls of one size, must give
// the same bytes, the same result of every call and the same report after it (counts,
// strict failure and its offset, the bytes held of a cut sequence). The input: the pair
// of sets and the direction, the options, the call size, the repeat count, then the data
// (repeated, so that characters cross the stream's block edges at many offsets). Each
// input runs the block path twice, with its AVX2 loops and in its portable form. Writes
// may meet a drive that fills up (the options byte's top bits), at the edge of a
// converted chunk's write or past it: there the bytes and the results must agree.
#include <cstring>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "frame/host_config.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8;

struct Pair {
    uint16_t from, to;
    bool read;
};
// Sending: UTF-8 into single-byte, PC double-byte and host codes (with and without
// shifts) and UTF-16; receiving: single-byte, double-byte and UTF-16 into UTF-8, and back.
const Pair kPairs[] = {{kUtf8, 26, true},
                       {kUtf8, 31, true},
                       {kUtf8, 51, true},
                       {kUtf8, 57, true},
                       {kUtf8, 55, true},
                       {kUtf8, 53, true},
                       {kUtf8, 61, true},
                       {kUtf8, 47, true},
                       {31, kUtf8, true},
                       {51, kUtf8, true},
                       {62, kUtf8, true},
                       {47, kUtf8, true},
                       {31, kUtf8, false},
                       {51, kUtf8, false},
                       {59, kUtf8, false},
                       {kUtf8, 26, false},
                       {kUtf8, 51, false},
                       {kUtf8, 47, false},
                       {47, kUtf8, false},
                       {kUtf8, kUtf8, false},
                       {kUtf8, kUtf8, true},
                       {44, kUtf8, false},
                       // The window loops of the single-byte sets.
                       {kUtf8, 15, true},
                       {kUtf8, 25, true},
                       {26, kUtf8, true},
                       {15, kUtf8, true},
                       {26, kUtf8, false},
                       {kUtf8, 31, false},
                       {kUtf8, 27, false},
                       {67, kUtf8, false}};
const uint16_t kCalls[] = {61440, 4096, 4097, 65535, 12288, 81, 17, 7, 3, 2, 1};
// The room left on the drive for a write (-1: no limit).
const int64_t kQuotas[] = {-1, 61439, 61441, 131077};

// The bytes given (read) or stored (written), each call's result and count with the
// shift state after it, and the report after each call.
struct Outcome {
    std::string bytes, calls, reports, last;
};

void Note(uint16_t h, int16_t rc, uint16_t count, Outcome *out) {
    txfile_xlat_report r{};
    FUZZ_CHECK(txfile_get_xlat_report(h, &r) == 1);
    out->calls += std::to_string(rc) + " " + std::to_string(count) + " " +
                  std::to_string(txf::LookupFile(h)->xlat->shiftState) + "|";
    out->last =
        std::to_string(r.fallbacks) + " " + std::to_string(r.malformed) + " " +
        std::to_string(r.taken) + " " + std::to_string(r.failed) + " " + std::to_string(r.offset) +
        " " + std::to_string(r.character) + " " + std::to_string(r.byteCount) + " " +
        std::to_string(r.holding) + " " + std::to_string(r.holdOffset) + " " +
        std::string(reinterpret_cast<const char *>(r.bytes), r.byteCount ? sizeof r.bytes : 0);
    out->reports += out->last + "|";
}

Outcome Run(const Pair &p, uint16_t options, uint16_t call, int64_t quota, const std::string &data,
            bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\UNI.IN";
    if (p.read) txffuzz::WriteDriveFile("UNI.IN", data);
    FUZZ_CHECK(txfile_host_set_quota('C', quota) == 0);
    const uint16_t h = p.read ? TXFILEOPEN(name, 0) : TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETCHARSETFLAGS(h, p.from, p.to, XF_ENABLE, 0) == 0);
    FUZZ_CHECK(txfile_set_xlat_options(h, options) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    Outcome out;
    std::vector<uint8_t> buf(call);
    if (p.read) {
        for (;;) {
            uint16_t got = 0;
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                      : txf::XlatReadBytes(fo, buf.data(), call, &got);
            FUZZ_CHECK(got <= call);
            out.bytes.append(reinterpret_cast<const char *>(buf.data()), got);
            Note(h, rc, got, &out);
            if (rc != 1 || got == 0) break;
        }
        out.calls += std::to_string(TXFILEGETBYTESREAD(h, 0));
    } else {
        for (size_t at = 0; at < data.size(); at += call) {
            const auto n = static_cast<uint16_t>(data.size() - at < call ? data.size() - at : call);
            std::memcpy(buf.data(), data.data() + at, n);
            uint16_t put = 0;
            const int16_t rc = blocks ? TXFILEWRITE(h, buf.data(), n, &put)
                                      : txf::XlatWriteBytes(fo, buf.data(), n, &put);
            Note(h, rc, put, &out);
            if (rc != 1) break;
        }
    }
    out.calls += " close " + std::to_string(TXFILECLOSE(h));
    FUZZ_CHECK(txfile_host_set_quota('C', -1) == 0);
    if (!p.read) out.bytes = txffuzz::ReadDriveFile("UNI.IN");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    txffuzz::MountDrive();
    const Pair &p = kPairs[data[0] % std::size(kPairs)];
    // Strict mode makes the host codes with shifts convert byte by byte, so their counts
    // agree at every call; without it they may run a stretch ahead (compared at the end).
    const uint16_t options =
        static_cast<uint16_t>(data[1] & (TXFILE_XLAT_STRICT | TXFILE_XLAT_BOM));
    const uint16_t call = kCalls[data[2] % std::size(kCalls)];
    const int64_t quota = p.read ? -1 : kQuotas[data[1] >> 6];
    const unsigned repeat = 1 + data[3] % 24;
    std::string input;
    for (unsigned k = 0; k < repeat; ++k)
        input.append(reinterpret_cast<const char *>(data + 4), size - 4);
    const Outcome chain = Run(p, options, call, quota, input, false);
    // The block path with its AVX2 loops (where the processor has them) and in its
    // portable form.
    for (bool portable : {false, true}) {
        txf::Host().noAvx2 = portable;
        const Outcome blocks = Run(p, options, call, quota, input, true);
        txf::Host().noAvx2 = false;
        FUZZ_CHECK(blocks.bytes == chain.bytes);
        FUZZ_CHECK(blocks.calls == chain.calls);
        // On a drive that fills up, the bytes and the calls' results agree; the block path
        // has taken the failed call's input whole where the byte chain stopped at the byte
        // whose block did not fit, so the reports' counts may not.
        if (quota >= 0) continue;
        FUZZ_CHECK(blocks.last == chain.last);
        if (!(p.read && p.to == 53 && !(options & TXFILE_XLAT_STRICT)))
            FUZZ_CHECK(blocks.reports == chain.reports);
    }
    return 0;
}
