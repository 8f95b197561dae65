// Where the decoders' block loops put their expansion: a staging area that starts with
// the bytes waiting in the stream buffer, so that its 4 KiB blocks are the blocks the
// stream's flushes would write, and goes to DOS up to fifteen blocks a call instead of
// one. What is left at the end of a call (1 to 4096 bytes) goes back into the stream
// buffer, as the byte loop would have left it.
//
// A write that DOS takes only in part stops at a block the byte loop would have flushed
// on its own: that flush would have failed when the first byte after the block was put.
// Drain tells the loop that byte's place, so that it can run again from the start of the
// batch and stop there with the state the byte loop stops with.
#pragma once

#include <cstdint>
#include <cstring>

#include "streams/file_object.h"
#include "streams/streams.h"

namespace txf {

class OutputBatch {
  public:
    static constexpr uint32_t kBlocks = 15;
    // A batch is drained once it holds this much; one step of a decoder writes at most
    // kStepMax bytes after that (method 4's longest: a repeat count of 255 of a code of
    // 125 spaces, after four codes of 125).
    static constexpr uint32_t kFull = kBlocks * StreamBufferSize;
    static constexpr uint32_t kStepMax = 32768;
    // Vector stores may run up to 64 bytes past what they keep.
    static constexpr uint32_t kSize = kFull + kStepMax + 64;

    // False when the stream is not in the plain writing state the batch starts from (it
    // reads, or a failed flush left bytes the file did not take); the byte loop then
    // takes the call.
    bool Begin(StreamBuffer *s) {
        if (!s || !(s->mode & (SB_WRITE | SB_UPDATE)) || (s->mode & SB_READ)) return false;
        const uint32_t waiting = static_cast<uint32_t>(s->ptr - s->buffer);
        if (waiting + s->count != StreamBufferSize && !(waiting == 0 && s->count == 0))
            return false;
        s_ = s;
        std::memcpy(data_, s->buffer, waiting);
        start_ = waiting;
        op_ = data_ + waiting;
        return true;
    }

    uint8_t *&Cursor() { return op_; }
    uint8_t *At(uint32_t offset) { return data_ + offset; }
    // Where stores must end.
    uint8_t *End() { return data_ + kFull + kStepMax; }
    uint32_t Length() const { return static_cast<uint32_t>(op_ - data_); }
    bool Full() const { return Length() >= kFull; }
    // Bytes that may still be stored before the batch counts as full (at least 1 while it
    // is not).
    uint32_t Room() const { return kFull - Length(); }

    // Writes every block that a byte after it follows, and keeps the rest at the front.
    // False after a failed write, with the stream as the failed flush leaves it and
    // *failAt the place in the batch (as it was) of the byte whose put would have failed.
    bool Drain(uint32_t *failAt) {
        const uint32_t length = Length();
        if (length == 0) return true;
        const uint32_t whole = (length - 1) / StreamBufferSize * StreamBufferSize;
        if (whole == 0) return true;
        s_->mode |= SB_WRITE;
        // At most kFull bytes a DOS call, whose count is 16 bits.
        for (uint32_t done = 0; done < whole;) {
            const uint32_t part = whole - done < kFull ? whole - done : kFull;
            const uint32_t before = s_->writeTotal;
            if (!DirectWrite(s_, data_ + done, static_cast<uint16_t>(part))) {
                const uint32_t written = s_->writeTotal - before;
                *failAt = done + (written / StreamBufferSize + 1) * StreamBufferSize;
                return false;
            }
            done += part;
        }
        std::memmove(data_, data_ + whole, length - whole);
        op_ = data_ + (length - whole);
        start_ = 0;
        return true;
    }

    // Drains and leaves the rest in the stream buffer. False as for Drain.
    bool Finish(uint32_t *failAt) {
        if (!Drain(failAt)) return false;
        const uint32_t length = Length();
        if (length == start_ && start_ == 0) return true;  // nothing put: the stream as it was
        s_->mode |= SB_WRITE;
        std::memcpy(s_->buffer, data_, length);
        s_->ptr = s_->buffer + length;
        s_->count = static_cast<uint16_t>(StreamBufferSize - length);
        return true;
    }

  private:
    StreamBuffer *s_ = nullptr;
    uint8_t *op_ = nullptr;
    uint32_t start_ = 0;  // bytes at the front that came from the stream buffer
    uint8_t data_[kSize];
};

}  // namespace txf
