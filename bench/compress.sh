#!/usr/bin/env bash
# Compressed send and receive (methods 2 and 8) of a large text and a large binary file,
# side by side with gzip -1 and gzip -d on the same files: throughput, the ratio of the
# times, and the compressed sizes. Usage: bench/compress.sh [TXFILE] [MIB]
#   TXFILE  the txfile command (default: build/release/txfile, else build/default/txfile)
#   MIB     size of each test file in MiB (default 32)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_txfile "${1:-}"
bench_need gzip
mib=${2:-32}
runs=${RUNS:-3}
bytes=$((mib * 1024 * 1024))
bench_work

# Text: the project's own prose and sources, repeated. Binary: the machine's shared
# libraries, which hold code, tables and zero runs as real binaries do.
fill() {  # out, files...
  local out=$1
  shift
  : > "$out"
  while [ "$(stat -c %s "$out")" -lt "$bytes" ]; do cat "$@" >> "$out"; done
  truncate -s "$bytes" "$out"
}
fill "$work/text.txt" README.md $(find src include -name '*.h' -o -name '*.cpp' | sort)
fill "$work/binary.bin" $(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name 'lib*.so*' -type f -size +200k | sort | head -40)
cat "$work/text.txt" "$work/binary.bin" > /dev/null  # in the page cache for every contender

mbs() { awk -v t="$1" -v n="$bytes" 'BEGIN { printf "%7.1f", n / 1048576 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.2f", a / b }'; }
size_pct() { awk -v c="$(stat -c %s "$1")" -v n="$bytes" 'BEGIN { printf "%5.1f%%", 100 * c / n }'; }

echo "compression of ${mib} MiB files (best of $runs runs), $txfile"
echo "speeds in MiB/s of the uncompressed data; ratio = txfile time / gzip time"
for kind in text binary; do
  f="$work/$kind.$([ $kind = text ] && echo txt || echo bin)"
  gz_enc=$(best bash -c "gzip -1 -c '$f' > '$work/$kind.gz'")
  gz_dec=$(best bash -c "gzip -d -c '$work/$kind.gz' > '$work/$kind.gunz'")
  cmp -s "$f" "$work/$kind.gunz" || { echo "gzip round trip differs" >&2; exit 1; }
  printf '%-7s gzip -1        encode %s MiB/s  decode %s MiB/s  size %s\n' "$kind" \
    "$(mbs "$gz_enc")" "$(mbs "$gz_dec")" "$(size_pct "$work/$kind.gz")"
  for m in 2 8; do
    enc=$(best bash -c "'$txfile' send --no-progress --compress=$m '$f' -o '$work/$kind.m$m'")
    dec=$(best bash -c "rm -f '$work/$kind.back'; '$txfile' receive --no-progress --compress=$m -i '$work/$kind.m$m' '$work/$kind.back'")
    cmp -s "$f" "$work/$kind.back" || { echo "method $m round trip differs" >&2; exit 1; }
    printf '%-7s txfile method %s encode %s MiB/s  decode %s MiB/s  size %s   time ratio: encode %s  decode %s\n' \
      "$kind" "$m" "$(mbs "$enc")" "$(mbs "$dec")" "$(size_pct "$work/$kind.m$m")" \
      "$(ratio "$enc" "$gz_enc")" "$(ratio "$dec" "$gz_dec")"
  done
done
