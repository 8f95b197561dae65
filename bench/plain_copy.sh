#!/usr/bin/env bash
# Plain send and receive of a large file side by side with cat, as the ratio of their
# times (best of a few runs each). Usage: bench/plain_copy.sh [TXFILE] [MIB]
#   TXFILE  the txfile command (default: build/release/txfile, else build/default/txfile)
#   MIB     size of the test file in MiB (default 256)
set -euo pipefail
cd "$(dirname "$0")/.."
txfile=${1:-}
if [ -z "$txfile" ]; then
  for t in build/release/txfile build/default/txfile; do [ -x "$t" ] && { txfile=$t; break; }; done
fi
[ -x "${txfile:-}" ] || { echo "build txfile first (cmake --build --preset release)" >&2; exit 2; }
mib=${2:-256}
runs=${RUNS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/txfile-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/big.bin"
cat "$work/big.bin" > /dev/null  # in the page cache for every contender

# Best wall time of $runs runs of a shell command, in seconds.
best() {
  local best_t="" t
  for _ in $(seq "$runs"); do
    local s e
    s=$(date +%s.%N)
    bash -c "$1"
    e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", e - s }')
    if [ -z "$best_t" ] || awk -v t="$t" -v b="$best_t" 'BEGIN { exit !(t < b) }'; then best_t=$t; fi
  done
  echo "$best_t"
}

row() {  # name, our command, cat's command
  local ours theirs
  ours=$(best "$2")
  theirs=$(best "$3")
  printf '%-28s txfile %7.3f s   cat %7.3f s   ratio %5.2f\n' "$1" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
}

echo "plain copy of $mib MiB (best of $runs), $txfile"
row "send  (file -> pipe)" "'$txfile' send '$work/big.bin' | cat > /dev/null" \
    "cat '$work/big.bin' | cat > /dev/null"
row "send  (file -> file)" "'$txfile' send '$work/big.bin' -o '$work/out1.bin'" \
    "cat '$work/big.bin' > '$work/out2.bin'"
row "receive (file -> file)" "'$txfile' receive -i '$work/big.bin' '$work/out3.bin'" \
    "cat < '$work/big.bin' > '$work/out4.bin'"
row "receive (pipe -> file)" "cat '$work/big.bin' | '$txfile' receive '$work/out5.bin'" \
    "cat '$work/big.bin' | cat > '$work/out6.bin'"
for f in out1 out3 out5; do cmp -s "$work/big.bin" "$work/$f.bin" || { echo "MISMATCH in $f" >&2; exit 1; }; done
echo "all copies identical to the source"
