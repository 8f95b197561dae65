// Methods 8 and 4 decoded a block at a time: the decoder takes whole codes from a 64-bit
// bit reservoir by one table lookup each and puts the symbols straight into the output
// (method 8) or through the space decoder (method 4). It keeps the run layer and the
// frequency list exactly as the byte loop does, and turns its reservoir back into the
// byte loop's fields when it stops.
#include <cstring>

#include "compression/adaptive_blocks.h"
#include "compression/adaptive_code.h"
#include "compression/adaptive_decode_x86.h"
#include "compression/file_chain.h"
#include "compression/freq_model.h"
#include "compression/output_batch.h"
#include "frame/host_config.h"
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

// Where the decoder's symbols go. Each keeps its write cursor in a member of its own, so
// that the loop holds it in a register. GroupRoom: room for a group of five symbols put
// without a check each (and, batched, a batch that need not be drained yet); PutInGroup
// puts one of them; Put and Run put with a check, false after a failed write.

// Method 8: straight into the stream buffer.
class StreamOut {
  public:
    static constexpr bool kBatched = false;
    static constexpr bool kRaw = true;
    static constexpr bool kTextSymbols = false;
    explicit StreamOut(StreamBuffer *s) : s_(s), op_(s->ptr), end_(s->ptr + s->count) {}
    bool GroupRoom() const { return end_ - op_ >= 5; }
    // The cursor for the loop of adaptive_decode_x86.h, and where its groups must stop
    // (room for four symbols), once GroupRoom holds.
    static constexpr bool RawReady() { return true; }
    uint8_t *&RawCursor() { return op_; }
    uint8_t *RawLimit() const { return end_ - 3; }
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
    void Leave() {}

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

// The batched outputs: into an OutputBatch, which goes to DOS many blocks a call. After
// a write that DOS took only in part, the loop runs again from its place at the batch's
// start with a limit at the byte whose put the byte loop saw fail, and stops there as
// the byte loop does. The cursor lives here while the loop runs and in the batch while
// the batch drains.
class BatchCursor {
  public:
    static constexpr bool kBatched = true;
    explicit BatchCursor(OutputBatch &batch)
        : batch_(batch),
          op_(batch.Cursor()),
          limit_(batch.End()),
          full_(batch.At(OutputBatch::kFull)) {}
    OutputBatch &Batch() { return batch_; }
    bool Full() const { return op_ >= full_; }
    // Drain and Finish of the batch, with the cursor handed over and back.
    bool Drain(uint32_t *failAt) {
        return Synced([&] { return batch_.Drain(failAt); });
    }
    bool FinishBatch(uint32_t *failAt) {
        return Synced([&] { return batch_.Finish(failAt); });
    }
    uint32_t Length() const { return static_cast<uint32_t>(op_ - batch_.At(0)); }
    void MoveTo(uint32_t length) { op_ = batch_.At(length); }
    // No put reaches past the byte at offset, and none gets the batch drained.
    void LimitAt(uint32_t offset) {
        limit_ = batch_.At(offset);
        full_ = batch_.End();
    }
    void Finish() {}

