// The block loops of methods 8 and 4 (plain and under text mode) against the byte loops they stand
// in for (AdaptiveDecodePut and AdaptiveEncodeNext for each byte), call by call: the result, the
// count, the error, the caller's buffer, the whole CompressState and the stream's cursor after
// every call, and the file at the end. Streams are cut into calls of many sizes and at every
// offset; END_CODE falls at every bit position; runs give counts of 0, 250 and 251; counts reach
// 255 and halve; the disk fills up and reads fail part way.
#include <cstring>
#include <random>

#include "compression/adaptive_code.h"
#include "frame/host_config.h"
#include "perf_equivalence/coder_runs.h"

namespace {

using namespace coder_runs;

int16_t BlockWrite(txf::FileObject *fo, const uint8_t *p, uint16_t n, uint16_t *taken) {
    return txf::CompressedWrite(fo, p, n, taken);
}
int16_t BlockRead(txf::FileObject *fo, uint8_t *buf, uint16_t n, uint16_t *got) {
    return txf::CompressedRead(fo, buf, n, got);
}
int16_t AdaptiveByteWrite(txf::FileObject *fo, const uint8_t *p, uint16_t n, uint16_t *taken) {
    return ByteWrite(fo, p, n, taken, [](txf::CompressState &cs, txf::FileChain &io, uint8_t b) {
        return txf::AdaptiveDecodePut(cs, io, b);
    });
}
int16_t AdaptiveByteRead(txf::FileObject *fo, uint8_t *buf, uint16_t n, uint16_t *got) {
    return ByteRead(fo, buf, n, got, [](txf::CompressState &cs, txf::FileChain &io) {
        return txf::AdaptiveEncodeNext(cs, io);
    });
}

// The methods and chains each check runs under: method 8, method 4 on a plain file and
// method 4 under text mode (its space code then reads and writes through that layer).
struct Variant {
    uint16_t method;
    uint16_t textFlags;
    const char *name;
};
const Variant kVariants[] = {
    {COMPRESS_RAW, 0, "method 8"},
    {COMPRESS_TEXT, 0, "method 4"},
    {COMPRESS_TEXT, TM_LF_ENDS_LINE | TM_EOL_AS_CRLF, "method 4, text mode"},
};

class AdaptiveBlocks : public CoderRuns {
  protected:
    // The method by CompressedWrite and CompressedRead (whose block loops take it) or by
    // the byte loops.
    Transcript Decode(const Bytes &stream, const Cuts &cuts, bool blocks, int64_t quota = -1,
                      Prepare prepare = AsItIs) {
        return CoderRuns::Decode(method_, blocks ? BlockWrite : AdaptiveByteWrite, stream, cuts,
                                 quota, prepare);
    }
    Transcript Encode(const std::string &data, const Cuts &cuts, bool blocks,
                      unsigned long failAt = 0, Prepare prepare = AsItIs) {
        return CoderRuns::Encode(method_, blocks ? BlockRead : AdaptiveByteRead, data, cuts, failAt,
                                 prepare);
    }
    // Runs check(what) under each variant.
    template <class Check>
    void ForEachVariant(const std::string &what, Check check) {
        for (const Variant &v : kVariants) {
            method_ = v.method;
            textFlags = v.textFlags;
            ASSERT_NO_FATAL_FAILURE(check(what + ", " + v.name));
        }
        method_ = COMPRESS_RAW;
        textFlags = 0;
    }
    uint16_t method_ = COMPRESS_RAW;
};

// ---- decoding ----------------------------------------------------------------------------

class AdaptiveDecodeBlocks : public AdaptiveBlocks {
  protected:
    // The method 8 stream of `data` as the byte encoder makes it.
    Bytes Coded(const std::string &data) {
        Transcript r = Encode(data, kWhole, false);
        return AsBytes(r.file);
    }
    // Both forms of the block loop (the groups of codes by the x86-64 loop where the
    // processor has it, and the portable one) against the byte loop.
    void Check(const Bytes &stream, const Cuts &cuts, const std::string &what, int64_t quota = -1,
               Prepare prepare = AsItIs) {
        ForEachVariant(what, [&](const std::string &w) {
            const Transcript bytes = Decode(stream, cuts, false, quota, prepare);
            for (bool portable : {false, true}) {
                txf::Host().noAvx2 = portable;
                const Transcript blocks = Decode(stream, cuts, true, quota, prepare);
                txf::Host().noAvx2 = false;
                ExpectSame(blocks, bytes, w + (portable ? ", portable" : ""));
            }
        });
    }
};

TEST_F(AdaptiveDecodeBlocks, CodedStreamsInCallsOfManySizes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const std::string &data :
             {Text(seed, 150000), Runs(seed, 150000), Noise(seed, 40000)}) {
            const Bytes stream = Coded(data);
            for (const Cuts &cuts : {kManySizes, kWhole})
                ASSERT_NO_FATAL_FAILURE(Check(stream, cuts, "seed " + std::to_string(seed)));
            ASSERT_EQ(Decode(stream, kWhole, true).file, data);
        }
    }
    ASSERT_NO_FATAL_FAILURE(Check(Coded(Runs(9, 20000)), kOneByte, "one byte a call"));
}

