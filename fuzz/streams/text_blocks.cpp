// The text-mode block paths, with AVX2 and in their portable form, against their byte
// loops on any bytes and flags: a file read through TXFILEREAD and through TextGetByte
// for each value, and a stream written through TXFILEWRITE (its 32-byte steps, and the
// batch of flushes for big calls) and through TextPutByte for each byte, in calls of one
// size, must give the same bytes, the same result and count from every call, the same
// state after it and the same file, also when the disk fills up part way. Reads must
// also make the same DOS calls, consume the same file bytes and end at the same position,
// also when one of those reads fails. Flags that leave text mode off compare the plain
// write path with one StreamPutByte a byte. The input: flags (2 bytes), tab width, call
// size and direction, repeat count, disk room for a write (0: no limit, else that many
// KiB and some bytes) or for a read the DOS call that fails (below 64; 0: none), then the
// data (repeated, so that runs and line ends cross the stream buffer's end and the steps
// at many offsets). Flags 0 on a read compare txfile_copy with the two calls instead
// (see Copy; disk room there from the sixth byte's values 64 and up).
#include <cstdio>
#include <string>
#include <vector>

#include "frame/host_config.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace {

const uint16_t kCalls[] = {61440, 65535, 12289, 8192, 4096, 4097, 4095, 255, 97,
                           96,    65,    64,    63,   17,   16,   15,   2,   1};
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

std::string StateText(const txf::TextFields &t) {
    return " s" + std::to_string(t.state) + " p" + std::to_string(t.pending) + " c" +
           std::to_string(t.column) + " b" + std::to_string(t.pushback) + " q" +
           std::to_string(t.inQuote) + " m" + std::to_string(t.minRun) + " r" +
           std::to_string(t.lastWasCR) + " e" + std::to_string(t.endMark) + "|";
}

// With failAt, that DOS call from the open on fails (a read, in the loop): both paths
// make the same DOS calls, so the same one fails.
std::string Read(uint16_t flags, uint16_t tabWidth, uint16_t call, unsigned failAt, bool blocks) {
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
    if (failAt) txfile_host_fail_dos_call(failAt);
    std::string out;
    std::vector<uint8_t> buf(call);
    for (unsigned failures = 0; failures < 2;) {
        uint16_t got = 0;
        TXFILEERRORCLEAR();
        const unsigned long calls = txfile_host_dos_calls();
        const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                  : txf::TextReadBlockByBytes(fo, buf.data(), call, &got);
        FUZZ_CHECK(rc == 1 || failAt != 0);
        out.append(reinterpret_cast<const char *>(buf.data()), got);
        out += "|" + std::to_string(rc) + " " + std::to_string(got) + " e" +
               std::to_string(rc ? 0 : TXFILEERRORVAL()) + " f" +
               std::to_string(TXFILEGETBYTESREAD(h, 0)) + " d" +
               std::to_string(txfile_host_dos_calls() - calls) + StateText(*fo->text);
        if (rc != 1) ++failures;
        if (rc == 1 && got == 0) break;
    }
    txfile_host_fail_dos_call(0);
    int32_t pos = 0;
    out += "pos " + std::to_string(TXFILESETPOS(h, 1, &pos)) + " " + std::to_string(pos);
    FUZZ_CHECK(TXFILECLOSE(h) == 1);
    return out;
}

// The calls' results, counts, errors and states, the close and the file.
std::string Write(const std::string &data, uint16_t flags, uint16_t tabWidth, uint16_t call,
                  int64_t room, bool blocks) {
    char name[TXFILE_NAME_MAX];
    std::snprintf(name, sizeof name, "%s", kName);
    const uint16_t h = TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    FUZZ_CHECK(TXFILESETTRANSLATION(h, flags, tabWidth) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    txfile_host_set_quota('C', room);
    std::string trace;
    for (size_t at = 0; at < data.size(); at += call) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
        uint16_t put = 0;
        TXFILEERRORCLEAR();
        int16_t rc = 1;
        if (blocks) {
            rc = TXFILEWRITE(h, p, n, &put);
        } else if (fo->text) {
            rc = txf::TextWriteBlockByBytes(fo, p, n, &put);
        } else {
            // Text mode off: the plain block path against one StreamPutByte a byte.
            for (uint16_t i = 0; i < n && rc; ++i)
                rc = txf::StreamPutByte(fo->stream, p[i]) == txf::ByteFailed ? 0 : 1;
            put = rc ? n : 0;
        }
        FUZZ_CHECK(room >= 0 || (rc == 1 && put == n));
        trace += std::to_string(rc) + " " + std::to_string(put) + " e" +
                 std::to_string(rc ? 0 : TXFILEERRORVAL()) + " w" +
                 std::to_string(TXFILEGETBYTESWRITTEN(h, 1)) +
                 (fo->text ? StateText(*fo->text) : "|");
        // After the first failure the disk has room again, so that what waits in the
        // buffer reaches the file.
        if (!rc) txfile_host_set_quota('C', -1);
    }
    TXFILEERRORCLEAR();
    const int16_t closed = TXFILECLOSE(h);
    trace += "close " + std::to_string(closed) + " e" + std::to_string(TXFILEERRORVAL()) + "|";
    txfile_host_set_quota('C', -1);
    return trace + HostFile();
}

