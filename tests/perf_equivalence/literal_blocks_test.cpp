// The block loops of methods 1 and 2 against the byte loops they stand in for, call by
// call (coder_runs.h): coded text, runs around the codes' limits (125 spaces, 223 equal
// bytes), tildes and high bytes, noise; streams cut at every offset and in calls of many
// sizes; a disk that fills up inside and at the edges of the batches the decoders write;
// DOS reads that fail; states left by the other direction.
#include "compression/repeat_code.h"
#include "compression/space_code.h"
#include "perf_equivalence/coder_runs.h"

namespace {

using namespace coder_runs;

int16_t BlockWrite(txf::FileObject *fo, const uint8_t *p, uint16_t n, uint16_t *taken) {
    return txf::CompressedWrite(fo, p, n, taken);
}
int16_t BlockRead(txf::FileObject *fo, uint8_t *buf, uint16_t n, uint16_t *got) {
    return txf::CompressedRead(fo, buf, n, got);
}
template <uint16_t Method>
int16_t ByteLoopWrite(txf::FileObject *fo, const uint8_t *p, uint16_t n, uint16_t *taken) {
    return ByteWrite(fo, p, n, taken, [](txf::CompressState &cs, txf::FileChain &io, uint8_t b) {
        return Method == COMPRESS_SPACES ? txf::SpaceDecodePut(cs, io, b)
                                         : txf::RepeatDecodePut(cs, io, b);
    });
}
template <uint16_t Method>
int16_t ByteLoopRead(txf::FileObject *fo, uint8_t *buf, uint16_t n, uint16_t *got) {
    return ByteRead(fo, buf, n, got, [](txf::CompressState &cs, txf::FileChain &io) {
        return Method == COMPRESS_SPACES ? txf::SpaceEncodeNext(cs, io)
                                         : txf::RepeatEncodeNext(cs, io);
    });
}

// Text with what each code works on: runs of spaces of every length up to 300, tildes
// alone and in runs, bytes with the eighth bit set, runs of letters.
std::string Busy(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string s = Text(seed, size);
    for (size_t at = rng() % 64; at < s.size(); at += 1 + rng() % 200) {
        switch (rng() % 6) {
            case 0:
                s.replace(at, 0, std::string(1 + rng() % 300, ' '));
                break;
            case 1:
                s.replace(at, 0, std::string(1 + rng() % 5, '~'));
                break;
            case 2:
                s[at] = static_cast<char>(0x80 + rng() % 128);
                break;
            case 3:
                s.replace(at, 0, std::string(1 + rng() % 260, static_cast<char>('a' + rng() % 3)));
                break;
            default:
                s[at] = ' ';
        }
    }
    s.resize(size);
    return s;
}

struct Method {
    uint16_t value;
    WriteLoop byteWrite;
    ReadLoop byteRead;
    const char *name;
};
const Method kMethods[] = {
    {COMPRESS_SPACES, ByteLoopWrite<COMPRESS_SPACES>, ByteLoopRead<COMPRESS_SPACES>, "spaces"},
    {COMPRESS_REPEATS, ByteLoopWrite<COMPRESS_REPEATS>, ByteLoopRead<COMPRESS_REPEATS>, "repeats"},
};

std::vector<std::string> Inputs(unsigned seed, size_t size) {
    return {Text(seed, size), Busy(seed, size), Runs(seed, size), Noise(seed, size / 4)};
}

class LiteralBlocks : public CoderRuns {
  protected:
    Bytes Coded(const Method &m, const std::string &data) {
        return AsBytes(CoderRuns::Encode(m.value, m.byteRead, data, kWhole).file);
    }
    void CheckDecode(const Method &m, const Bytes &stream, const Cuts &cuts,
                     const std::string &what, int64_t quota = -1, Prepare prepare = AsItIs) {
        ExpectSame(Decode(m.value, BlockWrite, stream, cuts, quota, prepare),
                   Decode(m.value, m.byteWrite, stream, cuts, quota, prepare),
                   std::string(m.name) + ": " + what);
    }
    void CheckEncode(const Method &m, const std::string &data, const Cuts &cuts,
                     const std::string &what, unsigned long failAt = 0, Prepare prepare = AsItIs) {
        ExpectSame(Encode(m.value, BlockRead, data, cuts, failAt, prepare),
                   Encode(m.value, m.byteRead, data, cuts, failAt, prepare),
                   std::string(m.name) + ": " + what);
    }
};

TEST_F(LiteralBlocks, DecodeInCallsOfManySizes) {
    for (const Method &m : kMethods) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            for (const std::string &data : Inputs(seed, 200000)) {
                const Bytes stream = Coded(m, data);
                for (const Cuts &cuts : {kManySizes, kWhole})
                    ASSERT_NO_FATAL_FAILURE(
                        CheckDecode(m, stream, cuts, "seed " + std::to_string(seed)));
                ASSERT_EQ(Decode(m.value, BlockWrite, stream, kWhole).file, data) << m.name;
            }
            // Any bytes: codes cut off, counts of 0 (256 bytes), 0xFE before anything.
            ASSERT_NO_FATAL_FAILURE(CheckDecode(m, AsBytes(Noise(seed, 90000)), kManySizes,
                                                "noise " + std::to_string(seed)));
        }
        ASSERT_NO_FATAL_FAILURE(
            CheckDecode(m, Coded(m, Busy(9, 20000)), kOneByte, "one byte a call"));
    }
}

