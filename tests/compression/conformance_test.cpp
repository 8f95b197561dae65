// Conformance tables for compression and record framing: the byte formats each encoder
// produces and each decoder accepts (every byte value included), the run layer's counts,
// the model's halving, the setting in every state, the counters, and record framing in
// both directions on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "mem_chain.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

using namespace txf;
using namespace txftest;

namespace {

using Bytes = std::vector<uint8_t>;
using Vals = std::vector<int16_t>;

Vals Rep(size_t n, int16_t v) { return Vals(n, v); }
Vals Cat(std::initializer_list<Vals> parts) {
    Vals all;
    for (const Vals &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- Encoders --------------------------------------------------------------------------

struct EncodeCase {
    const char *name;
    uint16_t method;
    Vals input;  // reader chain values; the raw stream for method 8
    Bytes coded;
};

TEST(ConformanceEncoders, ProduceTheFormatByteForByte) {
    const EncodeCase cases[] = {
        // Method 1: runs at the 125 limit, eighth-bit bytes, record ends.
        {"one space", 1, {0x20}, {0x20}},
        {"two spaces", 1, {0x20, 0x20}, {0x82}},
        {"125 spaces", 1, Rep(125, 0x20), {0xFD}},
        {"126 spaces", 1, Rep(126, 0x20), {0xFD, 0x20}},
        {"127 spaces", 1, Rep(127, 0x20), {0xFD, 0x82}},
        {"250 spaces", 1, Rep(250, 0x20), {0xFD, 0xFD}},
        {"251 spaces then A", 1, Cat({Rep(251, 0x20), {0x41}}), {0xFD, 0xFD, 0x20, 0x41}},
        {"A 5 spaces B", 1, Cat({{0x41}, Rep(5, 0x20), {0x42}}), {0x41, 0x85, 0x42}},
        {"0x80", 1, {0x80}, {0xFE, 0x00}},
        {"0xE9", 1, {0xE9}, {0xFE, 0x69}},
        {"0xFF", 1, {0xFF}, {0xFE, 0x7F}},
        {"0xFE", 1, {0xFE}, {0xFE, 0x7E}},
        {"0x7F stays", 1, {0x7F, 0x00, 0x1F, 0x21}, {0x7F, 0x00, 0x1F, 0x21}},
        {"record end", 1, {0x41, EndOfRecord, EndOfRecord}, {0x41, 0xFF, 0xFF}},
        {"spaces before a record end", 1, {0x20, 0x20, EndOfRecord}, {0x82, 0xFF}},
        {"space run stopped by 0xE9", 1, {0x20, 0x20, 0x20, 0xE9}, {0x83, 0xFE, 0x69}},
        {"space run stopped by a record end", 1, {0x20, EndOfRecord, 0x20}, {0x20, 0xFF, 0x20}},
        // Method 2: runs of 3..223, tildes inside runs, values compared whole.
        {"two stay", 2, {0x2A, 0x2A}, {0x2A, 0x2A}},
        {"three", 2, Rep(3, 0x2A), {0x7E, 0x23, 0x2A}},
        {"four", 2, Rep(4, 0x2A), {0x7E, 0x24, 0x2A}},
        {"223", 2, Rep(223, 0x78), {0x7E, 0xFF, 0x78}},
        {"224", 2, Rep(224, 0x78), {0x7E, 0xFF, 0x78, 0x78}},
        {"225", 2, Rep(225, 0x78), {0x7E, 0xFF, 0x78, 0x78, 0x78}},
        {"226", 2, Rep(226, 0x78), {0x7E, 0xFF, 0x78, 0x7E, 0x23, 0x78}},
        {"300", 2, Rep(300, 0x78), {0x7E, 0xFF, 0x78, 0x7E, 0x6D, 0x78}},
        {"446", 2, Rep(446, 0x78), {0x7E, 0xFF, 0x78, 0x7E, 0xFF, 0x78}},
        {"one tilde", 2, {0x7E}, {0x7E, 0x21, 0x7E}},
        {"run of tildes", 2, Rep(3, 0x7E), {0x7E, 0x21, 0x7E, 0x7E, 0x21, 0x7E, 0x7E, 0x21, 0x7E}},
        {"tilde inside a run",
         2,
         {0x41, 0x41, 0x7E, 0x41, 0x41, 0x41},
         {0x41, 0x41, 0x7E, 0x21, 0x7E, 0x7E, 0x23, 0x41}},
        {"run of record ends", 2, Rep(3, EndOfRecord), {0x7E, 0x23, 0xFF}},
        {"0xFF and record ends differ", 2, {0xFF, EndOfRecord, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"record ends and 0xFF differ",
         2,
         {EndOfRecord, EndOfRecord, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"0x80..0xFF pass plain", 2, {0x80, 0xE9, 0xFE}, {0x80, 0xE9, 0xFE}},
        // Method 8: END_CODE and its 1-bit filling, or none at a byte boundary.
        {"empty", 8, {}, {}},
        {"one 0x00", 8, {0x00}, {0x0F, 0xFF}},
        {"0x00 0x01", 8, {0x00, 0x01}, {0x01}},
        // 0x78: position 120 (9 bits 110 111000), then position 0 twice, then the count 1
        // at position 1; 21 bits and END_CODE make 32.
        {"four 0x78", 8, Rep(4, 0x78), {0xDC, 0x00, 0x0F, 0xFF}},
        // 0xFF: position 255 (eleven bits ending in 0), END_CODE, two filling bits.
        {"one 0xFF", 8, {0xFF}, {0xFF, 0xDF, 0xFF}},
    };
    for (const EncodeCase &c : cases) {
        MemChain io;
        io.in = c.input;
        io.raw.assign(c.input.begin(), c.input.end());
        CompressState cs = FreshState(c.method);
        EXPECT_EQ(EncodeAll(cs, io), c.coded) << c.name;
        // The end is reported again on every later call.
        EXPECT_EQ(EncodeNext(cs, io), EndOfFile) << c.name;
        EXPECT_EQ(EncodeNext(cs, io), EndOfFile) << c.name;
    }
}

// The values the run layer hands to the frequency code (symbols and counts).
Vals RunValues(const Vals &raw) {
    MemChain io;
    io.raw.assign(raw.begin(), raw.end());
    CompressState cs = FreshState(COMPRESS_RAW);
    Vals out;
    for (int16_t v; (v = adaptive_detail::RunLayerNext(cs, io)) >= 0;) out.push_back(v);
    return out;
}

TEST(ConformanceEncoders, RunLayerCounts) {
    const Vals seq = {0x41, 0x41, 0x41, 250};
    struct {
        const char *name;
        Vals raw;
        Vals values;
    } cases[] = {
        {"1000 bytes 0x41", Rep(1000, 0x41), Cat({seq, seq, seq, {0x41, 0x41, 0x41, 238}})},
        {"exactly three: the count 0 still goes", Rep(3, 0x41), {0x41, 0x41, 0x41, 0}},
        {"three then other", {0x41, 0x41, 0x41, 0x42}, {0x41, 0x41, 0x41, 0, 0x42}},
        {"four, the count stopped by the end", Rep(4, 0x78), {0x78, 0x78, 0x78, 1}},
        {"253: the count reaches 250", Rep(253, 0x41), seq},
        {"254: the 251st copy begins a new sequence", Rep(254, 0x41), Cat({seq, {0x41}})},
        // After a count the next symbol is not compared with the one before the count.
        {"count then the same symbol twice",
         Cat({Rep(4, 0x41), {0x42}, Rep(2, 0x42)}),
         {0x41, 0x41, 0x41, 1, 0x42, 0x42, 0x42, 0}},
        {"pairs do not count", {1, 1, 2, 2, 1, 1}, {1, 1, 2, 2, 1, 1}},
    };
    for (const auto &c : cases) EXPECT_EQ(RunValues(c.raw), c.values) << c.name;
}

// A count reaching 255 halves every count, rounding down, without reordering.
TEST(ConformanceEncoders, HalvingAt255) {
    CompressState cs = FreshState(COMPRESS_RAW);
    for (int i = 0; i < 3; ++i) UpdateFreq(cs, cs.freqPos[9]);  // symbol 9: 3
    for (int i = 0; i < 254; ++i) UpdateFreq(cs, cs.freqPos[5]);
    EXPECT_EQ(cs.freqList[0].symbol, 5);
    EXPECT_EQ(cs.freqList[0].count, 254);
    EXPECT_EQ(cs.freqList[1].symbol, 9);
    EXPECT_EQ(cs.freqList[1].count, 3);
    UpdateFreq(cs, 0);  // 255: halve
    EXPECT_EQ(cs.freqList[0].count, 127);
    EXPECT_EQ(cs.freqList[1].count, 1);
    EXPECT_EQ(cs.freqList[1].symbol, 9);
    for (int i = 2; i < 256; ++i) EXPECT_EQ(cs.freqList[i].count, 0) << i;
    // The model goes on correctly from the halved counts: symbol 9 now passes no one.
    UpdateFreq(cs, 1);
    EXPECT_EQ(cs.freqList[1].symbol, 9);
    EXPECT_EQ(cs.freqList[1].count, 2);
    // A symbol reaching 255 from a lower place is moved up first, then all are halved.
    CompressState m = FreshState(COMPRESS_RAW);
    for (int i = 0; i < 254; ++i) UpdateFreq(m, m.freqPos[1]);
    for (int i = 0; i < 254; ++i) UpdateFreq(m, m.freqPos[2]);
    EXPECT_EQ(m.freqList[1].symbol, 2);
    UpdateFreq(m, 1);
    EXPECT_EQ(m.freqList[0].symbol, 2);
    EXPECT_EQ(m.freqList[0].count, 127);
    EXPECT_EQ(m.freqList[1].symbol, 1);
    EXPECT_EQ(m.freqList[1].count, 127);
    EXPECT_EQ(m.freqPos[2], 0);
    EXPECT_EQ(m.freqPos[1], 1);
}

// The model update of any position sequence (the decoder takes whatever positions the
// stream names) agrees with the rule stepped out entry by entry.
TEST(ConformanceEncoders, ModelUpdateOfAnyPositions) {
    CompressState cs = FreshState(COMPRESS_RAW);
    FreqEntry ref[256];
    for (int i = 0; i < 256; ++i) ref[i] = {0, static_cast<uint8_t>(i)};
    uint32_t x = 12345;
    for (int step = 0; step < 40000; ++step) {
        x = x * 1103515245u + 12345u;
        // Mostly the front positions, so counts climb to 255 and halve.
        uint16_t r = static_cast<uint16_t>((x >> 16) % (x & 0x100 ? 256 : 6));
        UpdateFreq(cs, r);
        unsigned c = ++ref[r].count;
        if (r > 0 && ref[r - 1].count < c) {
            unsigned t = r - 1u;
            while (t > 0 && ref[t - 1].count < c) --t;
            std::swap(ref[t], ref[r]);
            if (c == 255)
                for (FreqEntry &e : ref) e.count = static_cast<uint8_t>(e.count / 2);
        } else if (r == 0 && c == 255) {
            for (FreqEntry &e : ref) e.count = static_cast<uint8_t>(e.count / 2);
        }
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(cs.freqList[i].count, ref[i].count) << step << " " << i;
            ASSERT_EQ(cs.freqList[i].symbol, ref[i].symbol) << step << " " << i;
            ASSERT_EQ(cs.freqPos[cs.freqList[i].symbol], i) << step;
        }
    }
}

// ---- Decoders --------------------------------------------------------------------------

struct DecodeCase {
    const char *name;
    uint16_t method;
    Bytes coded;
    Vals out;  // values given to the writer chain (methods 1, 2, 4) or stream (8)
    long taken;
    uint32_t bytesOut;
};

void CheckDecode(const DecodeCase &c) {
    MemChain io;
    CompressState cs = FreshState(c.method);
    EXPECT_EQ(DecodeAll(cs, io, c.coded), c.taken) << c.name;
    if (c.method == COMPRESS_RAW)
        EXPECT_EQ(Vals(io.rawOut.begin(), io.rawOut.end()), c.out) << c.name;
    else
        EXPECT_EQ(io.out, c.out) << c.name;
    EXPECT_EQ(cs.bytesOut, c.bytesOut) << c.name;
}

TEST(ConformanceDecoders, SpaceCodeEveryByteValue) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0xFE) continue;
        Vals out;
        if (b < 0x80)
            out = {static_cast<int16_t>(b)};
        else if (b == 0xFF)
            out = {EndOfRecord};
        else
            out = Rep(static_cast<size_t>(b & 0x7F), 0x20);  // 0x80 none, 0x81 one space
        CheckDecode(
            {"byte", 1, {static_cast<uint8_t>(b)}, out, 1, static_cast<uint32_t>(out.size())});
    }
    for (int b = 0; b < 256; ++b)
        CheckDecode(
            {"0xFE b", 1, {0xFE, static_cast<uint8_t>(b)}, {static_cast<int16_t>(b | 0x80)}, 2, 1});
    CheckDecode({"A 0x85", 1, {0x41, 0x85}, Cat({{0x41}, Rep(5, 0x20)}), 2, 6});
}

TEST(ConformanceDecoders, RepeatCodeCounts) {
    const DecodeCase cases[] = {
        {"plain bytes", 2, {0x00, 0x7D, 0x7F, 0xFF}, {0x00, 0x7D, 0x7F, 0xFF}, 4, 4},
        {"four asterisks", 2, {0x7E, 0x24, 0x2A}, Rep(4, 0x2A), 3, 4},
        {"one tilde", 2, {0x7E, 0x21, 0x7E}, {0x7E}, 3, 1},
        {"k 0x20 is 256", 2, {0x7E, 0x20, 0x41}, Rep(256, 0x41), 3, 256},
        {"k 0x1F is 255", 2, {0x7E, 0x1F, 0x41}, Rep(255, 0x41), 3, 255},
        {"k 0x00 is 224", 2, {0x7E, 0x00, 0x41}, Rep(224, 0x41), 3, 224},
        {"k 0x22 is 2", 2, {0x7E, 0x22, 0x41}, Rep(2, 0x41), 3, 2},
        {"k 0x7E", 2, {0x7E, 0x7E, 0x7E}, Rep(0x5E, 0x7E), 3, 0x5E},
        {"k 0xFF is 223", 2, {0x7E, 0xFF, 0x00}, Rep(223, 0x00), 3, 223},
        {"cut inside a code", 2, {0x7E, 0x23}, {}, 2, 0},
    };
    for (const DecodeCase &c : cases) CheckDecode(c);
    for (int b = 0; b < 256; ++b) {
        if (b == 0x7E) continue;
        CheckDecode({"plain", 2, {static_cast<uint8_t>(b)}, {static_cast<int16_t>(b)}, 1, 1});
        size_t n = static_cast<uint8_t>(b - 32);
        if (n == 0) n = 256;
        CheckDecode({"every k",
                     2,
                     {0x7E, static_cast<uint8_t>(b), 0x58},
                     Rep(n, 0x58),
                     3,
                     static_cast<uint32_t>(n)});
    }
}

// Emits the code of value v in the encoder's model, keeping both models in step.
struct BitWriter {
    CompressState cs = FreshState(COMPRESS_RAW);
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    void Bits(uint16_t word, int length) {
        for (int i = 0; i < length; ++i) {
            acc = (acc << 1) | ((word >> (15 - i)) & 1u);
            if (++bits == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    }
    void Value(uint16_t v) {
        uint16_t r = cs.freqPos[v];
        Bits(PosCodeWord[r], PosCodeLength[r]);
        UpdateFreq(cs, r);
    }
};

TEST(ConformanceDecoders, AdaptiveCountsTheEncoderNeverSends) {
    for (uint16_t n : {0, 1, 250, 251, 252, 253, 254, 255}) {
        BitWriter w;
        for (int i = 0; i < 3; ++i) w.Value(0x41);
        w.Value(n);
        w.Value(0x42);
        w.Bits(END_CODE, EndCodeLength);
        while (w.bits) w.Bits(0x8000, 1);
        MemChain io;
        CompressState cs = FreshState(COMPRESS_RAW);
        long taken = DecodeAll(cs, io, w.out);
        EXPECT_EQ(taken, static_cast<long>(w.out.size()) - 1) << n;
        Bytes want = Cat({Bytes(3u + n, 0x41), {0x42}});
        EXPECT_EQ(io.rawOut, want) << n;
        EXPECT_EQ(cs.bytesOut, 0u) << "method 8 leaves bytesOut at 0";
    }
}

TEST(ConformanceDecoders, AdaptiveEndCodeRefusesItsByteAndAllAfter) {
    // 0x00: four zero bits, then END_CODE in the rest of this byte and the next.
    MemChain io;
    CompressState cs = FreshState(COMPRESS_RAW);
    EXPECT_EQ(AdaptiveDecodePut(cs, io, 0x0F), 0x0F);
    EXPECT_EQ(AdaptiveDecodePut(cs, io, 0xFF), EndOfFile);
    for (int b : {0x00, 0x55, 0xFF})
        EXPECT_EQ(AdaptiveDecodePut(cs, io, static_cast<uint8_t>(b)), EndOfFile);
    EXPECT_EQ(io.rawOut, Bytes({0x00}));
    // END_CODE completed inside a byte with bits left after it: the byte is not taken.
    BitWriter w;
    w.Value(0x41);  // position 0x41: class 6, 9 bits
    w.Bits(END_CODE, EndCodeLength);
    w.Bits(0x0000, 4);  // 20 + 4 bits: the rest of the last byte is zeros
    MemChain io2;
    CompressState cs2 = FreshState(COMPRESS_RAW);
    EXPECT_EQ(DecodeAll(cs2, io2, Cat({w.out, {0x12, 0x34}})), 2);
    EXPECT_EQ(io2.rawOut, Bytes({0x41}));
    // Position 255 (a 0 as eleventh bit) is a symbol, not the end.
    // The five zero bits after it are position 0 (by then 0xFF) and a partial class.
    CheckDecode({"position 255", 8, {0xFF, 0xC0}, {0xFF, 0xFF}, 2, 0});
}

TEST(ConformanceDecoders, TextMethodCountsThroughTheSpaceDecoder) {
    BitWriter w;
    w.cs = FreshState(COMPRESS_TEXT);
    for (uint16_t v : {0x41, 0x85, 0xFE, 0x69, 0xFF}) w.Value(v);
    w.Bits(END_CODE, EndCodeLength);
    while (w.bits) w.Bits(0x8000, 1);
    MemChain io;
    CompressState cs = FreshState(COMPRESS_TEXT);
    EXPECT_EQ(DecodeAll(cs, io, w.out), static_cast<long>(w.out.size()) - 1);
    EXPECT_EQ(io.out, Cat({{0x41}, Rep(5, 0x20), {0xE9, EndOfRecord}}));
    EXPECT_EQ(io.rawOut, Bytes());
    EXPECT_EQ(cs.bytesOut, io.out.size());
}

}  // namespace

// ---- On files --------------------------------------------------------------------------

namespace {

using Str = std::string;

Str S(std::initializer_list<int> bytes) {
    Str s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}
Str Word(size_t n) { return S({static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF)}); }

class Conformance : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
    uint16_t Open(const Str &content, uint16_t textFlags = 0) {
        writeHostFile("IN.DAT", content);
        Str name = "C:\\IN.DAT";
        uint16_t h = TXFILEOPEN(name.data(), 0);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        return h;
    }
    uint16_t Create(uint16_t textFlags = 0) {
        Str name = "C:\\OUT.DAT";
        uint16_t h = TXFILECREATE(name.data(), 1);
        EXPECT_NE(h, 0);
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        return h;
    }
    Str Read(uint16_t h, std::vector<char> &buf, uint16_t count, int16_t *rc = nullptr) {
        uint16_t got = 0xFFFF;
        int16_t r = TXFILEREAD(h, buf.data(), count, &got);
        if (rc) *rc = r;
        return Str(buf.data(), r ? got : 0);
    }
    int16_t Write(uint16_t h, const Str &bytes, uint16_t *got) {
        return TXFILEWRITE(h, bytes.data(), static_cast<uint16_t>(bytes.size()), got);
    }
};

TEST_F(Conformance, SetCompressionInEveryState) {
    struct {
        const char *name;
        std::vector<uint16_t> before;  // methods set first (each must succeed)
        uint16_t method;
        int16_t rc;
        uint16_t error;  // recorded, 0 when none
    } cases[] = {
        {"off on a plain file", {}, 0, 0, 0},
        {"each method on a plain file", {}, 1, 0, 0},
        {"2", {}, 2, 0, 0},
        {"4", {}, 4, 0, 0},
        {"8", {}, 8, 0, 0},
        {"32", {}, 32, 0, 0},
        {"an unknown value is kept", {}, 3, 0, 0},
        {"1 twice", {1}, 1, 13, 13},
        {"8 after 1", {1}, 8, 13, 13},
        {"32 after 1", {1}, 32, 13, 13},
        {"1 after 32", {32}, 1, 13, 13},
        {"32 after 32", {32}, 32, 13, 13},
        {"off after 1", {1}, 0, 0, 0},
        {"1 after 1 and off", {1, 0}, 2, 0, 0},
        {"off after 32", {32}, 0, 0, 0},
        {"1 after 32 and off", {32, 0}, 1, 13, 13},
        {"off twice", {0}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        uint16_t h = Open("abc");
        for (uint16_t m : c.before) ASSERT_EQ(TXFILESETCOMPRESSION(h, m), 0) << c.name;
        TXFILEERRORCLEAR();
        EXPECT_EQ(TXFILESETCOMPRESSION(h, c.method), c.rc) << c.name;
        EXPECT_EQ(TXFILEERRORVAL(), c.error) << c.name;
        TXFILECLOSE(h);
    }
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETCOMPRESSION(0, 1), 11);
    EXPECT_EQ(TXFILEERRORVAL(), 11);
}

// The first setting stays after a refused second one: method 1 still codes spaces.
TEST_F(Conformance, RefusedSettingKeepsTheFirst) {
    std::vector<char> buf(64);
    uint16_t h = Open("A  B");
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 1), 0);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, 2), 13);
    EXPECT_EQ(Read(h, buf, 64), S({0x41, 0x82, 0x42}));
    // The caller's count is the coded bytes; the file's count the bytes read from it.
    EXPECT_EQ(TXFILEGETBYTESREAD(h, 1), 3u);
    EXPECT_EQ(TXFILEGETBYTESREAD(h, 0), 4u);
    TXFILECLOSE(h);
    // After off, the file reads plainly again.
    h = Open("A  B");
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 1), 0);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 0), 0);
    EXPECT_EQ(Read(h, buf, 64), "A  B");
    TXFILECLOSE(h);
}