// Any bytes form a stream: counts up to 255, END_CODE wherever it falls.
TEST_F(AdaptiveDecodeBlocks, NoiseInCallsOfManySizes) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Bytes stream = AsBytes(Noise(seed, 1 + seed * 397 % 9000));
        ASSERT_NO_FATAL_FAILURE(
            Check(stream, seed % 2 ? kManySizes : kWhole, "noise " + std::to_string(seed)));
    }
}

// A short stream cut into two calls at every offset, and into three at a sample.
TEST_F(AdaptiveDecodeBlocks, EveryCutOfAShortStream) {
    for (const std::string &data : {Text(5, 400), Runs(5, 1500)}) {
        const Bytes stream = Coded(data);
        for (size_t cut = 1; cut < stream.size(); ++cut) {
            ASSERT_NO_FATAL_FAILURE(
                Check(stream, {cut, stream.size()}, "cut " + std::to_string(cut)));
            ASSERT_NO_FATAL_FAILURE(
                Check(stream, {cut, 1 + cut % 7, stream.size()}, "cuts at " + std::to_string(cut)));
        }
    }
}

// Codes of random positions, END_CODE after 0 to 7 bits past a byte boundary (so its
// eleventh bit falls at every bit of a byte), then bytes that must stay untaken.
TEST_F(AdaptiveDecodeBlocks, EndCodeAtEveryBitPosition) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        std::string bits;
        auto code = [&](uint16_t word, int length) {
            for (int i = 0; i < length; ++i) bits += (word >> (15 - i)) & 1 ? '1' : '0';
        };
        const unsigned codes = rng() % 30;
        for (unsigned i = 0; i < codes; ++i) {
            unsigned r = rng() % 4 ? rng() % 16 : rng() % 256;
            code(txf::PosCodeWord[r], txf::PosCodeLength[r]);
        }
        while (bits.size() % 8 != static_cast<size_t>(round % 8)) {
            unsigned r = rng() % 8;  // codes of 4 and 5 bits reach every remainder
            code(txf::PosCodeWord[r], txf::PosCodeLength[r]);
        }
        code(txf::END_CODE, txf::EndCodeLength);
        while (bits.size() % 8) bits += rng() % 2 ? '1' : '0';
        Bytes stream;
        for (size_t i = 0; i < bits.size(); i += 8)
            stream.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
        for (unsigned k = rng() % 20; k; --k) stream.push_back(static_cast<uint8_t>(rng()));
        const std::string what = "round " + std::to_string(round);
        ASSERT_NO_FATAL_FAILURE(Check(stream, kWhole, what));
        ASSERT_NO_FATAL_FAILURE(Check(stream, {1 + rng() % 9, 1 + rng() % 5}, what));
    }
}

// The disk fills at many points: the write that meets it fails with error 12, as does
// every later one, from the same state in both loops.
TEST_F(AdaptiveDecodeBlocks, DiskFullAtManyPoints) {
    const Bytes text = Coded(Text(2, 60000)), runs = Coded(Runs(2, 60000));
    for (int64_t quota : {0, 1, 4095, 4096, 4097, 12000, 30001}) {
        for (const Cuts &cuts : {kManySizes, kWhole, Cuts{4096}}) {
            ASSERT_NO_FATAL_FAILURE(Check(text, cuts, "text", quota));
            ASSERT_NO_FATAL_FAILURE(Check(runs, cuts, "runs", quota));
        }
    }
    // Past the first batches the decoder writes (fifteen blocks a call), at their edges.
    const Bytes longer = Coded(Text(3, 400000));
    for (int64_t quota : {61439, 61440, 61441, 122881, 200000, 300000})
        for (const Cuts &cuts : {kManySizes, kWhole})
            ASSERT_NO_FATAL_FAILURE(Check(longer, cuts, "longer", quota));
    // Under method 4 a code of 125 spaces repeated 255 times expands one step to 31,875
    // bytes, so a batch may reach past 64 KiB before it is written.
    std::string spaces;
    while (spaces.size() < 300000) spaces += std::string(40000, ' ') + Text(4, 300);
    const Bytes spaceRuns = Coded(spaces);
    for (int64_t quota : {4095, 61440, 65535, 65536, 65537, 69632, 131072})
        ASSERT_NO_FATAL_FAILURE(Check(spaceRuns, kWhole, "space runs", quota));
    Transcript full = Decode(text, kWhole, true, 4096);
    ASSERT_FALSE(full.calls.empty());
    EXPECT_EQ(full.calls.front().rc, 0);
    EXPECT_EQ(full.calls.front().error, 12u);
}