  protected:
    template <class Call>
    bool Synced(Call call) {
        batch_.Cursor() = op_;
        const bool ok = call();
        op_ = batch_.Cursor();
        return ok;
    }
    // n copies of b, as far as the limit lets them.
    bool Fill(uint8_t b, unsigned n) {
        const auto room = static_cast<unsigned>(limit_ - op_);
        const unsigned k = n < room ? n : room;
        std::memset(op_, b, k);
        op_ += k;
        return k == n;
    }
    OutputBatch &batch_;
    uint8_t *op_;
    uint8_t *limit_;
    uint8_t *full_;
};

// Method 8 on a stream in its plain writing state.
class BatchOut : public BatchCursor {
  public:
    static constexpr bool kRaw = true;
    static constexpr bool kTextSymbols = false;
    explicit BatchOut(OutputBatch &batch) : BatchCursor(batch) {}
    bool GroupRoom() const { return op_ < full_ && limit_ - op_ >= 5; }
    static constexpr bool RawReady() { return true; }
    uint8_t *&RawCursor() { return op_; }
    uint8_t *RawLimit() const { return limit_ - 3 < full_ ? limit_ - 3 : full_; }
    void PutInGroup(unsigned symbol) { *op_++ = static_cast<uint8_t>(symbol); }
    bool Put(unsigned symbol) {
        if (op_ == limit_) [[unlikely]]
            return false;
        *op_++ = static_cast<uint8_t>(symbol);
        return true;
    }
    bool Run(unsigned symbol, unsigned n) { return Fill(static_cast<uint8_t>(symbol), n); }
    struct Held {
        uint32_t length;
    };
    Held Save() const { return {Length()}; }
    void Restore(Held held) { MoveTo(held.length); }
    void Leave() {}
};

// Method 4 on a stream in its plain writing state: the space decoder's expansion of each
// symbol, as SpaceDecodePut gives it. Its state (3 after 0xFE) is held here as 0x80, so
// that one test of symbol | held finds the bytes that pass as they are; the bytes it puts
// are counted from the cursor's moves.
class BatchSpaceOut : public BatchCursor {
  public:
    BatchSpaceOut(OutputBatch &batch, CompressState &cs)
        : BatchCursor(batch), cs_(cs), held_(cs.spaceState == 3 ? 0x80 : 0), mark_(op_) {}
    static constexpr bool kRaw = true;
    static constexpr bool kTextSymbols = true;
    // Five symbols of up to 125 spaces each.
    bool GroupRoom() const { return op_ < full_ && limit_ - op_ >= 5 * 125; }
    // The loop of adaptive_decode_x86.h stores only the symbols below 0x80 that pass as
    // they are, and only while no 0xFE is held.
    bool RawReady() const { return held_ == 0; }
    uint8_t *&RawCursor() { return op_; }
    uint8_t *RawLimit() const { return limit_ - 3 < full_ ? limit_ - 3 : full_; }
    void PutInGroup(unsigned symbol) {
        if ((symbol | held_) < 0x80) [[likely]] {
            *op_++ = static_cast<uint8_t>(symbol);
            return;
        }
        Expand(symbol);
    }
    bool Put(unsigned symbol) {
        if ((symbol | held_) < 0x80 && op_ != limit_) [[likely]] {
            *op_++ = static_cast<uint8_t>(symbol);
            return true;
        }
        return Expand(symbol);
    }
    bool Run(unsigned symbol, unsigned n) {
        for (; n != 0; --n)
            if (!Put(symbol)) return false;
        return true;
    }
    bool Drain(uint32_t *failAt) {
        return Counted([&] { return BatchCursor::Drain(failAt); });
    }
    bool FinishBatch(uint32_t *failAt) {
        return Counted([&] { return BatchCursor::FinishBatch(failAt); });
    }
    struct Held {
        uint32_t length;
        unsigned held;
        uint64_t put;
    };
    Held Save() const { return {Length(), held_, put_ + static_cast<uint64_t>(op_ - mark_)}; }
    void Restore(Held h) {
        MoveTo(h.length);
        held_ = h.held;
        put_ = h.put;
        mark_ = op_;
    }
    void Leave() {
        cs_.spaceState = held_ ? 3 : 0;
        cs_.bytesOut += put_ + static_cast<uint64_t>(op_ - mark_);
    }

