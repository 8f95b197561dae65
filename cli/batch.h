// Many files in one command: send and receive with -d DIR (and -r for folders). The
// files are named first (host names to local 8.3 names on receive, the name map's host
// names on send), then transferred by -j worker processes, each with a library of its
// own, so the library's lock serialises nothing. A failure in one file does not stop
// the others; every output file is atomic.
#pragma once

#include "transfer.h"

namespace cli {

// Runs the batch the options describe; EXIT_OK when every file succeeded, EXIT_LIBRARY
// when any failed (each failure reported), EXIT_USAGE after a usage error.
int RunBatch(const TransferOptions &o);

}  // namespace cli
