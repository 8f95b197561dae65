// The text-mode block paths against their byte loops on any bytes and flags: a file read
// through TXFILEREAD and through TextGetByte for each value, and a stream written through
// TXFILEWRITE and through TextPutByte for each byte, in calls of one size, must give the
// same bytes, the same count from every call and the same file. The input: flags (2
// bytes), tab width, call size and direction, repeat count, then the data (repeated, so
// that runs and line ends cross the stream buffer's end at many offsets).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "txfile.h"

namespace {

const uint16_t kCalls[] = {61440, 4096, 4097, 4095, 255, 64, 17, 16, 15, 2, 1};
const char kName[] = "C:\\TEXT.DAT";

std::string HostFile() {
    std::string out;
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/TEXT.DAT").c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) != 0;) out.append(buf, got);
    std::fclose(f);
    return out;
}

std::string Read(uint16_t flags, uint16_t tabWidth, uint16_t call, bool blocks) {
    char name[TXFILE_NAME_MAX];
    std::snprintf(name, sizeof name, "%s", kName);
    const uint16_t h = TXFILEOPEN(name, 0);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETTRANSLATION(h, flags, tabWidth) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    if (!fo->text) {  // flags that leave text mode off: nothing to compare
        TXFILECLOSE(h);
        return "off";
    }
    std::string out;
    std::vector<uint8_t> buf(call);
    for (;;) {
        uint16_t got = 0;
        const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                  : txf::TextReadBlockByBytes(fo, buf.data(), call, &got);
        FUZZ_CHECK(rc == 1);
        out.append(reinterpret_cast<const char *>(buf.data()), got);
        out += "|" + std::to_string(got) + "|";
        if (got == 0) break;
    }
    FUZZ_CHECK(TXFILECLOSE(h) == 1);
    return out;
}

std::string Write(const std::string &data, uint16_t flags, uint16_t tabWidth, uint16_t call,
                  bool blocks) {
    char name[TXFILE_NAME_MAX];
    std::snprintf(name, sizeof name, "%s", kName);
    const uint16_t h = TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETTRANSLATION(h, flags, tabWidth) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    if (!fo->text) {
        TXFILECLOSE(h);
        return "off";
    }
    for (size_t at = 0; at < data.size(); at += call) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
        uint16_t put = 0;
        const int16_t rc =
            blocks ? TXFILEWRITE(h, p, n, &put) : txf::TextWriteBlockByBytes(fo, p, n, &put);
        FUZZ_CHECK(rc == 1 && put == n);
    }
    FUZZ_CHECK(TXFILECLOSE(h) == 1);
    return HostFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    txffuzz::MountDrive();
    const auto flags = static_cast<uint16_t>(data[0] | data[1] << 8);
    const uint16_t tabWidth = data[2] % 17;
    const uint16_t call = kCalls[(data[3] & 0x7F) % std::size(kCalls)];
    const bool reading = data[3] & 0x80;
    const unsigned repeat = 1 + data[4] % 32;
    std::string body;
    for (unsigned k = 0; k < repeat; ++k)
        body.append(reinterpret_cast<const char *>(data + 5), size - 5);
    if (reading) {
        std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/TEXT.DAT").c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        FUZZ_CHECK(std::fwrite(body.data(), 1, body.size(), f) == body.size());
        std::fclose(f);
        FUZZ_CHECK(Read(flags, tabWidth, call, true) == Read(flags, tabWidth, call, false));
    } else {
        FUZZ_CHECK(Write(body, flags, tabWidth, call, true) ==
                   Write(body, flags, tabWidth, call, false));
    }
    return 0;
}