  private:
    // SpaceDecodePut of a symbol that does not pass as it is, as far as the limit lets it.
    [[gnu::noinline]] bool Expand(unsigned symbol) {
        if (held_) {
            held_ = 0;
            return Fill(static_cast<uint8_t>(symbol | 0x80), 1);
        }
        if (symbol < 0x80 || symbol == 0xFF) return Fill(static_cast<uint8_t>(symbol), 1);
        if (symbol == 0xFE) {
            held_ = 0x80;
            return true;
        }
        return Fill(0x20, symbol & 0x7F);
    }
    // A drain moves the cursor: the bytes put so far are counted before it.
    template <class Call>
    bool Counted(Call call) {
        put_ += static_cast<uint64_t>(op_ - mark_);
        const bool ok = call();
        mark_ = op_;
        return ok;
    }
    CompressState &cs_;
    unsigned held_;
    const uint8_t *mark_;  // the cursor when put_ was last brought up to date
    uint64_t put_ = 0;
};

// Method 4 on any other chain: each symbol is a byte of the space code, which the space
// decoder expands into the file's writer chain; it keeps its own fields in the
// CompressState.
template <class Chain>
class SpaceOut {
  public:
    static constexpr bool kBatched = false;
    static constexpr bool kRaw = false;
    static constexpr bool kTextSymbols = true;
    SpaceOut(CompressState &cs, Chain io) : cs_(cs), io_(io) {}
    static constexpr bool RawReady() { return false; }
    static constexpr bool GroupRoom() { return false; }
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
    void Leave() {}

  private:
    CompressState &cs_;
    Chain io_;
};

// The decoder's place in its input and its run layer: what the loop keeps in registers.
struct Place {
    uint64_t reservoir;  // `bits` valid bits left-aligned; below them zeros or the bits that follow
    unsigned bits;
    const uint8_t *in;
    unsigned runState;
    unsigned runPrev;
    unsigned r;  // the position of the last code taken; 256 for none yet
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
    uint64_t reservoir = heldLength ? static_cast<uint64_t>(held) << (64 - heldLength) : 0;
    unsigned bits = heldLength;
    const uint8_t *in = buf;
    const uint8_t *const end = buf + count;
    // Input for a whole refill of eight bytes.
    const uint8_t *const groupEnd = count >= 8 ? end - 8 : buf - 1;
    unsigned runState = cs.runState;
    unsigned runPrev = static_cast<unsigned>(cs.runPrev);
    unsigned r = 256;
    FreqModel model(cs);
    uint16_t *const entry = model.Entries();
    uint16_t *const start = entry + StartWords;
    int16_t result = 1;

    // Batched output: the decoder's place at the start of the batch, to run again from
    // up to a failed put.
    [[maybe_unused]] Place startPlace{};
    [[maybe_unused]] FreqModel startModel = model;
    [[maybe_unused]] decltype(out.Save()) startOut{};
    [[maybe_unused]] bool again = false;
    [[maybe_unused]] uint32_t failAt = 0;
    auto save = [&] {
        if constexpr (Out::kBatched) {
            startPlace = {reservoir, bits, in, runState, runPrev, r};
            startModel = model;
            startOut = out.Save();
        }
    };
    auto runAgain = [&] {
        if constexpr (Out::kBatched) {
            reservoir = startPlace.reservoir;
            bits = startPlace.bits;
            in = startPlace.in;
            runState = startPlace.runState;
            runPrev = startPlace.runPrev;
            r = startPlace.r;
            model = startModel;
            out.Restore(startOut);
            out.LimitAt(failAt);
            again = true;
        }
    };
    save();

