// A host double-byte code received into UTF-8 or UTF-16 through Shift-JIS, and UTF-8 sent
// in the host codes with shifts, on any bytes: the block path (the host decoder's or the
// reader's block loop composed with the Unicode runs) against the byte chain. The same
// bytes written through TXFILEWRITE and through XlatWriteBytes must give the same file,
// the same result, count and shift state of every call and the same report after each;
// the same file read through TXFILEREAD and through XlatReadBytes the same bytes, calls
// and shift states, and the same report at the end (the reader converts a stretch of
// Unicode ahead). The input: the pair of sets and the direction, the options, the call
// size, the repeat count, then the data (repeated, so that sequences cross the stream's
// block edges and the stretches' ends at many offsets). Each input runs the block path
// with its AVX2 loops and in its portable form.
#include <string>

#include "block_compare.h"
#include "frame/host_config.h"
#include "fuzz_drive.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8;

struct Pair {
    uint16_t from, to;
    bool read;
};
const Pair kPairs[] = {{57, kUtf8, false}, {53, kUtf8, false}, {52, kUtf8, false},
                       {54, kUtf8, false}, {73, kUtf8, false}, {55, kUtf8, false},
                       {56, kUtf8, false}, {57, 47, false},    {53, 47, false},
                       {kUtf8, 53, true},  {kUtf8, 52, true},  {kUtf8, 54, true},
                       {kUtf8, 73, true},  {47, 53, true}};
const uint16_t kCalls[] = {61440, 4096, 4097, 65535, 8000, 7936, 12288, 81, 33, 17, 7, 2, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    txffuzz::MountDrive();
    const Pair &p = kPairs[data[0] % std::size(kPairs)];
    const uint16_t options =
        static_cast<uint16_t>(data[1] & (TXFILE_XLAT_STRICT | TXFILE_XLAT_BOM | TXFILE_XLAT_COUNT));
    const uint16_t call = kCalls[data[2] % std::size(kCalls)];
    const unsigned repeat = 1 + data[3] % 24;
    std::string input;
    for (unsigned k = 0; k < repeat; ++k)
        input.append(reinterpret_cast<const char *>(data + 4), size - 4);
    const txffuzz::BlockRun run{p.from, p.to, p.read, options, call, std::nullopt, true};
    const txffuzz::BlockOutcome chain = txffuzz::RunBlocks(run, input, false);
    for (bool portable : {false, true}) {
        txf::Host().noAvx2 = portable;
        const txffuzz::BlockOutcome blocks = txffuzz::RunBlocks(run, input, true);
        txf::Host().noAvx2 = false;
        FUZZ_CHECK(blocks.bytes == chain.bytes);
        FUZZ_CHECK(blocks.calls == chain.calls);
        FUZZ_CHECK(blocks.last == chain.last);
        if (!p.read) FUZZ_CHECK(blocks.reports == chain.reports);
    }
    return 0;
}
