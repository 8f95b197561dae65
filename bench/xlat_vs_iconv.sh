#!/usr/bin/env bash
# Translates a large CP1252 text file to CP437 with the library (txfile xlat, and
# txfile send when it is built) and with iconv, side by side; checks that the outputs
# agree and prints the times and their ratio.
#   bench/xlat_vs_iconv.sh [TXFILE] [MIB]
#   TXFILE  the txfile command (default: build/release/txfile, else build/default/txfile)
#   MIB     size of the text in MiB (default 64)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_txfile "${1:-}"
mb=${2:-64}
bench_need iconv
bench_work

# Text of characters both sets hold: ASCII letters and punctuation, accented Latin
# letters, line ends.
python3 - "$work/in.1252" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'-()"
accents = "\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4\u00e7\u00ee\u00ef\u00f4\u00f6\u00f9\u00fb\u00fc\u00c9\u00c4\u00d6\u00dc\u00df\u00f1\u00d1\u00a3\u00bd\u00b0\u00b1\u00ab\u00bb"
words = []
for _ in range(5000):
    w = "".join(random.choice(letters) for _ in range(random.randint(1, 9)))
    if random.random() < 0.3:
        w += random.choice(accents)
    words.append(w)
out = bytearray()
while len(out) < mb * 1024 * 1024:
    out += (" ".join(random.choice(words) for _ in range(12)) + "\r\n").encode("cp1252")
open(path, "wb").write(out[: mb * 1024 * 1024])
PY

run_iconv() { iconv -f CP1252 -t CP437 "$work/in.1252" >"$work/out.iconv"; }
run_xlat() { "$txfile" xlat --from=CP1252 --to=CP437 <"$work/in.1252" >"$work/out.xlat"; }
run_send() {
    TXFILE_DRIVE_C="$work" "$txfile" send --from=CP1252 --to=CP437 --xlat-flags=0x10 \
        'C:\IN.125' >"$work/out.send"
}

cp "$work/in.1252" "$work/IN.125"
t_iconv=$(best run_iconv)
t_xlat=$(best run_xlat)
cmp -s "$work/out.iconv" "$work/out.xlat" || { echo "txfile xlat and iconv differ" >&2; exit 1; }
bench_report "iconv -f CP1252 -t CP437" "$t_iconv" 0
bench_report "txfile xlat" "$t_xlat" "$t_iconv"
if "$txfile" send --help >/dev/null 2>&1; then
    t_send=$(best run_send)
    cmp -s "$work/out.iconv" "$work/out.send" || { echo "txfile send and iconv differ" >&2; exit 1; }
    bench_report "txfile send" "$t_send" "$t_iconv"
fi
echo "input: $mb MiB of CP1252 text"
