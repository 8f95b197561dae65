// Methods 8 and 4 decoded a block at a time: the decoder takes whole codes from a 64-bit
// bit reservoir by one table lookup each and puts the symbols straight into the output
// (method 8) or through the space decoder (method 4). It keeps the run layer and the
// frequency list exactly as the byte loop does, and turns its reservoir back into the
// byte loop's fields when it stops.
#include <cstring>

#include "compression/adaptive_blocks.h"
#include "compression/adaptive_code.h"
#include "compression/file_chain.h"
#include "compression/freq_model.h"
#include "compression/output_batch.h"
#include "streams/streams.h"

namespace txf {

namespace {

// For every 11 bits that may begin a code: the code's length in bits 0-3, its position
// in bits 4-12 (256 for END_CODE). Built from the encoder's table, so both sides agree.
struct PeekTable {
    uint16_t entry[2048];
};

constexpr unsigned EndPosition = 256;

constexpr PeekTable BuildPeekTable() {
    PeekTable t{};
    for (unsigned r = 0; r < 256; ++r) {
        unsigned first = kPosCodes.word[r] >> 5;
        unsigned length = kPosCodes.length[r];
        for (unsigned i = 0; i < (1u << (11 - length)); ++i)
            t.entry[first + i] = static_cast<uint16_t>(r << 4 | length);
    }
    t.entry[END_CODE >> 5] = static_cast<uint16_t>(EndPosition << 4 | EndCodeLength);
    return t;
}

constexpr PeekTable kPeek = BuildPeekTable();

// The class of position r (0..255; 255 is class 7 too).
inline unsigned ClassOf(unsigned r) {
    return r < 2 ? 0 : 31u - static_cast<unsigned>(__builtin_clz(r));
}

inline unsigned OffsetBits(unsigned k) { return k == 0 ? 1 : k; }

inline uint64_t LoadBigEndian64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// The bits of the code that the byte decoder holds between two bytes, as a prefix of
// *length bits (0..10); false for a state it never leaves between bytes (the end of the
// stream included).
bool HeldCode(const CompressState &cs, uint32_t *bits, unsigned *length) {
    const unsigned f = cs.fieldBits, h = cs.inWord >> 8;
    switch (cs.decodePhase) {
        case 0:  // a new code starts with the next byte; nothing is carried
            *bits = 0;
            *length = 0;
            return true;
        case 1:
            if (f < 1 || f > 3 || (h >> (3 - f)) != 0) return false;
            *bits = h;
            *length = 3 - f;
            return true;
        case 2: {
            const unsigned k = cs.fieldClass;
            if (k > 7 || f < 1 || f > OffsetBits(k)) return false;
            const unsigned got = OffsetBits(k) - f;
            if ((h >> got) != 0) return false;
            *bits = k << got | h;
            *length = 3 + got;
            return true;
        }
        case 3:
            if (f != 1 || h != 0) return false;
            *bits = 0x3FF;  // class 7, offset 127: the eleventh bit is wanted
            *length = 10;
            return true;
        default:
            return false;
    }
}

// Leaves the byte decoder's fields as they are after the last byte of a call when
// `length` (0..10) bits of an unfinished code are held: the inverse of HeldCode.
// fieldClass stays as it is while the class field is unfinished.
void HoldCode(CompressState &cs, uint32_t bits, unsigned length) {
    if (length < 3) {
        cs.decodePhase = 1;
        cs.fieldBits = static_cast<uint8_t>(3 - length);
        cs.inWord = static_cast<uint16_t>(bits << 8);
        return;
    }
    const unsigned got = length - 3, k = bits >> got;
    cs.fieldClass = static_cast<uint8_t>(k);
    if (got < OffsetBits(k)) {
        cs.decodePhase = 2;
        cs.fieldBits = static_cast<uint8_t>(OffsetBits(k) - got);
        cs.inWord = static_cast<uint16_t>((bits & ((1u << got) - 1)) << 8);
    } else {  // class 7, offset all ones
        cs.decodePhase = 3;
        cs.fieldBits = 1;
        cs.inWord = 0;
    }
}

// The write cursor of the stream buffer after a flush: ok false when it failed.
struct WriteCursor {
    uint8_t *ptr;
    uint32_t room;
    uint32_t ok;
};

// StreamPutByte of b with the buffer full.
[[gnu::noinline]] WriteCursor FlushPut(StreamBuffer *s, uint8_t *ptr, uint8_t b) {
    s->ptr = ptr;
    s->count = 0;
    if (StreamFlush(s, b) < 0) return {ptr, 0, 0};
    return {s->ptr, s->count, 1};
}

// n calls of StreamPutByte with b.
[[gnu::noinline]] WriteCursor PutRun(StreamBuffer *s, uint8_t *ptr, unsigned room, uint8_t b,
                                     unsigned n) {
    while (n != 0) {
        if (room == 0) {
            WriteCursor w = FlushPut(s, ptr, b);
            if (!w.ok) return w;
            ptr = w.ptr;
            room = w.room;
            --n;
            continue;
        }
        unsigned k = n < room ? n : room;
        std::memset(ptr, b, k);
        ptr += k;
        room -= k;
        n -= k;
    }
    return {ptr, room, 1};
}

// The block byte in which the last code taken ends, given the reservoir's place.
inline long LastByteIndex(const uint8_t *buf, const uint8_t *in, unsigned bits) {
    return (8 * (in - buf) - static_cast<long>(bits) - 1) / 8;
}
// What the byte decoder's shift word holds of that byte: the bits after the code.
inline unsigned LastByteRest(const uint8_t *buf, const uint8_t *in, unsigned bits) {
    const long index = LastByteIndex(buf, in, bits);
    const long used = 8 * (in - buf) - static_cast<long>(bits) - 8 * index;
    return (buf[index] << used) & 0xFFu;
}

// Where the decoder's symbols go. Method 8: straight into the stream buffer, a whole
// group of codes at a time while it has room for them.
class StreamOut {
  public:
    static constexpr bool kBatched = false;
    explicit StreamOut(StreamBuffer *s) : s_(s), op_(s->ptr), end_(s->ptr + s->count) {}
    // Room for five symbols, so that five codes go without a check each.
    bool RoomForGroup() const { return end_ - op_ >= 5; }
    void PutInGroup(unsigned symbol) { *op_++ = static_cast<uint8_t>(symbol); }
    // StreamPutByte.
    bool Put(unsigned symbol) {
        if (op_ == end_) [[unlikely]]
            return Flushed(FlushPut(s_, op_, static_cast<uint8_t>(symbol)));
        *op_++ = static_cast<uint8_t>(symbol);
        return true;
    }
    bool Run(unsigned symbol, unsigned n) {
        return Flushed(
            PutRun(s_, op_, static_cast<unsigned>(end_ - op_), static_cast<uint8_t>(symbol), n));
    }
    void Finish() {
        s_->ptr = op_;
        s_->count = static_cast<uint16_t>(end_ - op_);
    }
    static int Save() { return 0; }
    static void Restore(int) {}
    static void Leave() {}

