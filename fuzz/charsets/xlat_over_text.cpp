// Translation stacked over text mode on any bytes (through Unicode both ways, a host
// double-byte code received into Shift-JIS, and Shift-JIS sent into the host codes): the
// same file read
// through TXFILEREAD and through XlatReadBytes (one value at a time through both layers),
// or the same bytes written through TXFILEWRITE and through XlatWriteBytes, in calls of
// one size, must give the same bytes, the same result of every call and the same report
// and state of both layers after it. The input: the pair of sets and the direction, the options,
// the call size, the text mode, the repeat count, then the data (repeated, so that characters and
// line ends cross the stream's block edges at many offsets).
#include <string>

#include "block_compare.h"
#include "fuzz_drive.h"
#include "perf_equivalence/over_text_modes.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

constexpr uint16_t kUtf8 = TXFILE_CHARSET_UTF8;

struct Pair {
    uint16_t from, to;
    bool read;
};
const Pair kPairs[] = {
    {kUtf8, 31, true},  {kUtf8, 26, true},  {31, kUtf8, true},  {51, kUtf8, true},
    {kUtf8, 51, true},  {47, kUtf8, true},  {kUtf8, 47, true},  {kUtf8, kUtf8, true},
    {31, kUtf8, false}, {kUtf8, 31, false}, {kUtf8, 26, false}, {51, kUtf8, false},
    {kUtf8, 51, false}, {47, kUtf8, false}, {kUtf8, 47, false}, {kUtf8, kUtf8, false},
    {57, 51, false},    {53, 51, false},    {55, 51, false},    {73, 51, false},
    {51, 52, true},     {51, 53, true},     {51, 54, true},     {51, 55, true},
    {51, 56, true},     {51, 57, true},     {51, 73, true}};
// The readers' modes of the tests, and for Shift-JIS sent into a host code a dropped LF,
// both line ends dropped, and none.
const uint16_t kSendModes[] = {TM_DROP_LF, TM_DROP_CR | TM_DROP_LF | TM_CTRLZ_ENDS_FILE, 0};
const uint16_t kCalls[] = {61440, 4096, 4097, 65535, 12288, 100, 65, 64, 17, 7, 2, 1};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    txffuzz::MountDrive();
    const Pair &p = kPairs[data[0] % std::size(kPairs)];
    const uint16_t options =
        static_cast<uint16_t>(data[1] & (TXFILE_XLAT_STRICT | TXFILE_XLAT_BOM | TXFILE_XLAT_COUNT));
    const uint16_t call = kCalls[data[2] % std::size(kCalls)];
    using over_text::kReadModes, over_text::kWriteModes;
    const unsigned m = data[3] % (std::size(kReadModes) + std::size(kSendModes));
    const uint16_t mode = !p.read ? kWriteModes[data[3] % std::size(kWriteModes)]
                          : m < std::size(kReadModes) ? kReadModes[m]
                                                      : kSendModes[m - std::size(kReadModes)];
    const unsigned repeat = 1 + data[4] % 24;
    std::string input;
    for (unsigned k = 0; k < repeat; ++k)
        input.append(reinterpret_cast<const char *>(data + 5), size - 5);
    txffuzz::BlockRun run{p.from, p.to, p.read, options, call, mode};
    run.noteState = true;
    const txffuzz::BlockOutcome chain = txffuzz::RunBlocks(run, input, false);
    const txffuzz::BlockOutcome blocks = txffuzz::RunBlocks(run, input, true);
    FUZZ_CHECK(blocks.bytes == chain.bytes);
    FUZZ_CHECK(blocks.calls == chain.calls);
    FUZZ_CHECK(blocks.reports == chain.reports);
    return 0;
}
