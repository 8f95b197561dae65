// Checks that keep a transfer from succeeding on input its layers would spoil or cut
// short: text mode over input that looks binary, and a compressed stream that ends
// inside a code or is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer.h"

namespace cli {

// Text mode on binary input: a NUL byte, or (when a Ctrl-Z ends the text) bytes after
// the Ctrl-Z that text mode would drop. Off without text mode and under --force.
class BinaryCheck {
  public:
    BinaryCheck(const LayerOptions &layers);
    bool on() const { return on_; }
    // Looks at `n` bytes that start at byte `offset` of the input (`where`: "", or " of
    // the stream" for bytes after the layers); "" when they look like text, else what
    // gives them away.
    std::string look(const char *p, size_t n, uint64_t offset, const char *where = "") const;
    // After the reader of the open file `handle` ended at its byte `stoppedAt`: "" when
    // no byte follows, else the reason (a Ctrl-Z ended the text early). Switches the
    // file's text mode and compression off to look, so it is the last read of the file.
    std::string probeAfterEnd(uint16_t handle, uint64_t stoppedAt) const;
    // "txfile: COMMAND: SUBJECT looks binary (REASON): ..." on stderr; gives EXIT_LIBRARY.
    static int Refuse(const char *command, const std::string &subject, const std::string &reason);

  private:
    bool on_ = false;
    bool ctrlZEnds_ = false;
};

// After the last write of a compressed receive of `streamBytes` bytes: EXIT_OK, or
// EXIT_LIBRARY after "'SHOWN': damaged or truncated compressed stream at byte N".
int CheckCompressedEnd(uint16_t handle, uint64_t streamBytes, const std::string &shown);
// A write of a compressed receive failed at stream byte `at`: when the decoder holds a
// state no stream leads to, reports "damaged or truncated compressed stream at byte N"
// and gives true; false leaves the report to the caller.
bool ReportDamagedStream(uint16_t handle, uint64_t at, const std::string &shown);

// The bytes of a file read so far from the library's 32-bit counter, in 64 bits: the
// counter is sampled at least every 4 GiB, so a smaller value means it wrapped.
class Counter64 {
  public:
    uint64_t operator()(uint32_t now) {
        if (now < last_) high_ += uint64_t{1} << 32;
        last_ = now;
        return high_ | now;
    }

  private:
    uint64_t high_ = 0;
    uint32_t last_ = 0;
};

}  // namespace cli