    enum Outcome : unsigned { kGo, kRun, kBlockEnd, kEndCode, kFailed };
    // Takes one code from the reservoir. Checked: the code may be unfinished at the end
    // of the block, and the output may have no room; otherwise the caller has seen to
    // both. kRun: a repeat count was put, which may have used the room up.
    // The table of codes, next to the model on the stack, so that both are reached
    // without a register of their own.
    const PeekTable peek = kPeek;
    // Takes one code from the reservoir. Checked: the code may be unfinished at the end
    // of the block, and the output may have no room; otherwise the caller has seen to
    // both. kRun: a repeat count was put, which may have used the room up. `r` is kept
    // where a later exit wants it: the last code of a group, a checked code, a count.
    auto take = [&](bool checked, bool last) __attribute__((always_inline)) {
        const unsigned e = peek.entry[reservoir >> 53];
        const unsigned length = e & 15;
        if (checked && length > bits) return kBlockEnd;
        reservoir <<= length;
        bits -= length;
        if (e >= EndPosition << 4) [[unlikely]]
            return kEndCode;
        const unsigned at = e >> 4;
        if (checked || last) r = at;
        const unsigned er = entry[at];
        const unsigned symbol = er >> 8;
        const unsigned c = er & 0xFF;
        const unsigned t = start[c];
        entry[at] = entry[t];
        entry[t] = static_cast<uint16_t>(er + 1);
        start[c] = static_cast<uint16_t>(t + 1);
        if (c == 254) [[unlikely]]  // a count reached 255
            HalveModel(entry);
        if (runState == 3) [[unlikely]] {  // the symbol is a repeat count
            r = at;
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

#if defined(TXFILE_FAST_DECODE)
    // Groups of codes by the loop of adaptive_decode_x86.h; the code it stopped at, if it
    // stopped before a limit, is finished here as `take` finishes it.
    const bool fast = Out::kRaw && FastDecodeEnabled();
    auto fastRun = [&]() -> Outcome {
        if constexpr (Out::kRaw) {
            FastPlace p{reservoir, bits, in, out.RawCursor(), runState << 8 | runPrev};
            unsigned at, word;
            const FastStop stop = FastCodes<Out::kTextSymbols>(p, entry, peek.entry, groupEnd,
                                                               out.RawLimit(), &at, &word);
            reservoir = p.reservoir;
            bits = static_cast<unsigned>(p.bits);
            in = p.in;
            out.RawCursor() = p.op;
            runState = static_cast<unsigned>(p.key >> 8);
            runPrev = static_cast<unsigned>(p.key & 0xFF);
            if (stop == kFastEnd) return kEndCode;
            r = at;
            if (stop == kFastLimit) return kGo;
            unsigned symbol = word;
            if (stop == kFastHalve) {
                HalveModel(entry);
                symbol = word >> 8;
            }
            if (runState == 3) {
                runState = 0;
                return out.Run(runPrev, symbol) ? kRun : kFailed;
            }
            const unsigned further = runState + 1;
            runState = symbol == runPrev ? further : 1;
            runPrev = symbol;
            return out.Put(symbol) ? kGo : kFailed;
        }
        return kGo;
    };
#endif

    Outcome why;
    // Once more from the batch's start when the last write of a call fails.
    for (bool finished = false; !finished;) {
        for (;;) {
            if (in <= groupEnd && out.GroupRoom()) {
#if defined(TXFILE_FAST_DECODE)
                if (fast && out.RawReady()) {
                    why = fastRun();
                    if (why == kEndCode || why == kFailed) break;
                    continue;
                }
#endif
                // 56 bits or more: five whole codes, and room for five symbols.
                reservoir |= LoadBigEndian64(in) >> bits;
                in += (63 - bits) >> 3;
                bits |= 56;
                if ((why = take(false, false)) || (why = take(false, false)) ||
                    (why = take(false, false)) || (why = take(false, false)) ||
                    (why = take(false, true))) {
                    if (why != kRun) break;
                }
                continue;
            }
            if constexpr (Out::kBatched) {
                if (out.Full()) {
                    if (out.Drain(&failAt))
                        save();
                    else
                        runAgain();
                    continue;
                }
            }
            if (in <= groupEnd) {
                reservoir |= LoadBigEndian64(in) >> bits;
                in += (63 - bits) >> 3;
                bits |= 56;
            } else {
                for (; bits <= 56 && in < end; bits += 8)
                    reservoir |= static_cast<uint64_t>(*in++) << (56 - bits);
            }
            if ((why = take(true, true)) > kRun) break;
        }
        finished = true;
        if constexpr (Out::kBatched) {
            if (why != kFailed && !again && !out.FinishBatch(&failAt)) {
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

#if defined(TXFILE_FAST_DECODE)
bool FastDecodeEnabled() { return !Host().noAvx2 && __builtin_cpu_supports("bmi2"); }
#endif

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
