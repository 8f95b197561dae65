// Translation stacked over text mode on any bytes (through Unicode both ways, a host
// double-byte code received into Shift-JIS, and Shift-JIS sent into the host codes): the
// same file read
// through TXFILEREAD and through XlatReadBytes (one value at a time through both layers),
// or the same bytes written through TXFILEWRITE and through XlatWriteBytes, in calls of
// one size, must give the same bytes, the same result of every call and the same report
// and state of both layers after it. The input: the pair of sets and the direction, the options,
// the call size, the text mode, the repeat count, then the data (repeated, so that characters and
// line ends cross the stream's block edges at many offsets).
#include <cstring>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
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
const uint16_t kCalls[] = {61440, 4096, 4097, 65535, 12288, 100, 65, 64, 17, 7, 2, 1};
// Readers' modes (the sends', and ones that make line ends of their own) and writers'
// modes (the receives', and ones that hold bytes back).
const uint16_t kReadModes[] = {TM_DROP_CR | TM_CTRLZ_ENDS_FILE,
                               TM_CTRLZ_ENDS_FILE,
                               TM_TAB_STOPS | TM_DROP_LF,
                               TM_CR_IS_LINE | TM_CTRLZ_ENDS_FILE,
                               TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE,
                               TM_DROP_LF,
                               TM_DROP_CR | TM_DROP_LF | TM_CTRLZ_ENDS_FILE,
                               0};
const uint16_t kWriteModes[] = {
    TM_CR_BEFORE_LF, TM_DROP_CR, TM_EOL_AS_CRLF | TM_CTRLZ_AT_CLOSE,
    TM_DROP_CR | TM_SPACES_TO_TABS | TM_TAB_STOPS | TM_DROP_TRAILING_SPACES,
    TM_DROP_LF | TM_EOL_AS_CR};

struct Outcome {
    std::string bytes, calls, reports;
};

void Note(uint16_t h, int16_t rc, uint16_t count, Outcome *out) {
    txfile_xlat_report r{};
    FUZZ_CHECK(txfile_get_xlat_report(h, &r) == 1);
    out->calls += std::to_string(rc) + " " + std::to_string(count);
    // Where the call leaves both layers: the text reader's state, column and read-ahead,
    // the shift state and the queues.
    const txf::FileObject *fo = txf::LookupFile(h);
    if (const txf::TextState *ts = fo->text)
        out->calls += " text " + std::to_string(ts->state) + " " + std::to_string(ts->pending) +
                      " " + std::to_string(ts->column) + " " + std::to_string(ts->pushback);
    const txf::XlatState *st = fo->xlat;
    out->calls += " shift " + std::to_string(st->shiftState) + " out";
    for (uint16_t i = 0; i < st->outQueue.count; ++i)
        out->calls += " " + std::to_string(st->outQueue.values[i]);
    out->calls += " in";
    for (uint16_t i = 0; i < st->inQueue.count; ++i)
        out->calls += " " + std::to_string(st->inQueue.values[i]);
    out->calls += "|";
    out->reports +=
        std::to_string(r.fallbacks) + " " + std::to_string(r.malformed) + " " +
        std::to_string(r.taken) + " " + std::to_string(r.failed) + " " + std::to_string(r.offset) +
        " " + std::to_string(r.character) + " " + std::to_string(r.byteCount) + " " +
        std::to_string(r.holding) + " " + std::to_string(r.holdOffset) + " " +
        std::string(reinterpret_cast<const char *>(r.bytes), r.byteCount ? sizeof r.bytes : 0) +
        "|";
}

Outcome Run(const Pair &p, uint16_t mode, uint16_t options, uint16_t call, const std::string &data,
            bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\TXT.IN";
    if (p.read) txffuzz::WriteDriveFile("TXT.IN", data);
    const uint16_t h = p.read ? TXFILEOPEN(name, 0) : TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETTRANSLATION(h, mode, 8) == 0);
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
    if (!p.read) out.bytes = txffuzz::ReadDriveFile("TXT.IN");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    txffuzz::MountDrive();
    const Pair &p = kPairs[data[0] % std::size(kPairs)];
    const uint16_t options =
        static_cast<uint16_t>(data[1] & (TXFILE_XLAT_STRICT | TXFILE_XLAT_BOM | TXFILE_XLAT_COUNT));
    const uint16_t call = kCalls[data[2] % std::size(kCalls)];
    const uint16_t mode = p.read ? kReadModes[data[3] % std::size(kReadModes)]
                                 : kWriteModes[data[3] % std::size(kWriteModes)];
    const unsigned repeat = 1 + data[4] % 24;
    std::string input;
    for (unsigned k = 0; k < repeat; ++k)
        input.append(reinterpret_cast<const char *>(data + 5), size - 5);
    const Outcome chain = Run(p, mode, options, call, input, false);
    const Outcome blocks = Run(p, mode, options, call, input, true);
    FUZZ_CHECK(blocks.bytes == chain.bytes);
    FUZZ_CHECK(blocks.calls == chain.calls);
    FUZZ_CHECK(blocks.reports == chain.reports);
    return 0;
}