TEST_F(Conformance, UnknownMethodFailsEveryTransferWithError9) {
    std::vector<char> buf(64);
    for (uint16_t method : {3, 5, 16, 64, 0xFFFF}) {
        uint16_t h = Open("data");
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0) << method;
        for (uint16_t count : {10, 0}) {
            TXFILEERRORCLEAR();
            int16_t rc = 1;
            EXPECT_EQ(Read(h, buf, count, &rc), "") << method;
            EXPECT_EQ(rc, 0) << method << " count " << count;
            EXPECT_EQ(TXFILEERRORVAL(), 9) << method << " count " << count;
        }
        TXFILECLOSE(h);
        h = Create();
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        TXFILEERRORCLEAR();
        uint16_t got = 7;
        EXPECT_EQ(Write(h, "xy", &got), 0);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(TXFILEERRORVAL(), 9);
        TXFILECLOSE(h);
        EXPECT_EQ(readHostFile("OUT.DAT"), "");
    }
}

// Selector 2: the caller's bytes without a method; with one, the file's bytes, or the
// decoders' count when the file has text mode.
TEST_F(Conformance, BytesWrittenSelector2) {
    struct {
        const char *name;
        uint16_t method;
        uint16_t textFlags;
        Str stream;
        uint32_t selector2;
    } cases[] = {
        {"no method", 0, 0, "abc", 3},
        {"no method, text", 0, TM_EOL_AS_CRLF, "ab\xff", 3},
        {"method 1, plain: file bytes", 1, 0, S({0x41, 0x85, 0xFF}), 7},
        {"method 1, text: bytesOut", 1, TM_EOL_AS_CRLF, S({0x41, 0x85, 0xFF}), 7},
        {"method 2, plain", 2, 0, S({0x7E, 0x24, 0x2A, 0x41}), 5},
        {"method 2, text", 2, TM_EOL_AS_CRLF, S({0x7E, 0x24, 0x2A, 0x41}), 5},
        {"records", 32, TM_EOL_AS_CRLF, Word(2) + "AB" + Word(1) + "C" + S({0}), 5},
    };
    for (const auto &c : cases) {
        uint16_t h = Create(c.textFlags);
        if (c.method) {
            ASSERT_EQ(TXFILESETCOMPRESSION(h, c.method), 0);
        }
        uint16_t got = 0;
        ASSERT_EQ(Write(h, c.stream, &got), 1) << c.name;
        EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 2), c.selector2) << c.name;
        TXFILECLOSE(h);
    }
    EXPECT_EQ(readHostFile("OUT.DAT"), "AB\r\nC\r\n");
    // A record end reaches a plain file as the byte 0xFF.
    {
        uint16_t h = Create();
        ASSERT_EQ(TXFILESETCOMPRESSION(h, 1), 0);
        uint16_t got = 0;
        ASSERT_EQ(Write(h, S({0x41, 0x85, 0xFF}), &got), 1);
        EXPECT_EQ(got, 3);
        TXFILECLOSE(h);
        EXPECT_EQ(readHostFile("OUT.DAT"), "A     \xff");
    }
    // Under text mode the decoders' count is the bytes before the line-end conversion:
    // the record end counts one, the file gets CR LF.
    uint16_t h = Create(TM_EOL_AS_CRLF);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 1), 0);
    uint16_t got = 0;
    ASSERT_EQ(Write(h, S({0x41, 0xFF, 0x42, 0xFF}), &got), 1);
    EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 2), 4u);
    EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 1), 6u);
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("OUT.DAT"), "A\r\nB\r\n");
    // Method 8 does not count what it writes; under text mode selector 2 shows 0.
    h = Create(TM_EOL_AS_CRLF);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 8), 0);
    ASSERT_EQ(Write(h, S({0x01}), &got), 1);
    EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 2), 0u);
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("OUT.DAT"), S({0x00, 0x01}));
}