  private:
    bool Flushed(WriteCursor w) {
        if (!w.ok) return false;
        op_ = w.ptr;
        end_ = op_ + w.room;
        return true;
    }
    StreamBuffer *s_;
    uint8_t *op_;
    uint8_t *end_;
};

// Method 8 on a stream in its plain writing state: into an OutputBatch, which goes to
// DOS many blocks a call. After a write that DOS took only in part, the loop runs again
// from the state at the batch's start with a limit at the byte whose put the byte loop
// saw fail, and stops there as the byte loop does.
class BatchOut {
  public:
    static constexpr bool kBatched = true;
    explicit BatchOut(OutputBatch &batch) : batch_(batch), limit_(batch.End()) {}
    OutputBatch &Batch() { return batch_; }
    void LimitAt(uint32_t offset) { limit_ = batch_.At(offset); }
    bool RoomForGroup() const { return limit_ - batch_.Cursor() >= 5; }
    void PutInGroup(unsigned symbol) { *batch_.Cursor()++ = static_cast<uint8_t>(symbol); }
    bool Put(unsigned symbol) {
        uint8_t *&op = batch_.Cursor();
        if (op == limit_) [[unlikely]]
            return false;
        *op++ = static_cast<uint8_t>(symbol);
        return true;
    }
    bool Run(unsigned symbol, unsigned n) {
        uint8_t *&op = batch_.Cursor();
        const auto room = static_cast<unsigned>(limit_ - op);
        const unsigned k = n < room ? n : room;
        std::memset(op, static_cast<int>(symbol), k);
        op += k;
        return k == n;
    }
    void Finish() {}
    static int Save() { return 0; }
    static void Restore(int) {}
    static void Leave() {}