// Flags 0 on a read: the file copied to another with txfile_copy (from file to file in
// the kernel) or with TXFILEREAD and TXFILEWRITE, in calls of one size, with the Nth DOS
// call failing or the output's drive filling up (and having room again after the first
// failure): the calls' results, counts, errors and counters, what the input gives next,
// the close and the copy.
std::string Copy(uint16_t call, unsigned failAt, int64_t room, bool copy) {
    char in[TXFILE_NAME_MAX], out[TXFILE_NAME_MAX] = "C:\\COPY.DAT";
    std::snprintf(in, sizeof in, "%s", kName);
    const uint16_t from = TXFILEOPEN(in, 0), to = TXFILECREATE(out, 1);
    FUZZ_CHECK(from != 0 && to != 0);
    txfile_host_set_quota('C', room);
    if (failAt) txfile_host_fail_dos_call(failAt);
    std::string t;
    std::vector<uint8_t> buf(65535);
    for (unsigned failures = 0; failures < 2;) {
        uint16_t read = 0, written = 0;
        TXFILEERRORCLEAR();
        const unsigned long calls = txfile_host_dos_calls();
        int16_t rc;
        if (copy) {
            rc = txfile_copy(from, to, call, &read, &written);
        } else {
            rc = TXFILEREAD(from, buf.data(), call, &read);
            if (rc && read) rc = TXFILEWRITE(to, buf.data(), read, &written);
        }
        t += std::to_string(rc) + " " + std::to_string(read) + " " + std::to_string(written) +
             " e" + std::to_string(rc ? 0 : TXFILEERRORVAL()) + " f" +
             std::to_string(TXFILEGETBYTESREAD(from, 0)) + "/" +
             std::to_string(TXFILEGETBYTESREAD(from, 1)) + " w" +
             std::to_string(TXFILEGETBYTESWRITTEN(to, 1)) + "/" +
             std::to_string(TXFILEGETBYTESWRITTEN(to, 2)) + " d" +
             std::to_string(txfile_host_dos_calls() - calls) + "|";
        if (rc != 1) ++failures;
        if (rc == 1 && read == 0) break;
        // After the first failure the drive has room again: what waits in the output's
        // buffer reaches the file with the next calls.
        if (rc != 1) txfile_host_set_quota('C', -1);
    }
    txfile_host_fail_dos_call(0);
    txfile_host_set_quota('C', -1);
    uint16_t n = 0;
    const int16_t rc = TXFILEREAD(from, buf.data(), 5000, &n);
    t += "next " + std::to_string(rc) + " " +
         std::string(reinterpret_cast<const char *>(buf.data()), n) + "|";
    TXFILEERRORCLEAR();
    const int16_t closed = TXFILECLOSE(to);
    t += "close " + std::to_string(closed) + " e" + std::to_string(TXFILEERRORVAL()) + "|";
    TXFILECLOSE(from);
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/COPY.DAT").c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    for (size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) != 0;)
        t.append(reinterpret_cast<const char *>(buf.data()), got);
    std::fclose(f);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6) return 0;
    txffuzz::MountDrive();
    const auto flags = static_cast<uint16_t>(data[0] | data[1] << 8);
    const uint16_t tabWidth = data[2] % 17;
    const uint16_t call = kCalls[(data[3] & 0x7F) % std::size(kCalls)];
    const bool reading = data[3] & 0x80;
    const unsigned repeat = 1 + data[4] % 32;
    const int64_t room = data[5] == 0 ? -1 : int64_t{data[5]} * 1021;
    std::string body;
    for (unsigned k = 0; k < repeat; ++k)
        body.append(reinterpret_cast<const char *>(data + 6), size - 6);
    // A copy takes several of its biggest calls (the ones that go from file to file).
    if (reading && flags == 0) body = body + body + body + body;
    if (reading) {
        std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/TEXT.DAT").c_str(), "wb");
        FUZZ_CHECK(f != nullptr);
        FUZZ_CHECK(std::fwrite(body.data(), 1, body.size(), f) == body.size());
        std::fclose(f);
        const unsigned failAt = data[5] < 64 ? data[5] : 0;
        if (flags == 0) {
            const int64_t copyRoom = data[5] < 64 ? -1 : int64_t{data[5] - 64} * 4093;
            FUZZ_CHECK(Copy(call, failAt, copyRoom, true) == Copy(call, failAt, copyRoom, false));
            return 0;
        }
        const std::string want = Read(flags, tabWidth, call, failAt, false);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const std::string got = Read(flags, tabWidth, call, failAt, true);
            txf::Host().noAvx2 = false;
            FUZZ_CHECK(got == want);
        }
    } else {
        const std::string want = Write(body, flags, tabWidth, call, room, false);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const std::string got = Write(body, flags, tabWidth, call, room, true);
            txf::Host().noAvx2 = false;
            FUZZ_CHECK(got == want);
        }
    }
    return 0;
}
