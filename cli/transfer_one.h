// The one-file transfer: the loops that move one file's bytes between a stream on this
// machine and a file the library reads or writes through its layers.
#pragma once

#include <cstdint>
#include <string>

#include "transfer.h"

namespace cli {

// Where send puts the stream: a descriptor, or (handle != 0) a library file that takes
// the bytes as they are (a staged whole file).
struct StreamSink {
    int fd = -1;
    uint16_t handle = 0;
};

// Switches the layers of `o` on for the open library file `source`, reads it through
// them and writes the stream to `out` (`total`: the file's size when known, for the
// progress bar). The caller closes both. EXIT_OK, or EXIT_LIBRARY after reporting.
int SendOne(uint16_t source, uint64_t total, const StreamSink &out, const TransferOptions &o);

// Switches the layers of `o` on for the open library file `target` and writes the
// stream from the descriptor `in` through them (`total` bytes when known, 0 otherwise,
// for the progress bar). The caller closes or commits `target`. EXIT_OK, or
// EXIT_LIBRARY after reporting.
int ReceiveOne(int in, uint64_t total, uint16_t target, const TransferOptions &o);

// --compress=raw over text mode or character sets: the file is converted through a
// temporary file first and then coded (send), or expanded first and then converted
// (receive). Called by SendOne and ReceiveOne.
int SendStackedRaw(uint16_t source, uint64_t total, const StreamSink &out,
                   const TransferOptions &o);
int ReceiveStackedRaw(int in, uint64_t total, uint16_t target, const TransferOptions &o);

}  // namespace cli