  private:
    OutputBatch &batch_;
    uint8_t *limit_;
};

// Method 4 on a stream in its plain writing state: the space decoder's expansion of each
// symbol into an OutputBatch, as BatchOut. The space decoder's state and the bytes it has
// put are held here and saved with the rest of the decoder's place.
class BatchSpaceOut {
  public:
    static constexpr bool kBatched = true;
    BatchSpaceOut(OutputBatch &batch, CompressState &cs)
        : batch_(batch), limit_(batch.End()), cs_(cs), held_{cs.spaceState, 0} {}
    OutputBatch &Batch() { return batch_; }
    void LimitAt(uint32_t offset) { limit_ = batch_.At(offset); }
    // Five symbols of up to 125 spaces each.
    bool RoomForGroup() const { return limit_ - batch_.Cursor() >= 5 * 125; }
    void PutInGroup(unsigned symbol) { Put(symbol); }
    // SpaceDecodePut of the symbol.
    bool Put(unsigned symbol) {
        uint8_t *&op = batch_.Cursor();
        if (held_.state == 3) {
            held_.state = 0;
            return Emit(op, static_cast<uint8_t>(symbol | 0x80), 1);
        }
        if (symbol < 0x80 || symbol == 0xFF) return Emit(op, static_cast<uint8_t>(symbol), 1);
        if (symbol == 0xFE) {
            held_.state = 3;
            return true;
        }
        return Emit(op, 0x20, symbol & 0x7F);
    }
    bool Run(unsigned symbol, unsigned n) {
        for (; n != 0; --n)
            if (!Put(symbol)) return false;
        return true;
    }
    void Finish() {}
    struct Held {
        uint16_t state;
        uint32_t put;
    };
    Held Save() const { return held_; }
    void Restore(Held held) { held_ = held; }
    void Leave() {
        cs_.spaceState = held_.state;
        cs_.bytesOut += held_.put;
    }

  private:
    // n copies of b, as far as the limit lets them.
    bool Emit(uint8_t *&op, uint8_t b, unsigned n) {
        const auto room = static_cast<unsigned>(limit_ - op);
        const unsigned k = n < room ? n : room;
        std::memset(op, b, k);
        op += k;
        held_.put += k;
        return k == n;
    }
    OutputBatch &batch_;
    uint8_t *limit_;
    CompressState &cs_;
    Held held_;
};

// Method 4: each symbol is a byte of the space code, which the space decoder expands
// into the file's writer chain; it keeps its own fields in the CompressState.
template <class Chain>
class SpaceOut {
  public:
    static constexpr bool kBatched = false;
    SpaceOut(CompressState &cs, Chain io) : cs_(cs), io_(io) {}
    static constexpr bool RoomForGroup() { return false; }
    void PutInGroup(unsigned) {}
    bool Put(unsigned symbol) {
        return SpaceDecodePut(cs_, io_, static_cast<uint8_t>(symbol)) >= 0;
    }
    bool Run(unsigned symbol, unsigned n) {
        for (; n != 0; --n)
            if (!Put(symbol)) return false;
        return true;
    }
    void Finish() {}
    static int Save() { return 0; }
    static void Restore(int) {}
    static void Leave() {}

