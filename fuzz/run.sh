#!/usr/bin/env bash
# Runs one fuzz target, or all of them, for a number of seconds each:
#   fuzz/run.sh fuzz_raw_decode 60
#   fuzz/run.sh all 20
# Builds the fuzz preset first. Seeds come from fuzz/corpus/<target>/; new inputs that
# libFuzzer finds go to build/fuzz/corpus/<target>/ and crashes to build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET|all SECONDS}
seconds=${2:-20}
cmake --preset fuzz -G Ninja >/dev/null
if [ "$target" = all ]; then
  cmake --build build/fuzz -j2 --target fuzz_all
  targets=$(sed -n 's/^txfile_fuzz_target(\([A-Za-z0-9_]*\) .*/\1/p' fuzz/CMakeLists.txt)
else
  cmake --build build/fuzz -j2 --target "$target"
  targets=$target
fi
status=0
for t in $targets; do
  work=build/fuzz/corpus/$t
  mkdir -p "$work" build/fuzz/crashes
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  echo "== $t: ${seconds}s"
  log=build/fuzz/$t.log
  if "build/fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="build/fuzz/crashes/$t-" "$work" "${seeds[@]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|DONE' "$log" || true
  else
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" || tail -20 "$log"
    echo "!! $t failed (log: $log)"
    status=1
  fi
done
exit $status