// Method 4's symbols that its space code expands: 0xFE and the byte it marks (held over
// the end of a call, a group and a drained batch), runs of 0 to 125 spaces (0x80 to
// 0xFD), 0xFF, and repeat counts of each, at the limit of a drive that fills up.
TEST_F(AdaptiveDecodeBlocks, SpaceCodeSymbolsAcrossCallsAndBatches) {
    std::string symbols;
    std::mt19937 rng(12);
    while (symbols.size() < 300000) {
        switch (rng() % 8) {
            case 0:
                symbols.append(1 + rng() % 6, '\xFE');
                break;
            case 1:
                symbols.append(1 + rng() % 5, static_cast<char>(0x80 + rng() % 126));
                break;
            case 2:
                symbols.append(1 + rng() % 5, '\xFF');
                break;
            case 3:
                symbols += Text(rng(), 1 + rng() % 40);
                break;
            case 4:
                symbols += "\xFD\xFD";
                break;
            default:
                symbols += "\xFE" + std::string(1, static_cast<char>(rng()));
                break;
        }
    }
    const Bytes stream = Coded(symbols);
    for (const Cuts &cuts : {kManySizes, kWhole, Cuts{1, 4096, 7}})
        ASSERT_NO_FATAL_FAILURE(Check(stream, cuts, "symbols"));
    for (int64_t quota : {4095, 61439, 61441, 65536, 100000, 122881, 150001, 200000, 333333})
        for (const Cuts &cuts : {kManySizes, kWhole})
            ASSERT_NO_FATAL_FAILURE(
                Check(stream, cuts, "symbols, quota " + std::to_string(quota), quota));
    // A drive that fills in the second batch, at many places: the loop runs again from
    // the batch's start, where a 0xFE may be held.
    for (int64_t quota = 61441 + 4096; quota < 122881; quota += 1999)
        ASSERT_NO_FATAL_FAILURE(
            Check(stream, kWhole, "symbols, quota " + std::to_string(quota), quota));
}

// States the byte loop never leaves between bytes (some left by the encoder, since both
// directions share fields) go to the byte loop, which refuses what it refuses.
TEST_F(AdaptiveDecodeBlocks, StatesTheBlockLoopLeavesToTheByteLoop) {
    const Prepare kStates[] = {
        [](txf::CompressState &cs) { cs.runState = 4; },
        [](txf::CompressState &cs) { cs.runState = 6; },
        [](txf::CompressState &cs) { cs.runState = 1, cs.runPrev = -2; },
        [](txf::CompressState &cs) { cs.runState = 3, cs.runPrev = -1; },
        [](txf::CompressState &cs) { cs.decodePhase = 4; },
        [](txf::CompressState &cs) { cs.decodePhase = 3, cs.fieldBits = 0, cs.inWord = 0x100; },
        // States the block loop does start from: a run pending, codes held part way.
        [](txf::CompressState &cs) { cs.runState = 3, cs.runPrev = 0x41; },
        [](txf::CompressState &cs) { cs.decodePhase = 2, cs.fieldClass = 7, cs.fieldBits = 3; },
        [](txf::CompressState &cs) { cs.decodePhase = 3, cs.fieldBits = 1, cs.fieldClass = 7; },
    };
    const Bytes stream = Coded(Text(4, 3000));
    for (size_t i = 0; i < std::size(kStates); ++i)
        for (const Cuts &cuts : {kWhole, kManySizes})
            ASSERT_NO_FATAL_FAILURE(
                Check(stream, cuts, "state " + std::to_string(i), -1, kStates[i]));
}

