#!/usr/bin/env bash
# Runs the confinement race test for SECONDS (default 60) an operation: a helper process
# swaps a folder and a file of the drive with links that lead out while reads,
# overwrites, deletes, folders, listings and a current directory run through the
# exports and through the command. Prints one line an operation (attempts, swaps,
# escapes); any escape fails the run. CI runs the same test for 0.25 s an operation.
#   scripts/race.sh          # 60 s an operation, 13 operations
#   scripts/race.sh 5        # a quick run
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default -j4 --target test_reliability txfile_cli >/dev/null
TXFILE_RACE_SECONDS=$seconds build/default/tests/test_reliability --gtest_filter='Race.*' \
  | grep -E '^race|OK|FAILED|PASSED'
