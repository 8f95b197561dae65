// The block loops of methods 1 and 2 against their byte loops on any bytes. Decoding:
// the input written as a compressed stream through CompressedWrite and through the byte
// decoder for each byte, in calls of one size, on a drive that may fill up, must give
// the same result for every call, the same state and the same file. Encoding: the input
// as a file read through CompressedRead and through the byte encoder must give the same
// bytes and state. The input: method and direction, call size, quota, repeat count, then
// the data (repeated, so that its stretches cross the stream buffer's end at many
// offsets).
#include <cstring>
#include <string>
#include <vector>

#include "compression/compress_state.h"
#include "compression/file_chain.h"
#include "compression/repeat_code.h"
#include "compression/space_code.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"
#include "txfile.h"

namespace {

const uint16_t kCalls[] = {61440, 4096, 4097, 97, 96, 33, 17, 16, 3, 1};

// Every field of the two codes' state, the stream's cursor, and the call's result.
std::string Snapshot(const txf::FileObject *fo, int rc, unsigned n) {
    const txf::CompressState &cs = *fo->compress;
    const int16_t fields[] = {static_cast<int16_t>(rc),
                              static_cast<int16_t>(n),
                              static_cast<int16_t>(cs.spaceState),
                              cs.spacePending,
                              static_cast<int16_t>(cs.repState),
                              static_cast<int16_t>(cs.repNextState),
                              cs.repCount,
                              cs.repByte,
                              cs.repAhead1,
                              cs.repAhead2,
                              static_cast<int16_t>(fo->stream->count),
                              static_cast<int16_t>(fo->stream->ptr - fo->stream->buffer),
                              static_cast<int16_t>(fo->stream->mode)};
    std::string s(reinterpret_cast<const char *>(fields), sizeof fields);
    s.append(reinterpret_cast<const char *>(&cs.bytesOut), sizeof cs.bytesOut);
    return s;
}

std::string HostFile(const char *name) {
    std::string out;
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/" + name).c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) != 0;) out.append(buf, got);
    std::fclose(f);
    return out;
}

std::string Decode(const std::vector<uint8_t> &data, uint16_t method, uint16_t call, int64_t quota,
                   bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\LIT.OUT";
    txfile_host_set_quota('C', quota);
    const uint16_t h = TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETCOMPRESSION(h, method) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    txf::FileChain io{fo};
    std::string log;
    for (size_t at = 0; at < data.size(); at += call) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        uint16_t taken = 0;
        int16_t rc = 1;
        if (blocks) {
            rc = txf::CompressedWrite(fo, data.data() + at, n, &taken);
        } else {
            for (; taken < n; ++taken) {
                const uint8_t b = data[at + taken];
                const int16_t r = method == COMPRESS_SPACES
                                      ? txf::SpaceDecodePut(*fo->compress, io, b)
                                      : txf::RepeatDecodePut(*fo->compress, io, b);
                if (r < 0) {
                    rc = 0;
                    break;
                }
            }
        }
        log += Snapshot(fo, rc, rc ? taken : 0);
    }
    log += TXFILECLOSE(h) ? "closed" : "close failed";
    txfile_host_set_quota('C', -1);
    return log + HostFile("LIT.OUT");
}

std::string Encode(uint16_t method, uint16_t call, bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\LIT.IN";
    const uint16_t h = TXFILEOPEN(name, 0);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETCOMPRESSION(h, method) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    txf::FileChain io{fo};
    std::string out, log;
    std::vector<uint8_t> buf(call);
    for (;;) {
        uint16_t got = 0;
        int16_t rc = 1;
        if (blocks) {
            rc = txf::CompressedRead(fo, buf.data(), call, &got);
        } else {
            for (; got < call; ++got) {
                const int16_t v = method == COMPRESS_SPACES
                                      ? txf::SpaceEncodeNext(*fo->compress, io)
                                      : txf::RepeatEncodeNext(*fo->compress, io);
                if (v == txf::EndOfFile) break;
                FUZZ_CHECK(v >= 0);
                buf[got] = static_cast<uint8_t>(v);
            }
        }
        FUZZ_CHECK(rc == 1);
        log += Snapshot(fo, rc, got);
        out.append(reinterpret_cast<const char *>(buf.data()), got);
        if (got == 0) break;
    }
    TXFILECLOSE(h);
    return log + out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    txffuzz::MountDrive();
    const uint16_t method = data[0] & 1 ? COMPRESS_REPEATS : COMPRESS_SPACES;
    const bool decode = data[0] & 2;
    const uint16_t call = kCalls[data[1] % std::size(kCalls)];
    const int64_t quota = data[2] == 0 ? -1 : int64_t{data[2]} * 997;
    const unsigned repeat = 1 + data[3] % 32;
    std::vector<uint8_t> input;
    for (unsigned k = 0; k < repeat; ++k) input.insert(input.end(), data + 4, data + size);
    if (decode) {
        FUZZ_CHECK(Decode(input, method, call, quota, true) ==
                   Decode(input, method, call, quota, false));
    } else {
        std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/LIT.IN").c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        if (!input.empty())
            FUZZ_CHECK(std::fwrite(input.data(), 1, input.size(), f) == input.size());
        std::fclose(f);
        FUZZ_CHECK(Encode(method, call, true) == Encode(method, call, false));
    }
    return 0;
}
