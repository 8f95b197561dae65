// The encoder's block loop of methods 8 and 4 against the byte loop (AdaptiveEncodeNext for
// each byte wanted): the input read as a file in calls of the sizes the input names in
// turn, with the DOS call the input names failing (a read that fails part way). Every call
// must give the same result, count, error, caller's buffer (all of it) and state.
#include "block_fuzz.h"
#include "compression/adaptive_code.h"
#include "frame/host_config.h"

namespace {

// Call sizes around the staging area (4096), the stream buffer and the codes' ends.
const uint16_t kSizes[] = {0, 1, 2, 3, 5, 7, 11, 12, 13, 64, 100, 4095, 4096, 4097, 8203, 61440};

struct Case {
    uint16_t method;
    uint16_t text;
    unsigned long failAt;
    uint16_t calls[4];
    std::vector<uint8_t> data;
};

std::string Run(const Case &c, bool blocks) {
    blockfuzz::PutHostFile("ENCODE.IN", c.data);
    char name[TXFILE_NAME_MAX] = "C:\\ENCODE.IN";
    const uint16_t h = TXFILEOPEN(name, 0);
    blockfuzz::Setup(h, c.method, c.text);
    txf::FileObject *fo = txf::LookupFile(h);
    txf::FileChain io{fo};
    if (c.failAt) txfile_host_fail_dos_call(c.failAt);
    std::string log;
    for (unsigned k = 0, empty = 0, failed = 0; empty < 2 && failed < 3; ++k) {
        const uint16_t n = c.calls[k % 4];
        std::vector<uint8_t> buf(n + 1u, 0xA5);
        uint16_t got = 0;
        int16_t rc = 1;
        TXFILEERRORCLEAR();
        if (blocks) {
            rc = txf::CompressedRead(fo, buf.data(), n, &got);
        } else {
            for (; got < n; ++got) {
                const int16_t v = txf::AdaptiveEncodeNext(*fo->compress, io);
                if (v == txf::EndOfFile) break;
                if (v < 0) {
                    rc = 0;
                    break;
                }
                buf[got] = static_cast<uint8_t>(v);
            }
        }
        log += blockfuzz::Snapshot(fo, rc, rc ? got : 0);
        blockfuzz::Append(log, TXFILEERRORVAL());
        log.append(reinterpret_cast<const char *>(buf.data()), buf.size());
        // Calls of 0 bytes take nothing, so they count as empty only with another.
        empty = rc && got == 0 && (n != 0 || k > 64) ? empty + 1 : 0;
        failed += rc == 0;
        if (k > 100000) break;
    }
    txfile_host_fail_dos_call(0);
    TXFILECLOSE(h);
    return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 7) return 0;
    txffuzz::MountDrive();
    Case c;
    c.method = data[0] % 3 == 0 ? COMPRESS_RAW : COMPRESS_TEXT;
    c.text = data[0] % 3 == 2 ? TM_LF_ENDS_LINE | TM_EOL_AS_CRLF : 0;
    c.failAt = data[1] < 128 ? 0 : 1 + data[1] % 12;
    for (unsigned i = 0; i < 4; ++i) c.calls[i] = kSizes[data[2 + i] % std::size(kSizes)];
    // Any size for the last call, so that calls stop at every place in the symbols'
    // groups of four and in the staging area.
    if (data[6] & 0x40) c.calls[3] = static_cast<uint16_t>(1 + (data[4] | data[5] << 8) % 8203);
    if (c.calls[0] == 0 && c.calls[1] == 0 && c.calls[2] == 0 && c.calls[3] == 0) c.calls[0] = 1;
    const unsigned repeat = 1 + data[6] % 64;
    for (unsigned k = 0; k < repeat; ++k) c.data.insert(c.data.end(), data + 7, data + size);
    // Text of a kind: a space after each byte, so one symbol leads by far, counts halve
    // often with many others spread out below it, and method 4 takes its plain stretches.
    if (data[6] & 0x80) {
        std::vector<uint8_t> spaced;
        for (const uint8_t b : c.data) spaced.insert(spaced.end(), {b, 0x20});
        c.data = std::move(spaced);
    }
    // The block loop's symbols in their x86-64 form or the portable one.
    txf::Host().noAvx2 = (data[0] / 3) % 2 != 0;
    const std::string blocks = Run(c, true);
    txf::Host().noAvx2 = false;
    FUZZ_CHECK(blocks == Run(c, false));
    return 0;
}
