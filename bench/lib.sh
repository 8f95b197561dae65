# shellcheck shell=bash
# Shared by the side-by-side scripts (source it from the repository root): finding the
# built command, checking for the peers, a scratch folder and the best of a few timed
# runs.

# bench_txfile [TXFILE]: sets $txfile to TXFILE, else to build/release/txfile, else to
# build/default/txfile; exits 2 when there is none.
bench_txfile() {
  txfile=${1:-}
  if [ -z "$txfile" ]; then
    for t in build/release/txfile build/default/txfile; do [ -x "$t" ] && { txfile=$t; break; }; done
  fi
  [ -x "${txfile:-}" ] || { echo "build txfile first (the txfile_cli target)" >&2; exit 2; }
}

# bench_need TOOL...: exits 2 when a peer the script runs is missing.
bench_need() {
  for tool; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/install-deps.sh)" >&2; exit 2; }
  done
}

# bench_work: sets $work to a fresh scratch folder, removed when the script exits.
bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/txfile-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# best COMMAND [ARGS...]: the best wall time of $runs runs (3 unless set), in seconds.
best() {
  local best_ns=0 s e
  for _ in $(seq "${runs:-3}"); do
    s=$(date +%s%N)
    "$@"
    e=$(date +%s%N)
    if [ "$best_ns" = 0 ] || [ $((e - s)) -lt "$best_ns" ]; then best_ns=$((e - s)); fi
  done
  awk -v t="$best_ns" 'BEGIN { printf "%.4f", t / 1e9 }'
}

# bench_report NAME SECONDS [REFERENCE_SECONDS]: one row, with the ratio to iconv's time
# when a reference is given.
bench_report() {
  awk -v n="$1" -v t="$2" -v r="${3:-0}" 'BEGIN {
    printf "%-36s %8.3f s", n, t
    if (r > 0) printf "   ratio %.2f (txfile / iconv)", t / r
    printf "\n" }'
}
