// The one-file transfer: the loops that move one file's bytes between a stream on this
// machine and a file the library reads or writes through its layers.
#pragma once

#include <cstdint>
#include <string>

#include "transfer.h"

namespace cli {

// Reads the library's file `dos` through the layers of `o` and writes the stream to the
// descriptor `out`. EXIT_OK, or EXIT_LIBRARY after reporting.
int SendOne(const std::string &dos, int out, const TransferOptions &o);

// How receive opens the library's file.
struct ReceiveTarget {
    std::string dos;      // the name handed to the library
    bool append = false;  // append to it (TXFILEAPPEND) instead of creating it
    bool replace = true;  // TXFILECREATE may replace a file that exists
};

// Reads the stream from the descriptor `in` (`total` bytes when known, 0 otherwise, for
// the progress bar) and writes it through the layers of `o` into the library's file.
// *opened tells whether the library's file was opened, so that it may hold part of the
// stream after a failure. EXIT_OK, or EXIT_LIBRARY after reporting.
int ReceiveOne(int in, uint64_t total, const ReceiveTarget &target, const TransferOptions &o,
               bool *opened);

}  // namespace cli
