// Runs of a compression method's block loops beside the byte loops they stand in for,
// call by call on a real file: the result, the count, the error, the caller's buffer, the
// whole CompressState and the stream's cursor after every call, and the file at the end.
// The inputs the block-loop tests share are here too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compression/compress_state.h"
#include "compression/file_chain.h"
#include "streams/file_object.h"
#include "streams/layer_hooks.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace coder_runs {

using Bytes = std::vector<uint8_t>;
using Cuts = std::vector<size_t>;

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Every field of the compression state, and the stream's cursor and mode.
inline std::string StateText(const txf::FileObject *fo) {
    const txf::CompressState &cs = *fo->compress;
    std::ostringstream o;
    o << "out " << cs.bytesOut << " space " << cs.spaceState << '/' << cs.spacePending << " rep "
      << cs.repState << '/' << cs.repNextState << '/' << cs.repCount << '/' << cs.repByte << '/'
      << cs.repAhead1 << '/' << cs.repAhead2 << " bits " << cs.bitBuffer << '/' << cs.bitCount
      << " word " << cs.inWord << " class " << int{cs.fieldClass} << " field " << int{cs.fieldBits}
      << " phase " << cs.decodePhase << " run " << cs.runPrev << '/' << cs.runState << " stream "
      << fo->stream->count << '@' << (fo->stream->ptr - fo->stream->buffer) << " mode "
      << fo->stream->mode;
    if (cs.method != COMPRESS_TEXT && cs.method != COMPRESS_RAW) return o.str();
    o << "\nlist";
    for (const txf::FreqEntry &e : cs.freqList) o << ' ' << int{e.count} << ':' << int{e.symbol};
    o << "\npos";
    for (uint8_t p : cs.freqPos) o << ' ' << int{p};
    o << "\nstart";
    for (uint16_t s : cs.countStart) o << ' ' << s;
    return o.str();
}

struct Call {
    int rc;
    unsigned count;
    unsigned error;
    std::string buffer;  // reads: the caller's whole buffer
    std::string state;
    bool operator==(const Call &) const = default;
};

struct Transcript {
    std::vector<Call> calls;
    std::string file;  // written file, or the bytes read
};

// The byte loops as CompressedWrite and CompressedRead run them without block loops:
// the method's decoder for each caller byte, its encoder for each byte wanted.
template <class Decoder>
int16_t ByteWrite(txf::FileObject *fo, const uint8_t *p, uint16_t n, uint16_t *taken,
                  Decoder decode) {
    txf::FileChain io{fo};
    uint16_t i = 0;
    for (; i < n; ++i) {
        int16_t r = decode(*fo->compress, io, p[i]);
        if (r == txf::EndOfFile) break;
        if (r < 0) return 0;
    }
    *taken = i;
    return 1;
}

template <class Encoder>
int16_t ByteRead(txf::FileObject *fo, uint8_t *buf, uint16_t n, uint16_t *got, Encoder encode) {
    txf::FileChain io{fo};
    *got = 0;
    uint16_t i = 0;
    while (i < n) {
        int16_t v = encode(*fo->compress, io);
        if (v == txf::EndOfFile) break;
        if (v < 0) return 0;
        buf[i++] = static_cast<uint8_t>(v);
    }
    *got = i;
    return 1;
}

// A change made to a fresh state before the first call.
using Prepare = void (*)(txf::CompressState &);
inline void AsItIs(txf::CompressState &) {}

using WriteLoop = int16_t (*)(txf::FileObject *, const uint8_t *, uint16_t, uint16_t *);
using ReadLoop = int16_t (*)(txf::FileObject *, uint8_t *, uint16_t, uint16_t *);

class CoderRuns : public txftest::TempDrive {
  protected:
    // Text-mode flags the files get before compression (0: none), so that the coders'
    // chains go through the text-mode layer.
    uint16_t textFlags = 0;

    // `stream` written to a new file under `method` in calls of the sizes `cuts` gives in
    // turn, by `write` (CompressedWrite, or a byte loop); `quota` bytes may reach the disk
    // (-1: no limit).
    Transcript Decode(uint16_t method, WriteLoop write, const Bytes &stream, const Cuts &cuts,
                      int64_t quota = -1, Prepare prepare = AsItIs) {
        txfile_host_set_quota('C', quota);
        NameBuf n("OUT.DAT");
        uint16_t h = TXFILECREATE(n.buf, 1);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        prepare(*fo->compress);
        Transcript run;
        for (size_t at = 0, k = 0; at < stream.size(); ++k) {
            const auto len =
                static_cast<uint16_t>(std::min(cuts[k % cuts.size()], stream.size() - at));
            TXFILEERRORCLEAR();
            uint16_t taken = 0;
            int16_t rc = write(fo, stream.data() + at, len, &taken);
            run.calls.push_back(
                {rc, rc ? taken : 0u, rc ? 0u : TXFILEERRORVAL(), "", StateText(fo)});
            at += len;
        }
        TXFILEERRORCLEAR();
        run.calls.push_back({TXFILECLOSE(h), 0, TXFILEERRORVAL(), "", "closed"});
        txfile_host_set_quota('C', -1);
        run.file = readHostFile("OUT.DAT");
        return run;
    }

