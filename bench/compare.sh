#!/usr/bin/env bash
# Builds the release configuration, makes the test files in a temporary folder and runs
# txfile side by side with the tool a user would otherwise pick: median wall time of
# RUNS runs each, page cache warm. Prints one table: case, ours, peer, ratio, goal.
#   bench/compare.sh                  # 256 MiB files, 5 runs
#   SIZE_MIB=32 RUNS=3 bench/compare.sh   # a quick run
# Settings (environment): SIZE_MIB (256), RUNS (5), ENTRIES (100000, the matching case),
# MEM_MIB (1024, the size of the memory case), NO_BUILD=1 to use build/release as it is,
# ONLY=regex to run only the groups whose name matches (plain, text, xlat, dbcs, unicode,
# compress, match, mem, batch), FILES (10000, the batch case), BATCH_RUNS (3: the runs of
# the batch's scaling rows; its goal rows time one first run of each contender, each on a
# fresh copy of the files), TMPDIR (where the files go; default /dev/shm when it is writable).
# The conversion rows also time txfile with TXFILE_NO_AVX2=1 (the block paths' form for
# processors without AVX2): the "portable" column, with its ratio to the same peer.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${SIZE_MIB:-256}
runs=${RUNS:-5}
entries=${ENTRIES:-100000}
mem_mib=${MEM_MIB:-1024}
only=${ONLY:-.}
. bench/lib.sh
bench_need iconv gzip unix2dos dos2unix python3 find /usr/bin/time nkf uconv parallel
if [ -z "${NO_BUILD:-}" ]; then
  cmake --preset release -G Ninja >/dev/null
  cmake --build build/release -j2 --target txfile_cli >/dev/null
fi
txfile=$PWD/build/release/txfile
[ -x "$txfile" ] || { echo "no $txfile" >&2; exit 2; }

