// The double-byte reader's block path against its byte loop on any bytes: the same
// Shift-JIS file read into a host code through TXFILEREAD and through XlatGetByte for
// each byte, in calls of one size, must give the same bytes, the same result of every
// call and the same state after it. The input: host code and the form of the steps
// (AVX2 or portable), call size, repeat count, then the file (repeated, so that runs
// cross the stream buffer's end at many offsets).
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "frame/host_config.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "txfile.h"

namespace {

const uint16_t kCodes[] = {53, 57, 52, 55, 54, 56, 73};
const uint16_t kCalls[] = {61440, 4096, 4097, 81, 80, 79, 39, 38, 37, 17, 2, 1};

std::string ReadAll(uint16_t code, uint16_t call, bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\DBCS.IN";
    const uint16_t h = TXFILEOPEN(name, 0);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETCHARSETFLAGS(h, 51, code, XF_ENABLE, 0) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    std::string out, buf(call, '\0');
    for (;;) {
        uint16_t got = 0;
        auto *p = reinterpret_cast<uint8_t *>(buf.data());
        const int16_t rc =
            blocks ? TXFILEREAD(h, p, call, &got) : txf::XlatReadBytes(fo, p, call, &got);
        FUZZ_CHECK(rc == 1);
        const txf::XlatState *st = fo->xlat;
        out.append(buf, 0, got);
        out += "|" + std::to_string(got) + " " + std::to_string(st->shiftState) + " " +
               std::to_string(st->outQueue.count) + " " + std::to_string(fo->stream->count) + "|";
        if (got == 0) break;
    }
    FUZZ_CHECK(TXFILECLOSE(h) == 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    txffuzz::MountDrive();
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const bool portable = data[0] & 0x80;
    const uint16_t call = kCalls[data[1] % std::size(kCalls)];
    const unsigned repeat = 1 + data[2] % 16;
    std::string file;
    for (unsigned k = 0; k < repeat; ++k)
        file.append(reinterpret_cast<const char *>(data + 3), size - 3);
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/DBCS.IN").c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(file.data(), 1, file.size(), f) == file.size());
    std::fclose(f);
    txf::Host().noAvx2 = portable;
    const std::string blocks = ReadAll(code, call, true);
    txf::Host().noAvx2 = false;
    FUZZ_CHECK(blocks == ReadAll(code, call, false));
    return 0;
}
