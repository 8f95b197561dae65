#!/usr/bin/env bash
# Sets up the machine, builds the default configuration and runs the txfile command on
# the bundled example folder examples/data, mounted as drive C:.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default -j"$(nproc)" --target txfile_cli

txfile=build/default/txfile
drive=(--drive C=examples/data)
# Shows each command as it would be typed (an argument with a backslash in quotes).
run() {
  local shown="" a
  for a in "$@"; do
    case $a in *\\*) shown+=" '$a'" ;; *) shown+=" $a" ;; esac
  done
  printf '\n$ txfile%s\n' "$shown"
  "$txfile" "$@" || printf '(exit status %d)\n' "$?"
}

run "${drive[@]}" pwd --host
run "${drive[@]}" --cd 'C:\LETTERS' pwd
run "${drive[@]}" --cd 'C:\LETTERS' name full JANUARY.TXT
run "${drive[@]}" --cd 'C:\LETTERS' name full '..\REPORTS\Q4\.\SUMMARY.TXT'
run "${drive[@]}" --cd 'C:\REPORTS\Q4\' name full '..\..\..\README.TXT'
run "${drive[@]}" name check 'LETTERS\FEBRUARY.TXT'
run "${drive[@]}" name check 'LETTERS\SEPTEMBER.TXT'
run "${drive[@]}" name check 'REPORTS\Q4\SUMMARY.TEXT'
run "${drive[@]}" --cd 'C:\ARCHIVE' pwd
run errors

# The main job: the bundled letter (LF lines, tabs) received as a DOS text file, sent
# back as LF lines byte for byte, and sent with its tabs expanded.
out=build/demo-out
rm -rf "$out" && mkdir -p "$out"
run receive --text=dos -i examples/data/LETTERS/JANUARY.TXT "$out/JANUARY.TXT"
od -c "$out/JANUARY.TXT" | head -3
run send --text=dos "$out/JANUARY.TXT" -o "$out/back.txt"
cmp "$out/back.txt" examples/data/LETTERS/JANUARY.TXT && echo "(back.txt is the letter again, byte for byte)"
run send --text-flags=0x0002 --tab=8 examples/data/LETTERS/JANUARY.TXT

# Several layers in one pass: the March letter (Windows set, CR LF lines) uploaded to a
# Unix host that reads ISO 8859-1, compressed on the way; then downloaded again through
# the same layers, and the same file comes back.
m=examples/data/LETTERS/MARCH.TXT
run send --host=unix --from=CP1252 --to=ISO-8859-1 --compress=text "$m" -o "$out/march.cmp"
run receive --compress=text -i "$out/march.cmp" "$out/march-host.txt"
iconv -f ISO-8859-1 -t UTF-8 "$out/march-host.txt"
run receive --host=unix --from=ISO-8859-1 --to=CP1252 -i "$out/march-host.txt" "$out/MARCH.TXT"
cmp "$out/MARCH.TXT" "$m" && echo "(MARCH.TXT is the letter again, byte for byte)"
wc -c "$m" "$out/march.cmp"
# A host's long name becomes a local 8.3 name in the output folder.
run --drive O="$out" --cd O: receive --host-name 'march.statement.1994.text' -i "$out/march-host.txt"
ls "$out"