# The files go to memory (/dev/shm) unless TMPDIR says otherwise: the page cache is warm
# by construction and the disk's write-back, which other work on the machine shares,
# stays out of the times.
tmp=${TMPDIR:-}
if [ -z "$tmp" ]; then
  tmp=/tmp
  [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
fi
work=$(mktemp -d "$tmp/txfile-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
bytes=$((mib * 1024 * 1024))

# ---- test files ----
python3 - "$work" "$bytes" <<'PY'
import random, sys
work, size = sys.argv[1], int(sys.argv[2])
random.seed(7)

def repeat_to(chunk, n):
    out = chunk * (n // len(chunk) + 1)
    return out[:n]

def lines(alphabet, lo, hi, count):
    return [''.join(random.choice(alphabet) for _ in range(random.randint(lo, hi)))
            for _ in range(count)]

# LF text: words and spaces of prose, tabs now and then; 1 MiB pattern repeated.
words = lines("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, 10, 4000)
pattern, n = [], 0
while n < (1 << 20):
    line = ' '.join(random.choice(words) for _ in range(random.randint(0, 14)))
    if random.random() < 0.1:
        line = '\t' + line
    pattern.append(line)
    n += len(line) + 1
lf = ('\n'.join(pattern) + '\n').encode('ascii')
lf = repeat_to(lf, size)
lf = lf[:lf.rfind(b'\n') + 1]
open(f'{work}/lf.txt', 'wb').write(lf)
open(f'{work}/crlf.txt', 'wb').write(lf.replace(b'\n', b'\r\n'))

# Single-byte text for each pair: letters, punctuation and the accented letters that
# both sets of the pair hold (so iconv translates every byte).
def single(src, dst):
    both = [ch for b in range(0x20, 0x100) for ch in [bytes([b]).decode(src, 'replace')]
            if ch != '\ufffd' and ch.isprintable() and _enc(ch, dst)]
    ascii_part = [c for c in both if c < '\x80']
    high = [c for c in both if c >= '\x80']
    ws = []
    for _ in range(3000):
        w = ''.join(random.choice(ascii_part[33:]) for _ in range(random.randint(1, 8)))
        if random.random() < 0.4:
            w += random.choice(high)
        ws.append(w)
    text, n = [], 0
    while n < (1 << 20):
        line = ' '.join(random.choice(ws) for _ in range(12)) + '\r\n'
        text.append(line)
        n += len(line)
    data = repeat_to(''.join(text).encode(src), size)
    return data[:data.rfind(b'\n') + 1]

def _enc(ch, cs):
    try:
        return len(ch.encode(cs)) == 1
    except UnicodeEncodeError:
        return False

for src, name in (('cp1252', '1252'), ('latin-1', '88591'), ('cp850', '850')):
    dst = 'cp437' if src == 'cp1252' else 'cp1252'
    open(f'{work}/in.{name}', 'wb').write(single(src, dst))

# UTF-8 text that CP1252 and CP437 both hold whole (the CP1252 text above, decoded), and
# the same text in CP437 for the way back.
with open(f'{work}/in.1252', 'rb') as src, open(f'{work}/in.utf8', 'wb') as u8, \
        open(f'{work}/in.437', 'wb') as pc:
    while piece := src.read(1 << 22):  # single bytes: any cut is a character boundary
        u8.write(piece.decode('cp1252').encode('utf-8'))
        pc.write(piece.decode('cp1252').encode('cp437'))

# Japanese text: kana, level-1 kanji, ASCII words and line ends, in Shift-JIS, and the
# same text in ISO-2022-JP and EUC-JP for the way back.
kana = [chr(c) for c in range(0x3041, 0x3094)] + [chr(c) for c in range(0x30A1, 0x30F7)]
kanji = [bytes([0xB0 + r, 0xA1 + c]).decode('euc_jp') for r in range(32) for c in range(94)
         if not (r == 31 and c > 50)]
text, n = [], 0
while n < (1 << 20):
    parts = []
    for _ in range(random.randint(3, 12)):
        k = random.random()
        if k < 0.4:
            parts.append(''.join(random.choice(kana) for _ in range(random.randint(1, 6))))
        elif k < 0.8:
            parts.append(''.join(random.choice(kanji) for _ in range(random.randint(1, 4))))
        else:
            parts.append(random.choice(words))
    line = ''.join(parts) + '\r\n'
    text.append(line)
    n += len(line.encode('shift_jis'))
jp = ''.join(text)
for codec, name in (('shift_jis', 'sjis'), ('iso2022_jp', 'jis'), ('euc_jp', 'euc'),
                    ('utf-8', 'utf8jp')):
    chunk = jp.encode(codec)
    reps = size // len(chunk) + 1
    with open(f'{work}/in.{name}', 'wb') as f:
        for _ in range(reps):
            f.write(chunk)
PY
# Matching: ENTRIES names in one folder, a quarter of them *.TXT (upper and lower case).
mkdir "$work/dir"
python3 - "$work/dir" "$entries" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
ext = ['TXT', 'txt', 'DAT', 'LOG', 'C', 'BAK', 'Txt', 'EXE']
for i in range(n):
    open(os.path.join(d, f'F{i:07d}.{ext[i % len(ext)]}'), 'w').close()
PY
cat "$work"/* > /dev/null 2>&1 || true

# ---- timing ----
# median_of SETUP COMMAND: the median wall time in seconds of $runs runs of a shell
# command, each after SETUP (untimed).
median_of() {
  local ts=() s e
  for _ in $(seq "$runs"); do
    bash -c "$1" > /dev/null
    s=$(date +%s%N)
    bash -c "$2" > /dev/null
    e=$(date +%s%N)
    ts+=($((e - s)))
  done
  printf '%s\n' "${ts[@]}" | sort -n | awk '{ a[NR] = $1 } END {
    m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.4f", m / 1e9 }'
}
# The median of a shell command's runs, after one warm-up run.
median() {
  bash -c "$1" > /dev/null
  median_of : "$1"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
# The table's rows: the case, and the other columns (ours, peer, ratio, portable, goal)
# formatted. The case column is as wide as its longest label, found when the table is
# printed; each row also goes to standard error as it is measured.
cases=() rest=()
line() {
  cases+=("$1")
  rest+=("$(printf '%9s %9s %8s %16s  %s' "$2" "$3" "$4" "$5" "$6")")
  printf '%-60s %s\n' "$1" "${rest[-1]}" >&2
}
# case, ours (s), peer (s), goal text[, portable (s)]; ratio = peer / ours (> 1: we are
# faster); the portable column is the time without AVX2 and its ratio to the same peer.
row() {
  local portable=-
  [ -n "${5:-}" ] && portable="$5 ($(ratio "$5" "$3"))"
  line "$1" "$2" "$3" "$(ratio "$2" "$3")" "$portable" "$4"
}
# The median time of a txfile command line without AVX2.
portable() { median "TXFILE_NO_AVX2=1 $1"; }
want() { [[ $1 =~ $only ]]; }
same() { cmp -s "$1" "$2" || { echo "$3: outputs differ ($1, $2)" >&2; exit 1; }; }

w=$work
X=$txfile
plain_cat=""
if want plain; then
  c=$(median "cat '$w/lf.txt' > '$w/o.cat'")
  plain_cat=$c
  o=$(median "'$X' send --no-progress '$w/lf.txt' -o '$w/o.send'")
  same "$w/lf.txt" "$w/o.send" "plain send"
  row "plain send" "$o" "$c" "ratio >= 0.83 (within 1.2x cat)"
  o=$(median "rm -f '$w/o.recv'; '$X' receive --no-progress -i '$w/lf.txt' '$w/o.recv'")
  same "$w/lf.txt" "$w/o.recv" "plain receive"
  row "plain receive" "$o" "$c" "ratio >= 0.83 (within 1.2x cat)"
fi
[ -n "$plain_cat" ] || plain_cat=$(median "cat '$w/lf.txt' > '$w/o.cat'")

vs_plain() {  # case, ours (s), goal ratio[, portable (s)]: a row against cat of the same input
  row "$1 vs plain cat" "$2" "$plain_cat" "ratio >= $3 (within $(awk -v g="$3" 'BEGIN { printf "%.1f", 1 / g }')x plain)" "${4:-}"
}

if want text; then
  p=$(median "unix2dos -q -n '$w/lf.txt' '$w/o.u2d'")
  cmd="rm -f '$w/o.t1'; '$X' receive --no-progress --text=dos -i '$w/lf.txt' '$w/o.t1'"
  o=$(median "$cmd")
  same "$w/o.u2d" "$w/o.t1" "LF->CRLF"
  po=$(portable "$cmd")
  row "text LF->CRLF (receive)" "$o" "$p" "ratio >= 5" "$po"
  vs_plain "text LF->CRLF" "$o" 0.7 "$po"
  p=$(median "dos2unix -q -n '$w/crlf.txt' '$w/o.d2u'")
  cmd="'$X' send --no-progress --text=dos '$w/crlf.txt' -o '$w/o.t2'"
  o=$(median "$cmd")
  same "$w/o.d2u" "$w/o.t2" "CRLF->LF"
  po=$(portable "$cmd")
  row "text CRLF->LF (send)" "$o" "$p" "ratio >= 5" "$po"
  vs_plain "text CRLF->LF" "$o" 0.7 "$po"
fi

if want xlat; then
  for pair in "1252 CP1252 CP437" "88591 ISO-8859-1 CP1252" "850 CP850 CP1252"; do
    set -- $pair
    p=$(median "iconv -f $2 -t $3 '$w/in.$1' > '$w/o.iconv'")
    cmd="'$X' send --no-progress --from=$2 --to=$3 '$w/in.$1' -o '$w/o.xlat'"
    o=$(median "$cmd")
    same "$w/o.iconv" "$w/o.xlat" "$2->$3"
    po=$(portable "$cmd")
    row "xlat $2->$3 (send)" "$o" "$p" "ratio >= 5" "$po"
    vs_plain "xlat $2->$3" "$o" 0.5 "$po"
  done
fi

if want dbcs; then
  # Sending turns the PC's Shift-JIS into the host's code, receiving turns it back. Each
  # case beside iconv, nkf and uconv, whose outputs must give the same text.
  nkf_flag() { case $1 in SHIFT_JIS) echo s ;; ISO-2022-JP) echo j ;; EUC-JP) echo e ;; esac; }
  for c in "send sjis SHIFT_JIS ISO-2022-JP" "send sjis SHIFT_JIS EUC-JP" \
           "receive jis ISO-2022-JP SHIFT_JIS" "receive euc EUC-JP SHIFT_JIS"; do
    set -- $c
    if [ "$1" = send ]; then
      cmd="'$X' send --no-progress --from=$3 --to=$4 '$w/in.$2' -o '$w/o.dbcs'"
    else
      cmd="'$X' receive --no-progress --from=$3 --to=$4 -i '$w/in.$2' '$w/o.dbcs'"
    fi
    o=$(median "$cmd")
    po=$(portable "$cmd")
    in_flag=$(nkf_flag "$3" | tr a-z A-Z)
    for peer in iconv nkf uconv; do
      case $peer in
        iconv) pc="iconv -f $3 -t $4 '$w/in.$2' > '$w/o.peer'" ;;
        # -x keeps half-width katakana as they are; nothing else is on by default
        nkf) pc="nkf -x -$in_flag -$(nkf_flag "$4") '$w/in.$2' > '$w/o.peer'" ;;
        uconv) pc="uconv -f $3 -t $4 '$w/in.$2' > '$w/o.peer'" ;;
      esac
      p=$(median "$pc")
      # The seven-bit form may shift to JIS Roman where a peer shifts to ASCII: compare
      # the text both give in Shift-JIS.
      cmp -s <(iconv -f "$4" -t SHIFT_JIS "$w/o.dbcs") <(iconv -f "$4" -t SHIFT_JIS "$w/o.peer") \
        || { echo "$3->$4: our output and $peer's differ" >&2; exit 1; }
      row "dbcs $3->$4 ($1) / $peer" "$o" "$p" "ratio > 1" "$po"
    done
    vs_plain "dbcs $3->$4 ($1)" "$o" 0.5 "$po"
  done
  # Sending over text mode: the PC text's CR LF lines to LF (--host=unix) beside dos2unix
  # piped into iconv, and kept as CR LF (--host=dos, a lone LF gaining its CR) beside iconv
  # piped into unix2dos; each also against cat of the same input.
  for c in "unix EUC-JP" "unix ISO-2022-JP" "dos EUC-JP" "dos ISO-2022-JP"; do
    set -- $c
    cmd="'$X' send --no-progress --host=$1 --from=SHIFT_JIS --to=$2 '$w/in.sjis' -o '$w/o.dbcs'"
    o=$(median "$cmd")
    po=$(portable "$cmd")
    if [ "$1" = unix ]; then
      pc="dos2unix -f < '$w/in.sjis' | iconv -f SHIFT_JIS -t $2 > '$w/o.peer'"
      peer="dos2unix | iconv"
    else
      # -f: unix2dos takes the escapes of ISO-2022-JP for binary and stops at the first
      pc="iconv -f SHIFT_JIS -t $2 '$w/in.sjis' | unix2dos -f > '$w/o.peer'"
      peer="iconv | unix2dos"
    fi
    p=$(median "$pc")
    cmp -s <(iconv -f "$2" -t SHIFT_JIS "$w/o.dbcs") <(iconv -f "$2" -t SHIFT_JIS "$w/o.peer") \
      || { echo "SHIFT_JIS->$2 --host=$1: our output and $peer's differ" >&2; exit 1; }
    row "dbcs SHIFT_JIS->$2 --host=$1 (send) / $peer" "$o" "$p" "ratio > 1" "$po"
    vs_plain "dbcs SHIFT_JIS->$2 --host=$1 (send)" "$o" 0.5 "$po"
  done
  # The other host codes of the send path, which none of the peers speaks (the 1978
  # orderings, the eight-bit form, the ESC K code): against cat alone, the AVX2 and the
  # portable form giving the same bytes.
  for t in JIS-C6226-1978 JIS-8BIT JIS-8BIT-1978 JIS-ESC-K; do
    cmd="'$X' send --no-progress --from=SHIFT_JIS --to=$t '$w/in.sjis' -o '$w/o.dbcs'"
    o=$(median "$cmd")
    cp "$w/o.dbcs" "$w/o.avx2"
    po=$(portable "$cmd")
    same "$w/o.avx2" "$w/o.dbcs" "SHIFT_JIS->$t (AVX2 and portable)"
    vs_plain "dbcs SHIFT_JIS->$t (send)" "$o" 0.5 "$po"
    # And back: the host form just sent, received into Shift-JIS.
    mv "$w/o.dbcs" "$w/in.host"
    cmd="rm -f '$w/o.dbcs'; '$X' receive --no-progress --from=$t --to=SHIFT_JIS -i '$w/in.host' '$w/o.dbcs'"
    o=$(median "$cmd")
    cp "$w/o.dbcs" "$w/o.avx2"
    po=$(portable "$cmd")
    same "$w/o.avx2" "$w/o.dbcs" "$t->SHIFT_JIS (AVX2 and portable)"
    vs_plain "dbcs $t->SHIFT_JIS (receive)" "$o" 0.5 "$po"
    rm -f "$w/in.host"
  done
fi

if want unicode; then
  # UTF-8 (an extension set) beside iconv and uconv on the same text; the outputs must
  # be the same bytes (in ISO-2022-JP the same text: the shift back may name JIS Roman or
  # ASCII). Each row also against a plain cat of the same input.
  alike() {
    if [ "$1" = ISO-2022-JP ]; then
      cmp -s <(iconv -f "$1" -t UTF-8 "$2") <(iconv -f "$1" -t UTF-8 "$3")
    else
      cmp -s "$2" "$3"
    fi
  }
  for c in "send utf8 UTF-8 CP1252" "send utf8 UTF-8 CP437" "receive 437 CP437 UTF-8" \
           "send utf8jp UTF-8 SHIFT_JIS" "receive sjis SHIFT_JIS UTF-8" "send utf8jp UTF-8 EUC-JP" \
           "receive euc EUC-JP UTF-8" "receive jis ISO-2022-JP UTF-8" \
           "send utf8jp UTF-8 ISO-2022-JP"; do
    set -- $c
    if [ "$1" = send ]; then
      cmd="'$X' send --no-progress --from=$3 --to=$4 '$w/in.$2' -o '$w/o.uni'"
    else
      cmd="rm -f '$w/o.uni'; '$X' receive --no-progress --from=$3 --to=$4 -i '$w/in.$2' '$w/o.uni'"
    fi
    o=$(median "$cmd")
    po=$(portable "$cmd")
    goal="ratio >= 5"
    case "$3 $4" in *SHIFT_JIS*|*EUC-JP*|*ISO-2022-JP*) goal="ratio >= 3" ;; esac
    for peer in iconv uconv; do
      p=$(median "$peer -f $3 -t $4 '$w/in.$2' > '$w/o.peer' 2>/dev/null")
      if [ $peer = iconv ]; then
        alike "$4" "$w/o.peer" "$w/o.uni" || { echo "$3->$4: outputs differ (iconv)" >&2; exit 1; }
        row "unicode $3->$4 ($1) / iconv" "$o" "$p" "$goal" "$po"
      elif alike "$4" "$w/o.peer" "$w/o.uni"; then
        row "unicode $3->$4 ($1) / uconv" "$o" "$p" "ratio > 1" "$po"
      else
        # ICU's tables differ from iconv's for a few characters (its CP437 has no U+00B5)
        echo "unicode $3->$4: uconv's output differs from ours and iconv's; no row" >&2
      fi
    done
    # nkf, for the Japanese sets: -W / -w for UTF-8, -x keeps half-width katakana.
    nkf_set() {
      case $1 in UTF-8) echo w ;; SHIFT_JIS) echo s ;; EUC-JP) echo e ;; ISO-2022-JP) echo j ;; esac
    }
    case "$3 $4" in *SHIFT_JIS*|*EUC-JP*|*ISO-2022-JP*)
      p=$(median "nkf -x -$(nkf_set "$3" | tr a-z A-Z) -$(nkf_set "$4") '$w/in.$2' > '$w/o.peer'")
      if alike "$4" "$w/o.peer" "$w/o.uni"; then
        row "unicode $3->$4 ($1) / nkf" "$o" "$p" "ratio > 1" "$po"
      else
        echo "unicode $3->$4: nkf's output differs from ours and iconv's; no row" >&2
      fi ;;
    esac
    c=$(median "cat '$w/in.$2' > '$w/o.cat'")
    row "unicode $3->$4 ($1) vs cat of it" "$o" "$c" "ratio >= 0.5 (within 2x cat)" "$po"
  done
fi

if want compress; then
  f=$w/lf.txt
  gz_e=$(median "gzip -1 -c '$f' > '$w/o.gz'")
  gz_d=$(median "gzip -d -c '$w/o.gz' > '$w/o.gunz'")
  gz_size=$(stat -c %s "$w/o.gz")
  pct() { awk -v c="$1" -v n="$(stat -c %s "$f")" 'BEGIN { printf "%.1f%%", 100 * c / n }'; }
  for m in 1 2 4 8; do
    case $m in
      1 | 2) enc_goal="ratio > 1"; dec_goal="ratio > 1" ;;
      *) enc_goal="ratio >= 4"; dec_goal="ratio >= 3" ;;
    esac
    cmd="'$X' send --no-progress --compress=$m '$f' -o '$w/o.m$m'"
    e=$(median "$cmd")
    size=$(stat -c %s "$w/o.m$m")
    # Every row with the portable column too (the compression loops take no AVX2 path;
    # the setting also turns off the adaptive decoder's x86-64 loop).
    pe=$(portable "$cmd")
    row "method $m encode vs gzip -1" "$e" "$gz_e" "$enc_goal; size $(pct "$size") vs gzip $(pct "$gz_size")" "$pe"
    cmd="'$X' receive --no-progress --compress=$m -i '$w/o.m$m' '$w/o.b$m'"
    d=$(median "rm -f '$w/o.b$m'; $cmd")
    same "$f" "$w/o.b$m" "method $m"
    pd=$(median "rm -f '$w/o.b$m'; TXFILE_NO_AVX2=1 $cmd")
    same "$f" "$w/o.b$m" "method $m (portable)"
    row "method $m decode vs gzip -d" "$d" "$gz_d" "$dec_goal" "$pd"
    # The run-length codes against a plain copy of the same file, both ways.
    if [ $m -le 2 ]; then
      vs_plain "method $m encode" "$e" 0.5 "$pe"
      vs_plain "method $m decode" "$d" 0.5 "$pd"
    fi
  done
fi

if want match; then
  p=$(median "find '$w/dir' -maxdepth 1 -iname '*.txt' > '$w/o.find'")
  o=$(median "'$X' --drive D='$w/dir' ls 'D:\\*.TXT' > '$w/o.ls'")
  [ "$(wc -l < "$w/o.find")" = "$(wc -l < "$w/o.ls")" ] \
    || { echo "matching: counts differ ($(wc -l < "$w/o.find") find, $(wc -l < "$w/o.ls") ls)" >&2; exit 1; }
  row "match $entries entries *.TXT (ls)" "$o" "$p" "ratio >= 0.5 (within 2x find)"
fi

if want mem; then
  # Every layer at once on the way out: text mode (CR LF to LF: the CRs send adds for
  # --text=unix go only to an uncompressed stream), translation, then compression (method
  # 4, which stacks over them; method 8 codes the raw bytes and the command refuses it
  # with text mode or translation). The output goes to a file: the command writes only
  # regular files.
  big=$w/big.txt
  : > "$big"
  while [ "$(stat -c %s "$big")" -lt $((mem_mib * 1024 * 1024)) ]; do cat "$w/in.1252" >> "$big"; done
  truncate -s $((mem_mib * 1024 * 1024)) "$big"
  rss=$( { /usr/bin/time -f '%M' "$X" send --no-progress --text=dos --from=CP1252 --to=CP437 \
           --compress=4 "$big" -o "$w/o.mem"; } 2>&1 | tail -1)
  rm -f "$w/o.mem"
  line "peak RSS, $mem_mib MiB all layers" "$((rss / 1024)) MiB" - - - "under 16 MiB"
  # And the double-byte send.
  : > "$big"
  while [ "$(stat -c %s "$big")" -lt $((mem_mib * 1024 * 1024)) ]; do cat "$w/in.sjis" >> "$big"; done
  rss=$( { /usr/bin/time -f '%M' "$X" send --no-progress --from=SHIFT_JIS --to=ISO-2022-JP \
           "$big" -o "$w/o.mem"; } 2>&1 | tail -1)
  rm -f "$big" "$w/o.mem"
  line "peak RSS, $mem_mib MiB Shift-JIS send" "$((rss / 1024)) MiB" - - - "under 16 MiB"
fi

if want batch; then
  # Many small files: FILES text files of 1 to 20 KB (LF lines, CP1252 letters that CP437
  # has), each to CR LF and CP437. Ours: one receive -r -j; the peers: a shell loop of
  # iconv | unix2dos per file, and GNU parallel running that loop's body.
  # The goal rows time each contender's first run on files just made (a copy of its own,
  # made just before), as a user meets them: no warm-up run. The output folder is
  # removed before the clock starts. The scaling rows are medians of BATCH_RUNS runs on
  # the files of the first row, warm.
  nfiles=${FILES:-10000}
  saved_runs=$runs
  src=$w/made/many
  python3 - "$src" "$nfiles" <<'PY'
import os, random, sys
src, n = sys.argv[1], int(sys.argv[2])
random.seed(11)
os.makedirs(src)
words = ["caf\xe9", "na\xefve", "\xa35", "ni\xf1o", "gr\xfcn", "line", "the", "of", "report",
         "data", "host", "file", "transfer", "\xe9t\xe9", "a", "to"]
for i in range(n):
    size = random.randint(1024, 20 * 1024)
    out, got = [], 0
    while got < size:
        line = " ".join(random.choice(words) for _ in range(random.randint(1, 12))) + "\n"
        out.append(line)
        got += len(line)
    with open(os.path.join(src, "F%05d.TXT" % i), "wb") as f:
        f.write("".join(out).encode("latin-1")[:size])
PY
  # fresh NAME: a copy of the files made just now, in $w/NAME/many, for one first run.
  fresh() { rm -rf "${w:?}/$1"; mkdir "$w/$1"; cp -r "$src" "$w/$1/many"; }
  # once SETUP COMMAND: the wall time of one run of COMMAND, after SETUP (untimed).
  once() {
    local s e
    bash -c "$1" > /dev/null
    s=$(date +%s%N)
    bash -c "$2" > /dev/null
    e=$(date +%s%N)
    awk -v t=$((e - s)) 'BEGIN { printf "%.4f", t / 1e9 }'
  }
  cores=$(nproc)
  ours_line() { echo "'$X' receive -r -j $1 -d '$w/mo' --text=dos --from=CP1252 --to=CP437 '$2'"; }
  fresh f1
  t_all=$(once "rm -rf '$w/mo'" "$(ours_line "$cores" "$w/f1/many")")
  fresh f2
  t_loop=$(once "rm -rf '$w/ml'; mkdir '$w/ml'" \
    "for f in '$w/f2/many'/*; do iconv -f CP1252 -t CP437 \"\$f\" | unix2dos > '$w/ml/'\"\${f##*/}\"; done")
  fresh f3
  t_par=$(once "rm -rf '$w/mp'; mkdir '$w/mp'" \
    "cd '$w/f3/many' && ls | parallel -j $cores 'iconv -f CP1252 -t CP437 {} | unix2dos > $w/mp/{}'")
  diff -r "$w/ml" "$w/mo/MANY" > /dev/null || { echo "batch: outputs differ from the loop's" >&2; exit 1; }
  diff -r "$w/ml" "$w/mp" > /dev/null || { echo "batch: parallel's outputs differ" >&2; exit 1; }
  rm -rf "${w:?}/f2" "${w:?}/f3" "${w:?}/ml" "${w:?}/mp"
  row "$nfiles files LF->CRLF+1252->437, -j $cores vs shell loop" "$t_all" "$t_loop" "ratio >= 20"
  row "$nfiles files, -j $cores vs GNU parallel -j $cores" "$t_all" "$t_par" "ratio > 1"
  # Scaling: -j 1 to all processors, each against -j 1, on the first row's files.
  runs=${BATCH_RUNS:-3}
  t_one=$(median_of "rm -rf '$w/mo'" "$(ours_line 1 "$w/f1/many")")
  for j in 1 2 4 8 "$cores"; do
    t=$t_one
    [ "$j" = 1 ] || t=$(median_of "rm -rf '$w/mo'" "$(ours_line "$j" "$w/f1/many")")
    row "$nfiles files, -j $j (speed-up over -j 1)" "$t" "$t_one" "scales"
  done
  row "$nfiles files, -j $cores first run vs later runs" "$t_all" "$t" "about 1"
  runs=$saved_runs
fi

echo
echo "txfile side by side, $mib MiB files in $tmp, median of $runs runs (seconds); ratio = peer / ours"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
width=4
for c in "${cases[@]}"; do [ ${#c} -gt $width ] && width=${#c}; done
printf "%-${width}s %9s %9s %8s %16s  %s\n" case ours peer ratio portable goal
for k in "${!cases[@]}"; do printf "%-${width}s %s\n" "${cases[k]}" "${rest[k]}"; done
