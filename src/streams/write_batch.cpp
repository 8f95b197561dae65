// Deferred flushes of a writer's block loop (write_batch.h).
#include "streams/write_batch.h"

#include <cstring>

#include "streams/streams.h"

namespace txf {

bool WriteBatch::Begin(StreamBuffer *s, SaveFn save, void *context) {
    if (!s || s->batch || !(s->mode & (SB_WRITE | SB_UPDATE)) || (s->mode & SB_READ)) return false;
    const auto waiting = static_cast<uint32_t>(s->ptr - s->buffer);
    fresh_ = waiting == 0 && s->count == 0;
    if (!fresh_ && waiting + s->count != StreamBufferSize) return false;
    s_ = s;
    save_ = save;
    context_ = context;
    blocks_ = 0;
    failed_ = false;
    std::memcpy(area_, s->buffer, waiting);
    s->ptr = area_ + waiting;
    // A fresh stream is set up as its first flush would: an empty block to fill.
    if (fresh_) s->count = StreamBufferSize;
    s->batch = this;
    return true;
}

bool WriteBatch::WriteBlocks(unsigned blocks) {
    s_->mode |= SB_WRITE;
    const uint64_t before = s_->writeTotal;
    if (DirectWrite(s_, area_, static_cast<uint16_t>(blocks * StreamBufferSize))) return true;
    // DirectWrite left the stream as the failed flush of the block it stopped in.
    failed_ = true;
    failedBlock_ = static_cast<unsigned>((s_->writeTotal - before) / StreamBufferSize);
    s_->batch = nullptr;
    return false;
}

int16_t WriteBatch::Flush(StreamBuffer *s, int16_t byte) {
    if (byte == EndOfFile) {
        // An explicit flush: everything goes out now, and the stream goes on unbatched.
        unsigned block = 0;
        if (!End(&block)) return ByteFailed;
        return StreamFlush(s, EndOfFile);
    }
    save_(context_, blocks_);
    if (++blocks_ == kBlocks) {
        if (!WriteBlocks(kBlocks)) return ByteFailed;
        blocks_ = 0;
        s->ptr = area_;
    }
    s->count = StreamBufferSize - 1;
    *s->ptr++ = static_cast<uint8_t>(byte);
    return byte & 0xFF;
}

bool WriteBatch::End(unsigned *block) {
    if (failed_) {
        *block = failedBlock_;
        return false;
    }
    if (s_->batch != this) return true;  // ended already
    uint8_t *last = area_ + blocks_ * StreamBufferSize;
    const auto length = static_cast<uint32_t>(s_->ptr - last);
    if (blocks_ != 0 && !WriteBlocks(blocks_)) {
        *block = failedBlock_;
        return false;
    }
    s_->batch = nullptr;
    if (fresh_ && blocks_ == 0 && length == 0) {
        // Nothing was put: the stream stays as it was.
        s_->ptr = s_->buffer;
        s_->count = 0;
        return true;
    }
    s_->mode |= SB_WRITE;
    std::memcpy(s_->buffer, last, length);
    s_->ptr = s_->buffer + length;
    s_->count = static_cast<uint16_t>(StreamBufferSize - length);
    return true;
}

}  // namespace txf
