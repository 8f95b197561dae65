#include "batch.h"

#include "commands.h"

namespace cli {

int RunBatch(const TransferOptions &) { return EXIT_USAGE; }

}  // namespace cli
