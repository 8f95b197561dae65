// The encoders and decoders of methods 1, 2, 4 and 8 over in-memory chains: the
// byte-exact examples of the formats, the prefix code, a reference model of the adaptive
// code, failures, and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mem_chain.h"

using namespace txf;
using namespace txftest;

namespace {

using Bytes = std::vector<uint8_t>;
using Vals = std::vector<int16_t>;

// Fills both ends of the chain with the same values, so a test need not care whether the method
// under test reads values from `io.in` or bytes from `io.raw`. The state is fresh on each call, so
// no run or symbol count carries over from one case to the next.
Bytes Encode(uint16_t method, const Vals &values) {
    MemChain io;
    io.in = values;
    io.raw.assign(values.begin(), values.end());
    CompressState cs = FreshState(method);
    return EncodeAll(cs, io);
}

Vals Rep(size_t n, int16_t v) { return Vals(n, v); }

// The order of the parts is kept. Calls mix braced literals with `Rep` to write long runs
// compactly.
Vals Cat(std::initializer_list<Vals> parts) {
    Vals all;
    for (const Vals &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- Method 1 ----------------------------------------------------------------------

struct CodeCase {
    const char *name;
    // The plain side of the pair: what the encoder is fed, and what the decoder must hand out.
    Vals input;
    Bytes coded;
};

TEST(SpaceCode, EncodesTheFormat) {
    // A run of 2 to 125 spaces becomes one byte, 0x80 plus the length: 5 gives 0x85 and 125 gives
    // 0xFD. A longer run is split, so 251 is 125 + 125 + 1, and the single space left over stays
    // 0x20. Bytes from 0x80 up take two bytes, 0xFE and the low seven bits, so 0xE9 becomes 0xFE
    // 0x69. That leaves 0xFF free to mean the end of a record.
    const CodeCase cases[] = {
        {"five spaces", Cat({{0x41}, Rep(5, 0x20), {0x42}}), {0x41, 0x85, 0x42}},
        {"one space", {0x20}, {0x20}},
        {"two spaces", {0x20, 0x20}, {0x82}},
        {"125 spaces", Rep(125, 0x20), {0xFD}},
        {"126 spaces", Rep(126, 0x20), {0xFD, 0x20}},
        {"251 spaces", Rep(251, 0x20), {0xFD, 0xFD, 0x20}},
        {"eighth bit", {0xE9}, {0xFE, 0x69}},
        {"0x80 and 0xFF", {0x80, 0xFF}, {0xFE, 0x00, 0xFE, 0x7F}},
        {"record ends", {0x41, EndOfRecord, EndOfRecord}, {0x41, 0xFF, 0xFF}},
        {"space before end of record", {0x20, EndOfRecord}, {0x20, 0xFF}},
        {"space before eighth bit", {0x20, 0x20, 0xE9}, {0x82, 0xFE, 0x69}},
        {"empty", {}, {}},
    };
    for (const CodeCase &c : cases) EXPECT_EQ(Encode(COMPRESS_SPACES, c.input), c.coded) << c.name;
}

TEST(SpaceCode, DecodesTheFormat) {
    // The decoder accepts more than the encoder makes. After 0xFE any byte is taken and gets its
    // top bit set, so 0xFF stays 0xFF. 0x80 and 0x81 stand for runs of zero and one space, which
    // together give a single space.
    const CodeCase cases[] = {
        {"five spaces", Cat({{0x41}, Rep(5, 0x20), {0x42}}), {0x41, 0x85, 0x42}},
        {"escaped byte", {0xE9}, {0xFE, 0x69}},
        {"escape takes any byte", {0xFF, 0xFE}, {0xFE, 0xFF, 0xFE, 0xFE}},
        {"end of record", {EndOfRecord}, {0xFF}},
        {"0x80 and 0x81", {0x20}, {0x80, 0x81}},
        {"longest run", Rep(125, 0x20), {0xFD}},
    };
    for (const CodeCase &c : cases) {
        CompressState cs = FreshState(COMPRESS_SPACES);
        MemChain io;
        // The result is the number of coded bytes taken, not the number of values handed on, so it
        // must equal the length of the coded input.
        EXPECT_EQ(DecodeAll(cs, io, c.coded), static_cast<long>(c.coded.size())) << c.name;
        EXPECT_EQ(io.out, c.input) << c.name;
    }
}

TEST(SpaceCode, CountsTheBytesItHandsOn) {
    CompressState cs = FreshState(COMPRESS_SPACES);
    MemChain io;
    DecodeAll(cs, io, {0x41, 0x85});
    // One for the letter and five for the run 0x85: the counter follows the expanded side,
    // although two bytes went in.
    EXPECT_EQ(cs.bytesOut, 6u);
}

TEST(SpaceCode, EscapeMaySpanTwoWrites) {
    CompressState cs = FreshState(COMPRESS_SPACES);
    MemChain io;
    // The 0xFE counts as taken although nothing comes out yet. The pending escape has to live in
    // `cs`, because the byte it applies to arrives in a later call.
    EXPECT_EQ(DecodeAll(cs, io, {0xFE}), 1);
    EXPECT_TRUE(io.out.empty());
    EXPECT_EQ(DecodeAll(cs, io, {0x69}), 1);
    EXPECT_EQ(io.out, Vals{0xE9});
}

// ---- Method 2 ----------------------------------------------------------------------

TEST(RepeatCode, EncodesTheFormat) {
    // A run of three or more becomes 0x7E, 0x20 plus the length, and the byte. The longest run is
    // 223, since 0x20 + 223 is 0xFF; 300 splits into 223 and 77, and 77 + 0x20 is 0x6D. A lone
    // tilde must be written as a run of one, or the decoder would take it for the start of a run.
    // An end of record and 0xFF share the coded byte 0xFF but are different values, so they do not
    // join into one run.
    const CodeCase cases[] = {
        {"four asterisks", Rep(4, 0x2A), {0x7E, 0x24, 0x2A}},
        {"two asterisks", Rep(2, 0x2A), {0x2A, 0x2A}},
        {"three asterisks", Rep(3, 0x2A), {0x7E, 0x23, 0x2A}},
        {"one tilde", {0x7E}, {0x7E, 0x21, 0x7E}},
        {"tildes never run", Rep(3, 0x7E), {0x7E, 0x21, 0x7E, 0x7E, 0x21, 0x7E, 0x7E, 0x21, 0x7E}},
        {"300 x", Rep(300, 0x78), {0x7E, 0xFF, 0x78, 0x7E, 0x6D, 0x78}},
        {"223 x", Rep(223, 0x78), {0x7E, 0xFF, 0x78}},
        {"224 x", Rep(224, 0x78), {0x7E, 0xFF, 0x78, 0x78}},
        {"run after byte", Cat({{0x41}, Rep(3, 0x42), {0x43}}), {0x41, 0x7E, 0x23, 0x42, 0x43}},
        {"tilde then run", Cat({{0x7E}, Rep(3, 0x42)}), {0x7E, 0x21, 0x7E, 0x7E, 0x23, 0x42}},
        {"ends of record run", Rep(3, EndOfRecord), {0x7E, 0x23, 0xFF}},
        {"ends of record and 0xFF differ", {EndOfRecord, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"empty", {}, {}},
    };
    for (const CodeCase &c : cases) EXPECT_EQ(Encode(COMPRESS_REPEATS, c.input), c.coded) << c.name;
}

TEST(RepeatCode, DecodesTheFormat) {
    // The length is the count byte minus 0x20, modulo 256, with 0 standing for 256. So 0x20 gives
    // 256 copies, and 0x1F wraps round to 255. The encoder's own counts run from 0x21 to 0xFF, so
    // these two cases can be tested on the decoder alone.
    const CodeCase cases[] = {
        {"four asterisks", Rep(4, 0x2A), {0x7E, 0x24, 0x2A}},
        {"one tilde", {0x7E}, {0x7E, 0x21, 0x7E}},
        {"count 0 means 256", Rep(256, 0x41), {0x7E, 0x20, 0x41}},
        {"count wraps modulo 256", Rep(255, 0x41), {0x7E, 0x1F, 0x41}},
        {"plain bytes", {0x00, 0xFF, 0x7D}, {0x00, 0xFF, 0x7D}},
    };
    for (const CodeCase &c : cases) {
        CompressState cs = FreshState(COMPRESS_REPEATS);
        MemChain io;
        EXPECT_EQ(DecodeAll(cs, io, c.coded), static_cast<long>(c.coded.size())) << c.name;
        EXPECT_EQ(io.out, c.input) << c.name;
        EXPECT_EQ(cs.bytesOut, c.input.size()) << c.name;
    }
}

// ---- Methods 4 and 8: the position code ----------------------------------------------

TEST(PositionCode, MatchesTheListedCodes) {
    // A code sits at the top of its 16-bit word. Position 5 has class 2, bits 010, and offset 1 in
    // two bits, 01; together 01001, which is 0x4800 with length 5. Position 255 would be ten ones
    // by that rule, but it gets an eleventh bit, 0, so that eleven ones are left for END_CODE.
    const struct {
        int r;
        uint16_t word;
        uint8_t length;
    } listed[] = {{0, 0x0000, 4},   {3, 0x3000, 4},  {4, 0x4000, 5},    {5, 0x4800, 5},
                  {8, 0x6000, 6},   {9, 0x6400, 6},  {16, 0x8000, 7},   {32, 0xA000, 8},
                  {64, 0xC000, 9},  {65, 0xC080, 9}, {128, 0xE000, 10}, {254, 0xFF80, 10},
                  {255, 0xFFC0, 11}};
    for (const auto &l : listed) {
        EXPECT_EQ(PosCodeWord[l.r], l.word) << l.r;
        EXPECT_EQ(PosCodeLength[l.r], l.length) << l.r;
    }
    EXPECT_EQ(END_CODE, 0xFFE0);
    EXPECT_EQ(EndCodeLength, 11);
}

// The 257 codes are prefix-free and their lengths fill the code space exactly, so every
// string of bits parses.
TEST(PositionCode, IsACompletePrefixCode) {
    std::vector<std::string> codes;
    // Reads the word from its highest bit down, the order in which codes enter the stream.
    auto bits = [](uint16_t word, int length) {
        std::string s;
        for (int i = 0; i < length; ++i) s += (word >> (15 - i)) & 1 ? '1' : '0';
        return s;
    };
    for (int r = 0; r < 256; ++r) codes.push_back(bits(PosCodeWord[r], PosCodeLength[r]));
    codes.push_back(bits(END_CODE, EndCodeLength));
    uint64_t kraft = 0;  // in units of 2^-11
    // A code of length n covers 2^(11-n) of the 2048 strings of eleven bits. The four codes of
    // length 4 give 512, each of the next five classes gives 256, positions 128 to 254 give 254,
    // and the two codes of length 11 give 1 each: 2048 in all.
    for (const std::string &c : codes) kraft += 1u << (11 - c.size());
    EXPECT_EQ(kraft, 1u << 11);
    for (size_t i = 0; i < codes.size(); ++i)
        for (size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                // `rfind` with start 0 can match at the front alone, so this is a starts-with
                // test. It catches two equal codes as well.
                ASSERT_NE(codes[j].rfind(codes[i], 0), 0u) << i << " prefixes " << j;
            }
    // Low word bits beyond the length are zero.
    for (int r = 0; r < 256; ++r)
        EXPECT_EQ(PosCodeWord[r] & ((1u << (16 - PosCodeLength[r])) - 1), 0u) << r;
}

TEST(PositionCode, EveryByteStringDecodesWithoutFailure) {
    // A fixed seed gives the same noise on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Bytes noise(1 + rng() % 300);
        for (uint8_t &b : noise) b = static_cast<uint8_t>(rng());
        for (uint16_t method : {COMPRESS_RAW, COMPRESS_TEXT}) {
            CompressState cs = FreshState(method);
            MemChain io;
            // The count may fall short of the noise's length, because the bits can happen to spell
            // END_CODE. So the test asks for no negative result rather than for a full count.
            EXPECT_GE(DecodeAll(cs, io, noise), 0) << round;
        }
    }
}

// ---- Methods 4 and 8: a reference model -----------------------------------------------

// The adaptive code written plainly: values go through a naive frequency list and are
// coded from the class rule, as a string of bits.
struct RefAdaptive {
    // Kept in falling order of count. A symbol's index is its position, and the position is what
    // gets coded.
    std::vector<std::pair<int, int>> list;  // (count, symbol)
    std::string bits;
    RefAdaptive() {
        // With every count at 0, each symbol starts at the position of its own value: 0x00 at 0,
        // 0x78 at 120.
        for (int i = 0; i < 256; ++i) list.push_back({0, i});
    }
    void Code(int v) {
        // The search has no bound, so `v` must be from 0 to 255; any other value would run past
        // the end of the list.
        int r = 0;
        while (list[r].second != v) ++r;
        if (r == 255) {
            bits += "11111111110";
        } else {
            // Class k covers positions 2^k to 2^(k+1) - 1, except that class 0 holds both 0 and 1.
            int k = r < 2     ? 0
                    : r < 4   ? 1
                    : r < 8   ? 2
                    : r < 16  ? 3
                    : r < 32  ? 4
                    : r < 64  ? 5
                    : r < 128 ? 6
                              : 7;
            // Class 0 has two members and so needs one offset bit, the same as class 1. The other
            // classes use k bits.
            int m = k == 0 ? 1 : k;
            // Position 120 falls in class 6 with offset 120 - 64 = 56, which gives 110 and then
            // 111000.
            int off = r - (k == 0 ? 0 : 1 << k);
            for (int i = 2; i >= 0; --i) bits += (k >> i) & 1 ? '1' : '0';
            for (int i = m - 1; i >= 0; --i) bits += (off >> i) & 1 ? '1' : '0';
        }
        // The count changes after the code is written, because a decoder can update its list only
        // once it knows the symbol. The symbol then swaps with the first entry whose count is
        // below its new one. The entries it passes all hold c - 1, so one swap keeps the list in
        // order; which entry moves down affects later codes.
        int c = ++list[r].first;
        int t = r;
        while (t > 0 && list[t - 1].first < c) --t;
        std::swap(list[t], list[r]);
        // Halving rounds down and keeps the falling order, so no sorting is needed. The symbol
        // that reached 255 drops to 127.
        if (c == 255)
            for (auto &e : list) e.first /= 2;
    }
    Bytes Finish() {
        // A stream that fills its last byte gets no end code, and an empty one stays empty.
        // Otherwise the end code and padding ones follow: the four bits of a lone 0x00, eleven
        // ones and one padding bit make 0x0F 0xFF.
        if (bits.size() % 8) {
            bits += "11111111111";
            while (bits.size() % 8) bits += '1';
        }
        Bytes out;
        for (size_t i = 0; i < bits.size(); i += 8)
            out.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
        return out;
    }
};

Bytes RefCode(const Vals &values) {
    RefAdaptive ref;
    for (int v : values) ref.Code(v);
    return ref.Finish();
}

// The run layer written plainly: after three equal symbols, the count of further copies.
Vals RefRuns(const Vals &symbols) {
    Vals values;
    size_t i = 0;
    // -1 equals no byte value, so the first symbol starts a run of its own.
    int run = 0, prev = -1;
    while (i < symbols.size()) {
        int s = symbols[i++];
        values.push_back(static_cast<int16_t>(s));
        run = s == prev ? run + 1 : 1;
        prev = s;
        if (run == 3) {
            // The count is written even when it is 0, since a decoder expects one after any three
            // equal symbols.
            int n = 0;
            while (i < symbols.size() && symbols[i] == prev && n < 250) ++n, ++i;
            values.push_back(static_cast<int16_t>(n));
            // The run starts afresh after a count, so further copies of the same symbol need three
            // plain ones before the next count.
            run = 0;
            prev = -1;
        }
    }
    return values;
}

TEST(AdaptiveCode, ListedExamples) {
    EXPECT_EQ(Encode(COMPRESS_RAW, {}), Bytes{});
    EXPECT_EQ(Encode(COMPRESS_RAW, {0x00}), (Bytes{0x0F, 0xFF}));
    // The codes 0000 and 0001 fill one byte exactly, so no end code follows.
    EXPECT_EQ(Encode(COMPRESS_RAW, {0x00, 0x01}), Bytes{0x01});
    EXPECT_EQ(Encode(COMPRESS_RAW, Rep(4, 0x78)), RefCode({0x78, 0x78, 0x78, 1}));
    // 0x78 costs nine bits the first time, 110111000, and then four bits twice, since it has moved
    // to position 0. The count 1 is coded like any symbol, as 0001. These 21 bits and the end code
    // make 32, with no padding.
    EXPECT_EQ(Encode(COMPRESS_RAW, Rep(4, 0x78)), (Bytes{0xDC, 0x00, 0x0F, 0xFF}));
    Vals thousand;
    // Each full group stands for 3 + 250 = 253 bytes. Three of them cover 759 of the 1000, and the
    // last covers 3 + 238 = 241.
    for (int i = 0; i < 3; ++i) thousand.insert(thousand.end(), {0x41, 0x41, 0x41, 250});
    thousand.insert(thousand.end(), {0x41, 0x41, 0x41, 238});
    EXPECT_EQ(Encode(COMPRESS_RAW, Rep(1000, 0x41)), RefCode(thousand));
    EXPECT_EQ(RefRuns(Rep(1000, 0x41)), thousand);
    // Exactly three: a count of 0.
    EXPECT_EQ(Encode(COMPRESS_RAW, Rep(3, 0x41)), RefCode({0x41, 0x41, 0x41, 0}));
}

TEST(AdaptiveCode, AgreesWithTheReferenceModel) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        size_t n = rng() % 4000;
        int alphabet = 1 + static_cast<int>(rng() % 256);
        Vals data;
        while (data.size() < n) {
            // Mostly skewed, with runs, so counts reach 255 and halve.
            auto v =
                static_cast<int16_t>(rng() % 4 ? rng() % (1 + alphabet / 8) : rng() % alphabet);
            // About one draw in fifty is repeated up to 299 times, which passes the limit of 250
            // on a count. A length of 0 adds nothing, and the loop goes on until `n` is reached.
            data.insert(data.end(), rng() % 50 == 0 ? rng() % 300 : 1, v);
        }
        ASSERT_EQ(Encode(COMPRESS_RAW, data), RefCode(RefRuns(data))) << round;
    }
}

TEST(AdaptiveCode, TextMethodCodesTheSpaceCode) {
    Vals text = Cat({{0x41}, Rep(5, 0x20), {0x42, EndOfRecord, 0xE9}});
    // The space code turns this text into 41 85 42 FF FE 69. Method 4 must then code those bytes
    // as symbols, just as method 8 codes raw ones.
    Vals spaceCoded = Values(Encode(COMPRESS_SPACES, text));
    EXPECT_EQ(Encode(COMPRESS_TEXT, text), RefCode(RefRuns(spaceCoded)));
}

TEST(AdaptiveCode, EndCodeLeavesItsByteUntaken) {
    for (const Bytes &coded : {Bytes{0x0F, 0xFF}, Bytes{0x0F, 0xFF, 0x12, 0x34}}) {
        CompressState cs = FreshState(COMPRESS_RAW);
        MemChain io;
        // The first byte holds the code of 0x00 and four bits of END_CODE. The second completes
        // END_CODE and is left out of the count, with or without bytes after it.
        EXPECT_EQ(DecodeAll(cs, io, coded), 1);
        EXPECT_EQ(io.rawOut, Bytes{0x00});
        // Every later byte is refused too.
        EXPECT_EQ(AdaptiveDecodePut(cs, io, 0x00), EndOfFile);
    }
    // END_CODE across a byte boundary: its eleventh bit lies in the third byte.
    Bytes coded = Encode(COMPRESS_RAW, {0x00, 0x01, 0x00});
    CompressState cs = FreshState(COMPRESS_RAW);
    MemChain io;
    // The stream is 01 0F FF: twelve bits of codes, then END_CODE over the second and third bytes.
    // Two of the three bytes are taken.
    EXPECT_EQ(DecodeAll(cs, io, coded), static_cast<long>(coded.size()) - 1);
    EXPECT_EQ(io.rawOut, (Bytes{0x00, 0x01, 0x00}));
}

TEST(AdaptiveCode, StreamWithoutEndCodeIsComplete) {
    CompressState cs = FreshState(COMPRESS_RAW);
    MemChain io;
    EXPECT_EQ(DecodeAll(cs, io, {0x01}), 1);
    EXPECT_EQ(io.rawOut, (Bytes{0x00, 0x01}));
}

// ---- Failures and foreign states -----------------------------------------------------

TEST(Coders, WriterFailureGivesMinusTwo) {
    const struct {
        uint16_t method;
        Bytes coded;
    } cases[] = {{COMPRESS_SPACES, {0x85}},
                 {COMPRESS_REPEATS, {0x7E, 0x24, 0x2A}},
                 {COMPRESS_RAW, Encode(COMPRESS_RAW, Rep(10, 0x41))},
                 {COMPRESS_TEXT, Encode(COMPRESS_TEXT, Rep(10, 0x41))}};
    for (const auto &c : cases) {
        CompressState cs = FreshState(c.method);
        MemChain io;
        // Every stream here expands to at least four values, so the limit is met partway through
        // the expansion.
        io.putsLeft = 2;
        EXPECT_EQ(DecodeAll(cs, io, c.coded), ByteFailed) << c.method;
    }
}

TEST(Coders, ReaderFailureGivesMinusTwo) {
    for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT}) {
        CompressState cs = FreshState(method);
        MemChain io;
        io.in = {0x41, 0x42, ByteFailed};
        int16_t v = 0;
        // Bytes for the two good values may come out first, so the loop reads on to the first
        // negative value. `guard` keeps a coder that never reports the failure from hanging the
        // test.
        for (int guard = 0; v >= 0 && guard < 100; ++guard) v = EncodeNext(cs, io);
        EXPECT_EQ(v, ByteFailed) << method;
    }
}