// A failure below the coders fails the call with the error the failing layer recorded,
// nothing reported and the caller's counters unchanged: a DOS read error on reading, a
// full disk on writing.
TEST_F(Conformance, FailuresBelowTheCodersFailTheCall) {
    std::vector<char> buf(65534);
    Str file(6000, 'x');
    for (size_t i = 0; i < file.size(); i += 7) file[i] = ' ';
    // The error a plain read of the same file gives when its second block fails.
    uint16_t h = Open(file);
    txfile_host_fail_dos_call(2);
    int16_t rc = 1;
    Read(h, buf, 65534, &rc);
    txfile_host_fail_dos_call(0);
    ASSERT_EQ(rc, 0);
    uint16_t readError = TXFILEERRORVAL();
    ASSERT_NE(readError, 0);
    TXFILECLOSE(h);
    for (uint16_t method : {1, 2, 4, 8, 32}) {
        TXFILEERRORCLEAR();
        h = Open(file, method == 32 ? TM_LF_ENDS_LINE : 0);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        txfile_host_fail_dos_call(2);
        uint16_t got = 0xFFFF;
        EXPECT_EQ(TXFILEREAD(h, buf.data(), 65534, &got), 0) << method;
        txfile_host_fail_dos_call(0);
        EXPECT_EQ(got, 0) << method;
        EXPECT_EQ(TXFILEERRORVAL(), readError) << method;
        EXPECT_EQ(TXFILEGETBYTESREAD(h, 1), 0u) << method;
        TXFILECLOSE(h);
    }
    // Streams that expand to more than the disk holds.
    auto coded = [](uint16_t method, size_t n) {
        MemChain io;
        io.in = Rep(n, 0x78);
        io.raw.assign(n, 0x78);
        CompressState cs = FreshState(method);
        Bytes c = EncodeAll(cs, io);
        return Str(c.begin(), c.end());
    };
    const std::pair<uint16_t, Str> streams[] = {
        {1, Str(40, '\xfd')},
        {2, coded(2, 6000)},
        {4, coded(4, 6000)},
        {8, coded(8, 6000)},
        {32, Word(6000) + Str(6000, 'w')},
    };
    for (const auto &[method, stream] : streams) {
        txfile_host_set_quota('C', 1000);
        h = Create();
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        TXFILEERRORCLEAR();
        uint16_t got = 0xFFFF;
        EXPECT_EQ(Write(h, stream, &got), 0) << method;
        EXPECT_EQ(got, 0) << method;
        EXPECT_EQ(TXFILEERRORVAL(), 12) << method;
        // Selector 2 is the caller's count only for records; for a method, the file's.
        if (method == 32) {
            EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 2), 0u);
        }
        TXFILECLOSE(h);
        txfile_host_set_quota('C', -1);
    }
}

