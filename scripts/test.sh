#!/usr/bin/env bash
# The test command of the README and of CI:
#   scripts/test.sh          the default build and its tests, the asan build (Address-,
#                            Leak- and UndefinedBehaviorSanitizer) and its tests, the
#                            thread tests under ThreadSanitizer, then a short run of
#                            every fuzz target
#   scripts/test.sh PRESET   one build (default, asan or tsan) and its tests
#   scripts/test.sh fuzz     the short fuzz run alone
# FUZZ_SECONDS is each fuzz target's share of the short run (default 5; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

run_preset() {
  cmake --preset "$1" -G Ninja >/dev/null
  cmake --build --preset "$1" -j"$(nproc)"
  ctest --preset "$1" -j"$(nproc)"
}

tsan_threads() {
  cmake --preset tsan -G Ninja >/dev/null
  cmake --build --preset tsan -j"$(nproc)" --target test_reliability
  build/tsan/tests/test_reliability --gtest_filter='Threads*'
}

fuzz_smoke() {
  if [ "${FUZZ_SECONDS:-5}" != 0 ]; then fuzz/run.sh all "${FUZZ_SECONDS:-5}"; fi
}

case "${1:-all}" in
  all)
    run_preset default
    run_preset asan
    tsan_threads
    fuzz_smoke
    ;;
  fuzz) fuzz_smoke ;;
  *) run_preset "$1" ;;
esac