TEST(Coders, StatesLeftByTheOtherDirectionAreRefused) {
    MemChain io;
    // Both directions share one CompressState, so a state that the encoder has used can reach the
    // decoder and the other way round. The coder must refuse a state number it cannot continue
    // from, rather than act on it.
    CompressState cs = FreshState(COMPRESS_REPEATS);
    cs.repState = 1;  // set by the encoder only
    EXPECT_EQ(RepeatDecodePut(cs, io, 0x41), ByteFailed);
    cs = FreshState(COMPRESS_SPACES);
    cs.spaceState = 3;  // set by the decoder only
    EXPECT_EQ(SpaceEncodeNext(cs, io), ByteFailed);
    cs = FreshState(COMPRESS_RAW);
    cs.runState = 4;  // set by the encoder only
    EXPECT_EQ(AdaptiveDecodePut(cs, io, 0x00), ByteFailed);
    cs = FreshState(COMPRESS_RAW);
    cs.decodePhase = 4;
    EXPECT_EQ(AdaptiveDecodePut(cs, io, 0x00), ByteFailed);
    cs = FreshState(COMPRESS_RAW);
    cs.runState = 7;
    EXPECT_EQ(AdaptiveEncodeNext(cs, io), ByteFailed);
}

TEST(Coders, EndRepeatsAfterTheStream) {
    for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
        // Three equal bytes leave a run open when the input ends, so the encoder still has output
        // to give before its first EndOfFile. After that the answer must not change.
        for (const Vals &data : {Vals{}, Vals{0x41, 0x20}, Vals{0x41, 0x41, 0x41}}) {
            CompressState cs = FreshState(method);
            MemChain io;
            io.in = data;
            io.raw.assign(data.begin(), data.end());
            EncodeAll(cs, io);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(EncodeNext(cs, io), EndOfFile) << method;
        }
    }
}

