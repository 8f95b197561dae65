#!/usr/bin/env bash
# Plain send and receive of a large file side by side with cat, as the ratio of their
# times (best of a few runs each). Usage: bench/plain_copy.sh [TXFILE] [MIB]
#   TXFILE  the txfile command (default: build/release/txfile, else build/default/txfile)
#   MIB     size of the test file in MiB (default 256)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_txfile "${1:-}"
mib=${2:-256}
runs=${RUNS:-3}
bench_work
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/big.bin"
cat "$work/big.bin" > /dev/null  # in the page cache for every contender

row() {  # name, our command, cat's command
  local ours theirs
  ours=$(best bash -c "$2")
  theirs=$(best bash -c "$3")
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

# Text mode next to the converters a user would otherwise run.
if command -v unix2dos >/dev/null && command -v python3 >/dev/null; then
  python3 - "$work/text.txt" "$mib" <<'PY'
import random, sys
random.seed(1)
target = int(sys.argv[2]) * 1024 * 1024 // 4
with open(sys.argv[1], "w") as f:
    size = 0
    while size < target:
        line = "".join(random.choice("abcdefghij klmnop\t") for _ in range(random.randint(0, 80))) + "\n"
        f.write(line)
        size += len(line)
PY
  echo "text mode on $(( $(stat -c %s "$work/text.txt") / 1048576 )) MiB of LF text"
  "$txfile" receive --text=dos -i "$work/text.txt" "$work/dos.txt"
  row2() {  # like row, against another tool
    local ours theirs
    ours=$(best bash -c "$2")
    theirs=$(best bash -c "$3")
    printf '%-28s txfile %7.3f s   %-9s %7.3f s   ratio %5.2f\n' "$1" "$ours" "$4" "$theirs" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
  }
  row2 "receive --text=dos" "'$txfile' receive --text=dos -i '$work/text.txt' '$work/t1.txt'" \
       "unix2dos -q -n '$work/text.txt' '$work/t2.txt'" unix2dos
  row2 "send --text=dos" "'$txfile' send --text=dos '$work/dos.txt' -o '$work/t3.txt'" \
       "dos2unix -q -n '$work/dos.txt' '$work/t4.txt'" dos2unix
  cmp -s "$work/t1.txt" "$work/t2.txt" && cmp -s "$work/t3.txt" "$work/t4.txt" \
    || { echo "MISMATCH in text mode" >&2; exit 1; }
  echo "text conversions identical to unix2dos and dos2unix"
fi
