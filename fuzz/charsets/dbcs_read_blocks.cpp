// The double-byte reader's block path against its byte loop on any bytes: the same
// Shift-JIS file read into a host code through TXFILEREAD and through XlatGetByte for
// each byte, in calls of one size, must give the same bytes, the same result of every
// call and the same state after it. The input: host code and the form of the steps
// (AVX2 or portable), call size, repeat count and whether the file is spelled in tokens,
// then the file (repeated, so that runs cross the stream buffer's end at many offsets).
// Spelled in tokens, each byte of the input stands for an ASCII byte, a kana or kanji
// pair, a pair that the code's 1978 ordering moves, or a byte of its own, so that long
// runs of pairs with moved pairs among them, as text has them, are common.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "doublebyte/dbcs.h"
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

// The Shift-JIS pairs of JIS rows and cells 21h..7Eh that `code` does not send as the
// JIS pair itself (with its high bit): the pairs its ordering moves.
std::vector<uint16_t> FindMovedPairs(uint16_t code) {
    std::vector<uint16_t> moved;
    const unsigned high = (code == 55 || code == 56 || code == 57) ? 0x8080 : 0;
    for (unsigned row = 0x21; row <= 0x7E; ++row)
        for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
            const uint16_t sjis = txf::JisToSjis(static_cast<uint16_t>(row << 8 | cell));
            uint16_t r = 0;
            if (!txf::MicroToHostDbcs(sjis, &r, code) || r != ((row << 8 | cell) | high))
                moved.push_back(sjis);
        }
    return moved;
}

const std::vector<uint16_t> &MovedPairs(uint16_t code) {
    static std::vector<uint16_t> found[std::size(kCodes)];
    static bool made[std::size(kCodes)] = {};
    const size_t i = static_cast<size_t>(std::find(std::begin(kCodes), std::end(kCodes), code) -
                                         std::begin(kCodes));
    if (!made[i]) {
        found[i] = FindMovedPairs(code);
        made[i] = true;
    }
    return found[i];
}

// The file spelled by `tokens`: 00h..3Fh ASCII (controls, ESC and line ends among
// them), 40h..7Fh a moved pair of `code` (when it has any), 80h..BFh a kana or kanji
// pair, C0h..FFh the byte itself (lead bytes, katakana and the bytes no step takes).
std::string Spelled(const uint8_t *tokens, size_t size, uint16_t code) {
    static const char kAscii[] = "abcXYZ019 .,\r\n\t\x1b\x0e\x0f~}|@$(";
    const std::vector<uint16_t> &moved = MovedPairs(code);
    std::string file;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t t = tokens[i];
        if (t < 0x40) {
            file += kAscii[t % (sizeof kAscii - 1)];
        } else if (t < 0x80 && !moved.empty()) {
            const uint16_t pair = moved[(t - 0x40u) * 7 % moved.size()];
            file += static_cast<char>(pair >> 8);
            file += static_cast<char>(pair);
        } else if (t < 0xC0) {
            // Leads 82h, 83h (kana), 88h..9Fh and E0h..EAh (kanji), trails of both halves.
            static const uint8_t kLeads[] = {0x82, 0x83, 0x88, 0x8B, 0x93, 0x9F, 0xE0, 0xEA};
            file += static_cast<char>(kLeads[t % 8]);
            file += static_cast<char>(0x40 + (t * 37) % 0xBD);
        } else {
            file += static_cast<char>(t);
        }
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    txffuzz::MountDrive();
    const uint16_t code = kCodes[data[0] % std::size(kCodes)];
    const bool portable = data[0] & 0x80;
    const uint16_t call = kCalls[data[1] % std::size(kCalls)];
    const unsigned repeat = 1 + data[2] % 16;
    const std::string piece = (data[2] & 0x80)
                                  ? Spelled(data + 3, size - 3, code)
                                  : std::string(reinterpret_cast<const char *>(data + 3), size - 3);
    std::string file;
    for (unsigned k = 0; k < repeat; ++k) file += piece;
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