// End of record from a text-mode source: method 1 codes it 0xFF, method 2 delivers the
// value's low eight bits and keeps it apart from a real 0xFF byte.
TEST_F(Conformance, RecordEndsFromTextModeSource) {
    std::vector<char> buf(256);
    uint16_t h = Open("A\n\n\nB\xff", TM_LF_ENDS_LINE);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 1), 0);
    EXPECT_EQ(Read(h, buf, 256), S({0x41, 0xFF, 0xFF, 0xFF, 0x42, 0xFE, 0x7F}));
    TXFILECLOSE(h);
    h = Open("A\n\n\nB\xff\xff\n", TM_LF_ENDS_LINE);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 2), 0);
    EXPECT_EQ(Read(h, buf, 256), S({0x41, 0x7E, 0x23, 0xFF, 0x42, 0xFF, 0xFF, 0xFF}));
    TXFILECLOSE(h);
    // Written back, method 2 expands 0xFF as the plain byte; method 1 as a line end.
    for (uint16_t method : {2, 1}) {
        h = Create(TM_EOL_AS_LF);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        uint16_t got = 0;
        ASSERT_EQ(Write(h, S({0x41, 0xFF, 0x42}), &got), 1);
        TXFILECLOSE(h);
        EXPECT_EQ(readHostFile("OUT.DAT"), method == 2 ? "A\xff"
                                                         "B"
                                                       : "A\nB")
            << method;
    }
}

