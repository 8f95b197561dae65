#!/usr/bin/env bash
# Installs the Debian packages that building, testing, fuzzing and benchmarking need.
# Safe to run again: packages already present are left as they are.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
      libbenchmark-dev clang libclang-rt-14-dev clang-format python3 dos2unix man-db
      gzip libc-bin locales unicode-data nkf icu-devtools
      manpages-ja  # manpages-ja: the texts of tools/gen_detect_fixture.py
      parallel)  # GNU parallel: a peer of txfile receive -j in bench/compare.sh
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
