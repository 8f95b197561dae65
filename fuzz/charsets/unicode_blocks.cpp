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
#include <string>

#include "block_compare.h"
#include "frame/host_config.h"
#include "fuzz_drive.h"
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
                       {67, kUtf8, false},
                       // The vector loops into the other double-byte codes and the host
                       // codes reached through Shift-JIS, and the way back written.
                       {kUtf8, 59, true},
                       {kUtf8, 62, true},
                       {kUtf8, 56, true},
                       {kUtf8, 61, false},
                       {61, kUtf8, false}};
const uint16_t kCalls[] = {61440, 4096, 4097, 65535, 12288, 81, 17, 7, 3, 2, 1};
// The room left on the drive for a write (-1: no limit).
const int64_t kQuotas[] = {-1, 61439, 61441, 131077};

txffuzz::BlockOutcome RunOnDrive(const txffuzz::BlockRun &run, int64_t quota,
                                 const std::string &input, bool blocks) {
    FUZZ_CHECK(txfile_host_set_quota('C', quota) == 0);
    txffuzz::BlockOutcome out = txffuzz::RunBlocks(run, input, blocks);
    FUZZ_CHECK(txfile_host_set_quota('C', -1) == 0);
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
    // The shift state after each call is noted too.
    const txffuzz::BlockRun run{p.from, p.to, p.read, options, call, std::nullopt, true};
    const txffuzz::BlockOutcome chain = RunOnDrive(run, quota, input, false);
    // The block path with its AVX2 loops (where the processor has them) and in its
    // portable form.
    for (bool portable : {false, true}) {
        txf::Host().noAvx2 = portable;
        const txffuzz::BlockOutcome blocks = RunOnDrive(run, quota, input, true);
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
