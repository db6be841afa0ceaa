#!/usr/bin/env bash
# The window pictures (--abbild: 20 files) on one processor, without any
# display. Target: under 10 seconds (best of three runs). The store pictures
# (--abbild-store) are timed alongside, without a target.
# Usage: bench/abbild.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target quenlar-converter >/dev/null
PROG="$BUILD/bin/quenlar-converter"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
CPU=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')

best() {  # best wall-clock seconds of three runs of "$PROG $1 <folder>" on one processor
  local best=999999 t
  for i in 1 2 3; do
    mkdir -p "$TMP/$i"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/time -f %e -o "$TMP/zeit" \
      taskset -c "$CPU" "$PROG" "$1" "$TMP/$i" >/dev/null 2>"$TMP/fehler" || { cat "$TMP/fehler" >&2; exit 1; }
    t=$(tail -1 "$TMP/zeit")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN{print (b<a)?b:a}')
    rm -rf "$TMP/$i"
  done
  echo "$best"
}

fenster=$(best --abbild)
store=$(best --abbild-store)
printf '%-16s %8s\n' Aufruf Sekunden
printf '%-16s %8s\n' "--abbild" "$fenster" "--abbild-store" "$store"
if [ -n "$fenster" ] && awk -v t="$fenster" 'BEGIN{exit !(t<10)}'; then
  echo "Ziel erreicht: --abbild auf einem Prozessor unter 10 s"
else
  echo "Ziel verfehlt: --abbild auf einem Prozessor braucht ${fenster} s"
  exit 1
fi