TEST_F(LiteralBlocks, DecodeEveryCutOfAShortStream) {
    for (const Method &m : kMethods) {
        const Bytes stream = Coded(m, Busy(5, 700));
        for (size_t cut = 1; cut < stream.size(); ++cut)
            ASSERT_NO_FATAL_FAILURE(CheckDecode(m, stream, {cut, 1 + cut % 7, stream.size()},
                                                "cut " + std::to_string(cut)));
    }
}

// The disk fills up inside a batch, at its edges and at block edges: the write that meets
// it fails with error 12 from the same state, and so does every later one.
TEST_F(LiteralBlocks, DecodeOnADiskThatFillsUp) {
    for (const Method &m : kMethods) {
        const Bytes busy = Coded(m, Busy(2, 300000)), runs = Coded(m, Runs(2, 300000));
        for (int64_t quota : {0, 1, 4095, 4096, 4097, 30001, 61439, 61440, 61441, 65536, 200000}) {
            for (const Cuts &cuts : {kManySizes, kWhole, Cuts{4096}}) {
                const std::string what = "quota " + std::to_string(quota);
                ASSERT_NO_FATAL_FAILURE(CheckDecode(m, busy, cuts, what, quota));
                ASSERT_NO_FATAL_FAILURE(CheckDecode(m, runs, cuts, what, quota));
            }
        }
        Transcript full = Decode(m.value, BlockWrite, busy, kWhole, 4096);
        ASSERT_FALSE(full.calls.empty());
        EXPECT_EQ(full.calls.front().rc, 0);
        EXPECT_EQ(full.calls.front().error, 12u);
    }
}

// States either decoder may find (some left by the encoder, since both directions share
// fields), those the block loops start from and those they leave to the byte loop.
TEST_F(LiteralBlocks, DecodeFromStatesLeftBefore) {
    const Prepare kStates[] = {
        [](txf::CompressState &cs) { cs.spaceState = 3; },
        [](txf::CompressState &cs) { cs.spaceState = 1, cs.spacePending = 'x'; },
        [](txf::CompressState &cs) { cs.spaceState = 2; },
        [](txf::CompressState &cs) { cs.repState = 3; },
        [](txf::CompressState &cs) { cs.repState = 4, cs.repCount = 0; },
        [](txf::CompressState &cs) { cs.repState = 4, cs.repCount = -30; },
        [](txf::CompressState &cs) { cs.repState = 1, cs.repAhead1 = 'q'; },
        [](txf::CompressState &cs) { cs.repState = 2; },
        [](txf::CompressState &cs) { cs.repState = 9; },
    };
    for (const Method &m : kMethods) {
        const Bytes stream = Coded(m, Busy(4, 5000));
        for (size_t i = 0; i < std::size(kStates); ++i)
            for (const Cuts &cuts : {kWhole, kManySizes})
                ASSERT_NO_FATAL_FAILURE(
                    CheckDecode(m, stream, cuts, "state " + std::to_string(i), -1, kStates[i]));
    }
}

