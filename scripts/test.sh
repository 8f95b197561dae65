#!/usr/bin/env bash
# Builds the default configuration and runs every test. With "asan" as the first
# argument, the AddressSanitizer + UndefinedBehaviorSanitizer build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"
# A short run of every fuzz target (FUZZ_SECONDS each, default 20; 0 skips it).
if [ "$preset" = default ] && [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  fuzz/run.sh all "${FUZZ_SECONDS:-20}"
fi