  private:
    CompressState &cs_;
    Chain io_;
};

// The decoder's block loop, its symbols put into `out`. As AdaptiveDecodeRawBlock.
template <class Out>
int16_t DecodeCodes(CompressState &cs, Out out, const uint8_t *buf, uint16_t count,
                    uint16_t *taken) {
    uint32_t held;
    unsigned heldLength;
    if (cs.runState > 3 || cs.runPrev < 0 || cs.runPrev > 255 || !HeldCode(cs, &held, &heldLength))
        return -1;
    if (count == 0) {
        *taken = 0;
        return 1;
    }
    // The reservoir: `bits` valid bits left-aligned; below them only zeros or the true
    // bits that follow, so that a refill may OR them in again.
    uint64_t reservoir = heldLength ? static_cast<uint64_t>(held) << (64 - heldLength) : 0;
    unsigned bits = heldLength;
    const uint8_t *in = buf;
    const uint8_t *const end = buf + count;
    unsigned runState = cs.runState;
    unsigned runPrev = static_cast<unsigned>(cs.runPrev);
    unsigned r = 256;  // the position of the last code taken; none yet
    FreqModel model(cs);
    uint16_t *const entry = model.Entries();
    int16_t result = 1;

    // Batched output: the decoder's place at the start of the batch, and whether it runs
    // again from there up to a failed put.
    struct Place {
        uint64_t reservoir;
        unsigned bits;
        const uint8_t *in;
        unsigned runState, runPrev, r;
        uint32_t length;
    } start{reservoir, bits, in, runState, runPrev, r, 0};
    FreqModel startModel = model;
    auto startOut = out.Save();
    bool again = false;
    uint32_t failAt = 0;
    auto save = [&] {
        if constexpr (Out::kBatched) {
            start = {reservoir, bits, in, runState, runPrev, r, out.Batch().Length()};
            startModel = model;
            startOut = out.Save();
        }
    };
    auto runAgain = [&] {
        if constexpr (Out::kBatched) {
            reservoir = start.reservoir;
            bits = start.bits;
            in = start.in;
            runState = start.runState;
            runPrev = start.runPrev;
            r = start.r;
            model = startModel;
            out.Restore(startOut);
            out.Batch().Cursor() = out.Batch().At(start.length);
            out.LimitAt(failAt);
            again = true;
        }
    };
    save();

    enum Outcome : unsigned { kGo, kRun, kBlockEnd, kEndCode, kFailed };
    // Takes one code from the reservoir. Checked: the code may be unfinished at the end
    // of the block, and the stream buffer may be full; otherwise the caller has seen to
    // both. kRun: a repeat count was written, which may have filled the buffer.
    auto take = [&](bool checked) __attribute__((always_inline)) {
        const unsigned e = kPeek.entry[reservoir >> 53];
        const unsigned length = e & 15;
        if (checked && length > bits) return kBlockEnd;
        reservoir <<= length;
        bits -= length;
        if ((e >> 4) == EndPosition) [[unlikely]]
            return kEndCode;
        r = e >> 4;
        const unsigned er = entry[r];
        const unsigned symbol = er >> 8;
        UpdateModel(entry, r, er);
        if ((er & 0xFF) == 254) [[unlikely]]  // a count reached 255
            HalveModel(entry);
        if (runState == 3) [[unlikely]] {  // the symbol is a repeat count
            runState = 0;
            return out.Run(runPrev, symbol) ? kRun : kFailed;
        }
        // States 0 to 2: a symbol equal to the one before moves the run on; any other
        // starts it again at 1.
        const unsigned further = runState + 1;
        runState = symbol == runPrev ? further : 1;
        runPrev = symbol;
        if (checked) return out.Put(symbol) ? kGo : kFailed;
        out.PutInGroup(symbol);
        return kGo;
    };
    auto refill = [&]() __attribute__((always_inline)) {
        reservoir |= LoadBigEndian64(in) >> bits;
        in += (63 - bits) >> 3;
        bits |= 56;
    };

    Outcome why;
    // Once more from the batch's start when the last write of a call fails.
    for (bool finished = false; !finished;) {
        for (;;) {
            if constexpr (Out::kBatched) {
                if (!again && out.Batch().Full()) {
                    if (out.Batch().Drain(&failAt))
                        save();
                    else
                        runAgain();
                }
            }
            if (end - in >= 8 && out.RoomForGroup()) {
                // 56 bits or more: five whole codes, and room for five symbols.
                refill();
                if ((why = take(false)) || (why = take(false)) || (why = take(false)) ||
                    (why = take(false)) || (why = take(false))) {
                    if (why != kRun) break;
                }
                continue;
            }
            if (end - in >= 8) {
                refill();
            } else {
                for (; bits <= 56 && in < end; bits += 8)
                    reservoir |= static_cast<uint64_t>(*in++) << (56 - bits);
            }
            if ((why = take(true)) > kRun) break;
        }
        finished = true;
        if constexpr (Out::kBatched) {
            if (why != kFailed && !again && !out.Batch().Finish(&failAt)) {
                runAgain();
                finished = false;
            }
        }
    }
    if (why == kEndCode) goto endCode;
    if (why == kFailed) goto failed;

    // The block ends inside a code, or on a code boundary.
    if (r != 256) cs.fieldClass = static_cast<uint8_t>(ClassOf(r));
    HoldCode(cs, bits ? static_cast<uint32_t>(reservoir >> (64 - bits)) : 0, bits);
    *taken = count;
    goto done;

endCode:
    // The byte holding END_CODE's last bit and those after it are not taken; every later
    // byte is refused too.
    cs.decodePhase = 3;
    cs.fieldClass = 7;
    cs.fieldBits = 0;
    cs.inWord = static_cast<uint16_t>(0x100 | LastByteRest(buf, in, bits));
    *taken = static_cast<uint16_t>(LastByteIndex(buf, in, bits));
    goto done;

failed:
    // A failed write: the fields are those after the code whose symbol was being written;
    // the stream keeps what the failed flush left.
    {
        const unsigned k = ClassOf(r);
        const unsigned lastField = r == 255 ? 0 : r - ClassBase[k];
        cs.decodePhase = 0;
        cs.fieldClass = static_cast<uint8_t>(k);
        cs.fieldBits = 0;
        cs.inWord = static_cast<uint16_t>(lastField << 8 | LastByteRest(buf, in, bits));
    }
    result = 0;

done:
    cs.runState = static_cast<uint16_t>(runState);
    cs.runPrev = static_cast<int16_t>(runPrev);
    model.Store(cs, false);
    if (result) out.Finish();
    out.Leave();
    return result;
}

}  // namespace

int16_t AdaptiveDecodeRawBlock(CompressState &cs, StreamBuffer *s, const uint8_t *buf,
                               uint16_t count, uint16_t *taken) {
    if (!s) return -1;
    OutputBatch batch;
    if (batch.Begin(s)) return DecodeCodes(cs, BatchOut(batch), buf, count, taken);
    return DecodeCodes(cs, StreamOut(s), buf, count, taken);
}

int16_t AdaptiveDecodeTextBlock(CompressState &cs, FileObject *fo, const uint8_t *buf,
                                uint16_t count, uint16_t *taken) {
    if (PlainFileChain(fo)) {
        OutputBatch batch;
        if (batch.Begin(fo->stream))
            return DecodeCodes(cs, BatchSpaceOut(batch, cs), buf, count, taken);
        return DecodeCodes(cs, SpaceOut(cs, StreamChain{fo->stream}), buf, count, taken);
    }
    return DecodeCodes(cs, SpaceOut(cs, FileChain{fo}), buf, count, taken);
}

}  // namespace txf