// ---- Record framing ----------------------------------------------------------------------

TEST_F(Conformance, RecordReadLayout) {
    struct {
        const char *name;
        Str content;
        Str stream;
    } cases[] = {
        {"length word little-endian", Str(258, 'x') + "\n", Word(258) + Str(258, 'x')},
        {"odd length padded", "abc\n", Word(3) + "abc" + S({0})},
        {"empty line in the middle", "a\n\nb",
         Word(1) + "a" + S({0}) + Word(0) + Word(1) + "b" + S({0})},
        {"no record after the last line end", "ab\n", Word(2) + "ab"},
        {"without a line end, one record", "ab", Word(2) + "ab"},
        {"empty file", "", ""},
    };
    for (const auto &c : cases) {
        uint16_t h = Open(c.content, TM_LF_ENDS_LINE);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
        std::vector<char> buf(1000);
        EXPECT_EQ(Read(h, buf, 1000), c.stream) << c.name;
        EXPECT_EQ(Read(h, buf, 1000), "") << c.name;
        TXFILECLOSE(h);
    }
    // Without text mode or translation the whole file, line ends too, is one record.
    uint16_t h = Open("a\nb\n");
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
    std::vector<char> buf(100);
    EXPECT_EQ(Read(h, buf, 100), Word(4) + "a\nb\n");
    TXFILECLOSE(h);
}

