// The double-byte writer's block path against its byte loop on any bytes: the same host
// stream written into Shift-JIS through TXFILEWRITE and through XlatPutByte for each
// byte, in calls of one size, must give the same file, the same result of every call and
// of the close and the same state of the decoder (and of the text layer below, where
// there is one) after every call, also on a drive that fills
// up part way (and, when asked, gets room again after the first failed call, so that the
// calls after it show the state the failure left). The input: host code and the form of
// the steps (AVX2 or portable), call size and text mode, repeat count, the drive's room
// and whether it comes back, then the stream (repeated, so that runs cross the stream
// buffer's end at many offsets).
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "frame/host_config.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

const uint16_t kCodes[] = {53, 57, 52, 54, 55, 56, 73};
const uint16_t kCalls[] = {61440, 4096, 4097, 97, 96, 95, 33, 17, 16, 1, 8192, 12289};
// The drive's room in bytes (-1: no limit): within and at the ends of the 4 KB blocks
// that a call's batched writes carry.
const int64_t kQuotas[] = {-1, -1, 0, 100, 8191, 20000, 40000, 70001};

std::string WriteAll(const std::vector<uint8_t> &data, uint16_t code, uint16_t call, bool text,
                     bool blocks, int64_t quota, bool roomAfter) {
    char name[TXFILE_NAME_MAX] = "C:\\DBCS.OUT";
    const uint16_t h = TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    if (text) FUZZ_CHECK(TXFILESETTRANSLATION(h, TM_LF_ENDS_LINE | TM_EOL_AS_CRLF, 8) == 0);
    FUZZ_CHECK(TXFILESETCHARSETFLAGS(h, code, 51, XF_ENABLE, 0) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    std::string out;
    FUZZ_CHECK(txfile_host_set_quota('C', quota) == 0);
    for (size_t at = 0; at < data.size(); at += call) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        uint16_t put = 0;
        const int16_t rc = blocks ? TXFILEWRITE(h, data.data() + at, n, &put)
                                  : txf::XlatWriteBytes(fo, data.data() + at, n, &put);
        if (quota < 0) FUZZ_CHECK(rc == 1 && put == n);
        out += std::to_string(rc) + ":" + std::to_string(put) + " ";
        if (rc != 1 && roomAfter) FUZZ_CHECK(txfile_host_set_quota('C', -1) == 0);
        const txf::XlatState *st = fo->xlat;
        out += "s" + std::to_string(st->shiftState) + " c" + std::to_string(st->hostHighCode) +
               "," + std::to_string(st->hostLowCode) + " q";
        for (uint16_t i = 0; i < st->outQueue.count; ++i)
            out += std::to_string(st->outQueue.values[i]) + ",";
        if (const txf::TextState *ts = fo->text)
            out += " t" + std::to_string(ts->state) + "," + std::to_string(ts->pending) + "," +
                   std::to_string(ts->column) + "," + std::to_string(ts->linesWritten);
        out += "\n";
    }
    out += "close " + std::to_string(TXFILECLOSE(h)) + "|";
    FUZZ_CHECK(txfile_host_set_quota('C', -1) == 0);
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/DBCS.OUT").c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) != 0;) out.append(buf, got);
    std::fclose(f);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    txffuzz::MountDrive();
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const uint16_t call = kCalls[data[1] % std::size(kCalls)];
    const bool text = data[1] & 0x80;
    // Up to 226 times, so that calls of 8192 bytes and more (which write in batches) and
    // the drive's limits within them are reached.
    const unsigned repeat = 1 + (data[2] % 16) * (data[2] % 16);
    const int64_t quota = kQuotas[(data[2] >> 4) % std::size(kQuotas)];
    const bool roomAfter = (data[2] & 0x80) != 0;
    std::vector<uint8_t> stream;
    for (unsigned k = 0; k < repeat; ++k) stream.insert(stream.end(), data + 3, data + size);
    const std::string bytes = WriteAll(stream, code, call, text, false, quota, roomAfter);
    txf::Host().noAvx2 = (data[0] & 0x80) != 0;
    const std::string blocks = WriteAll(stream, code, call, text, true, quota, roomAfter);
    txf::Host().noAvx2 = false;
    FUZZ_CHECK(blocks == bytes);
    return 0;
}