TEST_F(AdaptiveDecodeBlocks, ThroughTheExport) {
    const std::string data = Text(8, 100000) + Runs(8, 50000);
    const Bytes stream = Coded(data);
    NameBuf n("OUT.DAT");
    uint16_t h = TXFILECREATE(n.buf, 1);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RAW), 0);
    for (size_t at = 0; at < stream.size(); at += 61440) {
        auto len = static_cast<uint16_t>(std::min<size_t>(61440, stream.size() - at));
        uint16_t put = 0;
        ASSERT_EQ(TXFILEWRITE(h, stream.data() + at, len, &put), 1);
        // The byte that completes END_CODE, where the stream has one, is not taken.
        if (at + len == stream.size())
            EXPECT_GE(put + 1, len);
        else
            EXPECT_EQ(put, len);
    }
    ASSERT_EQ(TXFILECLOSE(h), 1);
    EXPECT_EQ(readHostFile("OUT.DAT"), data);
}

// ---- encoding ----------------------------------------------------------------------------

// Each case with the block loop's symbols in both forms: the x86-64 one and the
// portable one that the portable setting chooses.
class AdaptiveEncodeBlocks : public AdaptiveBlocks {
  protected:
    void Check(const std::string &data, const Cuts &cuts, const std::string &what,
               unsigned long failAt = 0, Prepare prepare = AsItIs) {
        ForEachVariant(what, [&](const std::string &w) {
            const Transcript bytes = Encode(data, cuts, false, failAt, prepare);
            for (const bool portable : {false, true}) {
                txf::Host().noAvx2 = portable;
                const Transcript blocks = Encode(data, cuts, true, failAt, prepare);
                txf::Host().noAvx2 = false;
                ExpectSame(blocks, bytes, w + (portable ? ", portable" : ""));
            }
        });
    }
};

TEST_F(AdaptiveEncodeBlocks, InputsInCallsOfManySizes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const std::string &data :
             {Text(seed, 150000), Runs(seed, 150000), Noise(seed, 40000)}) {
            for (const Cuts &cuts : {kManySizes, kWhole})
                ASSERT_NO_FATAL_FAILURE(Check(data, cuts, "seed " + std::to_string(seed)));
        }
    }
    ASSERT_NO_FATAL_FAILURE(Check(Text(9, 20000), {3, 4, 7}, "small calls"));
    ASSERT_NO_FATAL_FAILURE(Check(Runs(9, 20000), kOneByte, "one byte a call"));
}

// Inputs of 0 to 60 bytes: the codes end at every bit position, with END_CODE and its
// filling or on a byte boundary without it; reads after the end give nothing.
TEST_F(AdaptiveEncodeBlocks, EveryEndingOfTheCode) {
    for (size_t n = 0; n <= 60; ++n) {
        for (const std::string &data :
             {Noise(static_cast<unsigned>(n), n), Runs(3, n), Text(static_cast<unsigned>(n), n)}) {
            for (const Cuts &cuts : {kWhole, kOneByte, Cuts{2, 3}, Cuts{5}})
                ASSERT_NO_FATAL_FAILURE(Check(data, cuts, "size " + std::to_string(n)));
        }
    }
}

// Runs that end the input: the count still goes out (0x78 x 4 gives the count 1).
TEST_F(AdaptiveEncodeBlocks, RunsAtTheEnd) {
    for (size_t n : {3, 4, 5, 253, 254, 255, 256, 1000, 5000}) {
        const std::string data = std::string("ab") + std::string(n, 'x');
        for (const Cuts &cuts : {kWhole, kOneByte, Cuts{4}})
            ASSERT_NO_FATAL_FAILURE(Check(data, cuts, "run " + std::to_string(n)));
    }
}

// A DOS read that fails at each of the first calls: the read that meets it fails, and the
// reads after it go on from the same state in both loops.
TEST_F(AdaptiveEncodeBlocks, ReadFailures) {
    const std::string text = Text(6, 30000), runs = Runs(6, 30000);
    for (unsigned long failAt = 1; failAt <= 6; ++failAt) {
        for (const Cuts &cuts : {kManySizes, kWhole, Cuts{4096}}) {
            ASSERT_NO_FATAL_FAILURE(Check(text, cuts, "text", failAt));
            ASSERT_NO_FATAL_FAILURE(Check(runs, cuts, "runs", failAt));
        }
    }
}

