// What the block-loop fuzz targets share: a compressed file written or read through
// CompressedWrite / CompressedRead and through a byte loop, in calls of one size, with
// the result, the whole compression state and the stream's cursor after every call and
// the file at the end, so that the two can be compared.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "compression/compress_state.h"
#include "compression/file_chain.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"
#include "txfile.h"

namespace blockfuzz {

inline const uint16_t kCalls[] = {61440, 4096, 4097, 97, 96, 33, 17, 16, 3, 1};

template <class T>
void Append(std::string &s, const T &v) {
    s.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Every field of the compression state, the stream's cursor and the call's result.
inline std::string Snapshot(const txf::FileObject *fo, int rc, unsigned n) {
    const txf::CompressState &cs = *fo->compress;
    std::string s;
    Append(s, rc);
    Append(s, n);
    for (int v : {int{cs.spaceState}, int{cs.spacePending}, int{cs.repState}, int{cs.repNextState},
                  int{cs.repCount}, int{cs.repByte}, int{cs.repAhead1}, int{cs.repAhead2},
                  int{cs.bitCount}, int{cs.inWord}, int{cs.fieldClass}, int{cs.fieldBits},
                  int{cs.runPrev}, int{cs.runState}, int{cs.decodePhase}, int{fo->stream->count},
                  static_cast<int>(fo->stream->ptr - fo->stream->buffer), int{fo->stream->mode}})
        Append(s, v);
    Append(s, cs.bytesOut);
    Append(s, cs.bitBuffer);
    for (const txf::FreqEntry &e : cs.freqList) Append(s, e);
    Append(s, cs.freqPos);
    Append(s, cs.countStart);
    return s;
}

inline std::string HostFile(const char *name) {
    std::string out;
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/" + name).c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[65536];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) != 0;) out.append(buf, got);
    std::fclose(f);
    return out;
}

inline void PutHostFile(const char *name, const std::vector<uint8_t> &data) {
    std::FILE *f = std::fopen((txffuzz::DriveRoot() + "/" + name).c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (!data.empty()) FUZZ_CHECK(std::fwrite(data.data(), 1, data.size(), f) == data.size());
    std::fclose(f);
}

// The file's settings before the calls: text-mode flags (0: none), then the method.
inline void Setup(uint16_t h, uint16_t method, uint16_t textFlags) {
    FUZZ_CHECK(h != 0);
    if (textFlags) FUZZ_CHECK(TXFILESETTRANSLATION(h, textFlags, 8) == 0);
    FUZZ_CHECK(TXFILESETCOMPRESSION(h, method) == 0);
}

// `data` written as a compressed stream in calls of `call` bytes, on a drive that takes
// `quota` bytes (-1: any); decode(cs, chain, byte) is the byte loop's decoder, or null for
// CompressedWrite.
template <class Decoder>
std::string Decode(const std::vector<uint8_t> &data, uint16_t method, uint16_t textFlags,
                   uint16_t call, int64_t quota, Decoder *decode) {
    char name[TXFILE_NAME_MAX] = "C:\\BLOCK.OUT";
    txfile_host_set_quota('C', quota);
    const uint16_t h = TXFILECREATE(name, 1);
    Setup(h, method, textFlags);
    txf::FileObject *fo = txf::LookupFile(h);
    txf::FileChain io{fo};
    std::string log;
    for (size_t at = 0; at < data.size(); at += call) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        uint16_t taken = 0;
        int16_t rc = 1;
        if (!decode) {
            rc = txf::CompressedWrite(fo, data.data() + at, n, &taken);
        } else {
            for (; taken < n; ++taken) {
                const int16_t r = (*decode)(*fo->compress, io, data[at + taken]);
                if (r == txf::EndOfFile) break;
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
    return log + HostFile("BLOCK.OUT");
}

// The file `data` read as a compressed stream in calls of `call` bytes; encode(cs, chain)
// is the byte loop's encoder, or null for CompressedRead.
template <class Encoder>
std::string Encode(const std::vector<uint8_t> &data, uint16_t method, uint16_t textFlags,
                   uint16_t call, Encoder *encode) {
    PutHostFile("BLOCK.IN", data);
    char name[TXFILE_NAME_MAX] = "C:\\BLOCK.IN";
    const uint16_t h = TXFILEOPEN(name, 0);
    Setup(h, method, textFlags);
    txf::FileObject *fo = txf::LookupFile(h);
    txf::FileChain io{fo};
    std::string out, log;
    std::vector<uint8_t> buf(call);
    for (;;) {
        uint16_t got = 0;
        int16_t rc = 1;
        if (!encode) {
            rc = txf::CompressedRead(fo, buf.data(), call, &got);
        } else {
            for (; got < call; ++got) {
                const int16_t v = (*encode)(*fo->compress, io);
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

// The fuzz input's header: method choice and direction, call size, quota, repeat count;
// the rest repeated is the data.
struct Input {
    unsigned choice;
    bool decode;
    uint16_t call;
    int64_t quota;
    std::vector<uint8_t> data;
};

inline bool ReadInput(const uint8_t *p, size_t size, Input *in) {
    if (size < 4) return false;
    in->choice = p[0] >> 2;
    in->decode = p[0] & 2;
    in->call = kCalls[p[1] % std::size(kCalls)];
    in->quota = p[2] == 0 ? -1 : int64_t{p[2]} * 997;
    const unsigned repeat = 1 + p[3] % 32;
    for (unsigned k = 0; k < repeat; ++k) in->data.insert(in->data.end(), p + 4, p + size);
    return true;
}

}  // namespace blockfuzz