// ---- Round trips ----------------------------------------------------------------------

Vals RandomValues(std::mt19937 &rng, size_t n, int kind) {
    Vals v(n);
    for (int16_t &x : v) {
        switch (kind) {
            case 0:  // binary
                x = static_cast<int16_t>(rng() & 0xFF);
                break;
            case 1:  // text with spaces, tildes and record ends
                // The mask keeps 0xE9 positive where `char` is signed. The literal has ten
                // characters, so index 10 picks its closing zero and 0x00 is drawn too.
                x = static_cast<int16_t>(" ~ aeiou\x7e\xe9"[rng() % 11] & 0xFF);
                if (rng() % 20 == 0) x = EndOfRecord;
                break;
            default:  // long runs
                x = static_cast<int16_t>(rng() % 4 == 0 ? rng() & 0xFF : 0x20);
        }
    }
    return v;
}

TEST(Coders, RoundTripEveryLengthTo600) {
    std::mt19937 rng(3);
    for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
        for (size_t n = 0; n <= 600; ++n) {
            Vals data = RandomValues(rng, n, static_cast<int>(n % 3));
            if (method == COMPRESS_RAW)  // the raw stream carries bytes only
                for (int16_t &x : data) x &= 0xFF;
            Bytes coded = Encode(method, data);
            CompressState cs = FreshState(method);
            MemChain io;
            // The byte that holds the end of END_CODE is not taken.
            long taken = DecodeAll(cs, io, coded);
            // The mask 0x0C picks out methods 4 and 8. For them one byte may stay untaken, but a
            // stream that ends on a byte boundary is taken whole, so the test sets a lower bound
            // and not an exact count.
            ASSERT_GE(taken, static_cast<long>(coded.size()) - (method & 0x0C ? 1 : 0));
            // Method 8 delivers raw bytes; the others deliver values, in which an end of record
            // can differ from 0xFF.
            Vals back = method == COMPRESS_RAW ? Values(io.rawOut) : io.out;
            // Done after encoding, so the encoder still sees real ends of record. They come back
            // as 0xFF, and the expected data has to follow.
            if (method == COMPRESS_REPEATS)  // values travel as their low eight bits
                for (int16_t &x : data) x &= 0xFF;
            ASSERT_EQ(back, data) << "method " << method << " length " << n;
        }
    }
}

}  // namespace
