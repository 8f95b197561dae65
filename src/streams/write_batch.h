// Deferred flushes for a writer's block loop: while a WriteBatch is on, the stream's
// 4 KiB blocks fill one after another in the batch's own area, and StreamFlush only moves
// on to the next one; up to fifteen blocks then go to DOS in one write instead of one
// call each. The byte steps (StreamPutByte, the writers' byte loops) work unchanged.
//
// A write that DOS takes only in part fails where the byte loop's flush of one of those
// blocks would have failed, after the writer has already converted what followed. So at
// each deferred flush the writer saves its state (the Save callback, block by block), and
// after a failure it puts back the state saved for the block that failed: the stream is
// then as that failed flush leaves it, the writer as it was at that moment.
#pragma once

#include <cstdint>

#include "streams/file_object.h"

namespace txf {

class WriteBatch {
  public:
    static constexpr unsigned kBlocks = 15;
    // The writer's state at the flush of block `block` (0 .. kBlocks - 1) of the batch.
    using SaveFn = void (*)(void *context, unsigned block);

    // Starts the batch on a stream in its plain writing state (or fresh); false, and
    // nothing changed, otherwise (it reads, or a failed flush left bytes behind), when the
    // caller writes through the stream as it is.
    bool Begin(StreamBuffer *s, SaveFn save, void *context);
    // The deferred flush, which StreamFlush hands over while the batch is on.
    int16_t Flush(StreamBuffer *s, int16_t byte);
    // Ends the batch: writes each block that a byte follows and leaves the last one in
    // the stream buffer, as the flushes one by one would have. False after a failed write
    // (also one inside Flush), with *block the block whose flush failed.
    bool End(unsigned *block);

  private:
    bool WriteBlocks(unsigned blocks);

    StreamBuffer *s_ = nullptr;
    SaveFn save_ = nullptr;
    void *context_ = nullptr;
    unsigned blocks_ = 0;  // blocks of the area whose flush has been deferred
    bool fresh_ = false;   // the stream had never been written to
    bool failed_ = false;
    unsigned failedBlock_ = 0;
    uint8_t area_[kBlocks * StreamBufferSize];
};

}  // namespace txf