    // The compressed stream of `data` under `method` read in calls of the sizes `cuts`
    // gives in turn, by `read`, until two calls in a row give nothing (or 200 calls after
    // a failure); the DOS call `failAt` after opening fails (0: none).
    Transcript Encode(uint16_t method, ReadLoop read, const std::string &data, const Cuts &cuts,
                      unsigned long failAt = 0, Prepare prepare = AsItIs) {
        writeHostFile("IN.DAT", data);
        NameBuf n("IN.DAT");
        uint16_t h = TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        prepare(*fo->compress);
        if (failAt) txfile_host_fail_dos_call(failAt);
        Transcript run;
        int empty = 0, failures = 0;
        for (size_t k = 0; empty < 2 && failures < 200; ++k) {
            const auto len = static_cast<uint16_t>(cuts[k % cuts.size()]);
            std::string buf(len, '\xA5');
            auto *p = reinterpret_cast<uint8_t *>(buf.data());
            TXFILEERRORCLEAR();
            uint16_t got = 0;
            int16_t rc = read(fo, p, len, &got);
            run.calls.push_back({rc, got, rc ? 0u : TXFILEERRORVAL(), buf, StateText(fo)});
            if (rc) run.file.append(buf, 0, got);
            empty = rc && got == 0 ? empty + 1 : 0;
            failures += rc == 0;
        }
        txfile_host_fail_dos_call(0);
        TXFILECLOSE(h);
        return run;
    }
};

// The first call where two runs differ, shown whole.
inline void ExpectSame(const Transcript &blocks, const Transcript &bytes, const std::string &what) {
    ASSERT_EQ(blocks.calls.size(), bytes.calls.size()) << what;
    for (size_t i = 0; i < blocks.calls.size(); ++i) {
        const Call &a = blocks.calls[i], &b = bytes.calls[i];
        const auto differ =
            std::mismatch(a.buffer.begin(), a.buffer.end(), b.buffer.begin(), b.buffer.end());
        ASSERT_TRUE(a == b) << what << ": call " << i << ", buffers from "
                            << (differ.first - a.buffer.begin()) << "\nblock loop: rc " << a.rc
                            << " count " << a.count << " error " << a.error << '\n'
                            << a.state << "\nbyte loop: rc " << b.rc << " count " << b.count
                            << " error " << b.error << '\n'
                            << b.state;
    }
    ASSERT_EQ(blocks.file, bytes.file) << what;
}

// ---- inputs ----------------------------------------------------------------------------

// Prose-like text: words from a small vocabulary, spaces, line ends.
inline std::string Text(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) {
        std::string w;
        for (unsigned k = 1 + rng() % 9; k; --k) w.push_back(static_cast<char>('a' + rng() % 26));
        words.push_back(w);
    }
    std::string s;
    while (s.size() < size) s += words[rng() % words.size()] + (rng() % 12 ? " " : "\r\n");
    s.resize(size);
    return s;
}

// Skewed symbols with runs of every length around the codes' limits (3, 4, 125, 126,
// 223, 224, 253, 254, long ones).
inline std::string Runs(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    static const size_t kLengths[] = {1,   2,   3,   4,   5,   124, 125, 126, 127, 222,
                                      223, 224, 252, 253, 254, 255, 256, 503, 504, 1000};
    std::string s;
    while (s.size() < size) {
        char c = static_cast<char>(rng() % 4 ? rng() % 8 : rng() % 256);
        size_t n = rng() % 3 ? 1 : kLengths[rng() % std::size(kLengths)];
        s.append(n, c);
    }
    s.resize(size);
    return s;
}

inline std::string Noise(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char &c : s) c = static_cast<char>(rng());
    return s;
}

inline Bytes AsBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline const Cuts kManySizes = {4096, 1, 2, 3, 17, 4095, 61440, 5, 4097, 11};
inline const Cuts kOneByte = {1};
inline const Cuts kWhole = {61440};

}  // namespace coder_runs