TEST_F(LiteralBlocks, EncodeInCallsOfManySizes) {
    for (const Method &m : kMethods) {
        for (unsigned seed = 1; seed <= 2; ++seed)
            for (const std::string &data : Inputs(seed, 150000))
                for (const Cuts &cuts : {kManySizes, kWhole})
                    ASSERT_NO_FATAL_FAILURE(
                        CheckEncode(m, data, cuts, "seed " + std::to_string(seed)));
        ASSERT_NO_FATAL_FAILURE(CheckEncode(m, Busy(9, 20000), {3, 4, 7}, "small calls"));
        ASSERT_NO_FATAL_FAILURE(CheckEncode(m, Busy(9, 8000), kOneByte, "one byte a call"));
        ASSERT_NO_FATAL_FAILURE(CheckEncode(m, Text(1, 5000), {0, 100, 0, 7}, "reads of 0"));
    }
}

// Short inputs end at every point of a code: a space or two, a tilde, a run of two or
// three, a high byte last.
TEST_F(LiteralBlocks, EncodeEveryEnding) {
    for (const Method &m : kMethods)
        for (size_t n = 0; n <= 40; ++n)
            for (const std::string &data :
                 {Busy(static_cast<unsigned>(n), n), Runs(3, n),
                  Text(static_cast<unsigned>(n), n) + " ", Text(static_cast<unsigned>(n), n) + "~",
                  Text(static_cast<unsigned>(n), n) + "zz"})
                for (const Cuts &cuts : {kWhole, kOneByte, Cuts{2, 3}, Cuts{17}})
                    ASSERT_NO_FATAL_FAILURE(
                        CheckEncode(m, data, cuts, "size " + std::to_string(n)));
}

// A DOS read that fails at each of the first calls: the read that meets it fails, and the
// reads after it go on from the same state in both loops.
TEST_F(LiteralBlocks, EncodeWithReadFailures) {
    for (const Method &m : kMethods)
        for (unsigned long failAt = 1; failAt <= 6; ++failAt)
            for (const Cuts &cuts : {kManySizes, kWhole, Cuts{4096}})
                ASSERT_NO_FATAL_FAILURE(CheckEncode(m, Busy(6, 30000), cuts, "busy", failAt));
}

TEST_F(LiteralBlocks, EncodeFromStatesLeftBefore) {
    const Prepare kStates[] = {
        [](txf::CompressState &cs) { cs.spaceState = 1, cs.spacePending = ' '; },
        [](txf::CompressState &cs) { cs.spaceState = 2, cs.spacePending = 'z'; },
        [](txf::CompressState &cs) { cs.spaceState = 3; },
        [](txf::CompressState &cs) { cs.repState = 2, cs.repAhead1 = 'a', cs.repAhead2 = 'a'; },
        [](txf::CompressState &cs) { cs.repState = 2, cs.repAhead1 = '~', cs.repAhead2 = 'b'; },
        [](txf::CompressState &cs) { cs.repState = 2, cs.repAhead1 = 'c', cs.repAhead2 = -1; },
        [](txf::CompressState &cs) { cs.repState = 2, cs.repAhead1 = 511, cs.repAhead2 = 'd'; },
        [](txf::CompressState &cs) { cs.repState = 1, cs.repAhead1 = 'e'; },
        [](txf::CompressState &cs) { cs.repState = 3, cs.repCount = 7, cs.repByte = 'f'; },
        [](txf::CompressState &cs) { cs.repState = 8; },
    };
    for (const Method &m : kMethods)
        for (size_t i = 0; i < std::size(kStates); ++i)
            for (const Cuts &cuts : {kWhole, kManySizes, kOneByte})
                ASSERT_NO_FATAL_FAILURE(CheckEncode(m, Busy(7, 2000), cuts,
                                                    "state " + std::to_string(i), 0, kStates[i]));
}

}  // namespace
