#!/usr/bin/env bash
# Converts a large Shift-JIS text to ISO-2022-JP and to EUC-JP with the library
# (txfile send) and with iconv, side by side; checks that the results agree (the same
# text for ISO-2022-JP, whose shift sequences may differ; the same bytes for EUC-JP)
# and prints the times and their ratio.
#   bench/dbcs_vs_iconv.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_txfile "${1:+$1/txfile}"
mb=${2:-32}
bench_need iconv
bench_work

# Japanese text: kanji, full-width kana and punctuation, ASCII words, line ends (no
# backslash or tilde, which Shift-JIS and ISO-2022-JP readers show as yen and overline).
python3 - "$work/in.sjis" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
random.seed(1)
wide = []
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xEB)):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
        try:
            ch = bytes([lead, trail]).decode("shift_jis")
        except UnicodeDecodeError:
            continue
        wide.append(ch)
ascii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'-()"
words = []
for _ in range(5000):
    if random.random() < 0.7:
        words.append("".join(random.choice(wide) for _ in range(random.randint(1, 8))))
    else:
        words.append("".join(random.choice(ascii) for _ in range(random.randint(1, 9))))
out = bytearray()
while len(out) < mb * 1024 * 1024:
    out += (" ".join(random.choice(words) for _ in range(10)) + "\n").encode("shift_jis")
open(path, "wb").write(out)
PY

send() {  # TO OUT
    "$txfile" send --from=SHIFT_JIS --to="$1" "$work/in.sjis" >"$2"
}
iconv_to() { iconv -f SHIFT_JIS -t "$1" "$work/in.sjis" >"$2"; }

size=$(stat -c %s "$work/in.sjis")
echo "input: $((size / 1024 / 1024)) MiB of Shift-JIS text"
for to in ISO-2022-JP EUC-JP; do
    ti=$(best iconv_to "$to" "$work/out.iconv")
    tt=$(best send "$to" "$work/out.txfile")
    if [ "$to" = EUC-JP ]; then
        cmp -s "$work/out.iconv" "$work/out.txfile" || { echo "EUC-JP outputs differ" >&2; exit 1; }
    else
        cmp -s <(iconv -f "$to" -t UTF-8 "$work/out.iconv") <(iconv -f "$to" -t UTF-8 "$work/out.txfile") ||
            { echo "$to outputs decode to different text" >&2; exit 1; }
    fi
    bench_report "iconv SHIFT_JIS -> $to" "$ti" 0
    bench_report "txfile send SHIFT_JIS -> $to" "$tt" "$ti"
done