// A read that fails inside a record whose length it has not delivered (a record longer
// than 32767 bytes, a DOS read error) leaves no bytes to carry: later reads of the file
// are refused with error 9 instead of copying from a stale place, and the file closes.
TEST_F(Conformance, ReadsAfterAFailureInsideARecordAreRefused) {
    for (uint16_t count : {65534, 1000}) {
        uint16_t h = Open(Str(40000, 'r') + "\nok\n", TM_LF_ENDS_LINE);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
        std::vector<char> buf(65534, 0);
        int16_t rc = 1;
        Read(h, buf, count, &rc);
        EXPECT_EQ(rc, 0) << count;
        EXPECT_EQ(TXFILEERRORVAL(), 17) << count;
        for (int i = 0; i < 2; ++i) {
            TXFILEERRORCLEAR();
            EXPECT_EQ(Read(h, buf, count, &rc), "") << count;
            EXPECT_EQ(rc, 0) << count;
            EXPECT_EQ(TXFILEERRORVAL(), 9) << count;
        }
        EXPECT_EQ(TXFILECLOSE(h), 1);
    }
    // The second block of a 5000-byte line cannot be read.
    uint16_t h = Open(Str(5000, 'd') + "\n", TM_LF_ENDS_LINE);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
    std::vector<char> buf(6000, 0);
    txfile_host_fail_dos_call(2);
    int16_t rc = 1;
    Read(h, buf, 6000, &rc);
    txfile_host_fail_dos_call(0);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(TXFILEERRORVAL(), 0);
    TXFILEERRORCLEAR();
    EXPECT_EQ(Read(h, buf, 6000, &rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(TXFILEERRORVAL(), 9);
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

// Random files of short, empty and long lines (long ones rescanned across the stream's
// blocks; CR LF line ends in every other file), read with buffers that only ever grow, as callers
// must pass them: the stream is the lines framed, whatever the sizes.
TEST_F(Conformance, RecordReadsWithGrowingBuffers) {
    uint32_t x = 99;
    auto rnd = [&x](uint32_t n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<Str> lines(1 + rnd(30));
        Str content, want;
        for (Str &l : lines) {
            size_t n = rnd(4) == 0 ? rnd(6000) : rnd(40);
            for (size_t i = 0; i < n; ++i) l += static_cast<char>('A' + rnd(26));
            content += l + (round % 2 ? "\r\n" : "\n");
            want += Word(l.size()) + l + (l.size() % 2 ? S({0}) : "");
        }
        uint16_t h = Open(content, round % 2 ? TM_CRLF_ENDS_LINE : TM_LF_ENDS_LINE);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
        std::vector<char> buf(9000, 0);
        uint16_t size = static_cast<uint16_t>(2 + rnd(200));
        Str got;
        for (int guard = 0; guard < 100000; ++guard) {
            int16_t rc = 0;
            Str piece = Read(h, buf, size, &rc);
            ASSERT_EQ(rc, 1) << round << " error " << TXFILEERRORVAL();
            if (piece.empty()) break;
            got += piece;
            if (rnd(5) == 0)
                size = static_cast<uint16_t>(std::min<uint32_t>(9000, size + rnd(500)));
        }
        TXFILECLOSE(h);
        ASSERT_EQ(got, want) << round;
    }
}

TEST_F(Conformance, RecordWriteLengthWords) {
    struct {
        const char *name;
        Str stream;
        int16_t rc;
        uint16_t got;
        uint16_t error;
        Str file;
    } cases[] = {
        {"32767 accepted", Word(32767) + Str(32767, 'q') + S({0}), 1, 32768, 0,
         Str(32767, 'q') + "\n"},
        {"0x8000", S({0x00, 0x80}), 0, 0, 17, ""},
        {"0xFFFE", S({0xFE, 0xFF}), 0, 0, 17, ""},
        {"0xFFFF ends", S({0xFF, 0xFF}) + Word(1) + "a", 1, 0, 0, ""},
        {"end after a record", Word(1) + "a" + S({0}) + S({0xFF, 0xFF, 1, 2, 3}), 1, 2, 0, "a\n"},
        {"big-endian is not read", S({0x00, 0x02}) + "ab", 1, 2, 0, "ab"},
        {"zero-length record", Word(0) + Word(0), 1, 2, 0, "\n\n"},
        {"one byte left for a length word", Word(1) + "a" + S({0}) + S({0x01}), 0, 0, 0, "a\n"},
    };
    for (const auto &c : cases) {
        uint16_t h = Create(TM_EOL_AS_LF);
        ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
        TXFILEERRORCLEAR();
        uint16_t got = 0xFFFF;
        EXPECT_EQ(Write(h, c.stream, &got), c.rc) << c.name;
        EXPECT_EQ(got, c.got) << c.name;
        EXPECT_EQ(TXFILEERRORVAL(), c.error) << c.name;
        TXFILECLOSE(h);
        EXPECT_EQ(readHostFile("OUT.DAT"), c.file) << c.name;
    }
}

// One record of 1001 bytes read 50 bytes at a time and written back one byte at a time.
TEST_F(Conformance, RecordAcrossManyReadsAndWrites) {
    Str line;
    for (int i = 0; i < 1001; ++i) line += static_cast<char>('a' + i % 26);
    uint16_t h = Open(line + "\nxy\n", TM_LF_ENDS_LINE);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
    std::vector<char> buf(50);
    Str stream;
    for (Str piece; !(piece = Read(h, buf, 50)).empty();) stream += piece;
    TXFILECLOSE(h);
    ASSERT_EQ(stream, Word(1001) + line + S({0}) + Word(2) + "xy");

    h = Create(TM_EOL_AS_LF);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, 32), 0);
    size_t total = 0;
    for (size_t i = 0; i < stream.size();) {
        size_t n = (i == 0 || i == 1004) ? 2 : 1;  // length words whole
        uint16_t got = 0;
        ASSERT_EQ(Write(h, stream.substr(i, n), &got), 1) << i;
        total += got;
        i += n;
    }
    TXFILECLOSE(h);
    EXPECT_EQ(total, 1001u + 1 + 2 + 1);
    EXPECT_EQ(readHostFile("OUT.DAT"), line + "\nxy\n");
}

}  // namespace