// States the block loop leaves to the byte loop (the end of the stream, states left by
// the decoder or unknown), and states it starts from with bits or a run pending.
TEST_F(AdaptiveEncodeBlocks, StatesTheBlockLoopLeavesToTheByteLoop) {
    const Prepare kStates[] = {
        [](txf::CompressState &cs) { cs.runState = 5; },
        [](txf::CompressState &cs) {
            cs.runState = 6, cs.bitBuffer = 0xA0000000u, cs.bitCount = 3;
        },
        [](txf::CompressState &cs) { cs.runState = 7; },
        [](txf::CompressState &cs) { cs.bitBuffer = 0xFFFFFFFFu, cs.bitCount = 32; },
        [](txf::CompressState &cs) { cs.runState = 3, cs.runPrev = 'e'; },
        [](txf::CompressState &cs) { cs.runState = 4, cs.runPrev = 'q'; },
        [](txf::CompressState &cs) { cs.bitBuffer = 0xABC00000u, cs.bitCount = 10; },
        [](txf::CompressState &cs) { cs.bitBuffer = 0x12345600u, cs.bitCount = 24; },
    };
    for (size_t i = 0; i < std::size(kStates); ++i)
        for (const Cuts &cuts : {kWhole, kManySizes, kOneByte})
            ASSERT_NO_FATAL_FAILURE(
                Check(Text(7, 2000), cuts, "state " + std::to_string(i), 0, kStates[i]));
}

// A short input read in two calls cut at every offset of its stream, and in three at a
// sample.
TEST_F(AdaptiveEncodeBlocks, EveryCutOfAShortInput) {
    for (const std::string &data : {Text(5, 240), Runs(5, 600)}) {
        const size_t size = Encode(data, kWhole, false).file.size();
        for (size_t cut = 1; cut < size; ++cut) {
            ASSERT_NO_FATAL_FAILURE(Check(data, {cut, 61440}, "cut " + std::to_string(cut)));
            if (cut % 7 != 0) continue;
            ASSERT_NO_FATAL_FAILURE(
                Check(data, {cut, 1 + cut % 13, 61440}, "cuts at " + std::to_string(cut)));
        }
    }
}

// Where the loop's stretches end: at the stream buffer's 4 KiB edges (a single space, two
// spaces, a byte with the eighth bit set on either side), inside runs that the edge cuts
// (counts of 0 to 251 whose copies go on past it), and in runs of the space code's own
// bytes (spaces by the hundred), each under every variant.
TEST_F(AdaptiveEncodeBlocks, StretchesEndingAtTheBufferEdges) {
    const std::string filler = Text(11, 20000);
    constexpr size_t kEdge = 4096;
    std::vector<std::string> inputs;
    for (size_t at = kEdge - 2; at <= kEdge + 1; ++at) {
        for (const char *piece : {" x", "  x", "x\xE9y", "\xE9\xE9", " \xE9", "\r\n "}) {
            std::string s = filler;
            s.replace(at, std::strlen(piece), piece);
            inputs.push_back(s.substr(0, kEdge + 600));
        }
        for (size_t run : {3, 250, 251, 252, 300}) {
            std::string s = filler;
            s.replace(at - run / 2, run, std::string(run, 'q'));
            inputs.push_back(s.substr(0, kEdge + 600));
        }
    }
    inputs.push_back(std::string(5000, ' ') + "a" + std::string(127, ' ') + "b");
    inputs.push_back(std::string(70000, '\0') + Noise(3, 3000) + std::string(4095, 'z'));
    for (size_t i = 0; i < inputs.size(); ++i)
        for (const Cuts &cuts : {kWhole, Cuts{13}})
            ASSERT_NO_FATAL_FAILURE(Check(inputs[i], cuts, "input " + std::to_string(i)));
}

// The halving when one count reaches 255, with the other counts at every level below it:
// symbol k comes about half as often as symbol k - 1 (all 256 of them in the long input),
// so counts of 1 drop to 0 while the rest keep their order, many times over; and the same
// with a leading symbol that halves the counts every 255 uses or so.
TEST_F(AdaptiveEncodeBlocks, HalvingWithCountsAtEveryLevel) {
    std::mt19937 rng(12);
    std::string geometric;
    while (geometric.size() < 200000) {
        unsigned k = 0;
        while (k < 255 && rng() % 2) ++k;
        geometric.push_back(static_cast<char>(k));
    }
    std::string leader;
    for (size_t i = 0; i < 60000; ++i)
        leader.push_back(i % 3 ? 'e' : static_cast<char>(rng() % 40 + 'A'));
    for (const std::string &data : {geometric, leader})
        for (const Cuts &cuts : {kWhole, kManySizes})
            ASSERT_NO_FATAL_FAILURE(Check(data, cuts, "halving"));
}

TEST_F(AdaptiveEncodeBlocks, ReadsOfNoBytes) {
    ASSERT_NO_FATAL_FAILURE(Check(Text(1, 5000), {0, 100, 0, 7}, "zero-byte reads"));
}

}  // namespace
