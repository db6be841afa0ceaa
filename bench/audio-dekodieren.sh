#!/usr/bin/env bash
# Block-wise FLAC decoding (Tondatei::Leser, 4096 frames a block) against
# `flac -d` on the same files. Target: at most 1.5 times the flac time.
# Usage: bench/audio-dekodieren.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target audio-dekodieren >/dev/null
PROG="$BUILD/bench/audio-dekodieren"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Fixtures: 10 minutes of CD audio, 3 minutes of 24-bit 96 kHz, 2 minutes of 5.1.
sox -n -r 44100 -b 16 -c 2 "$TMP/cd.wav" synth 600 pinknoise vol 0.4 2>/dev/null
sox -n -r 96000 -b 24 -c 2 "$TMP/hd.wav" synth 180 pinknoise vol 0.4 2>/dev/null
sox -n -r 48000 -b 24 -c 6 "$TMP/surround.wav" synth 120 pinknoise vol 0.4 2>/dev/null
for f in cd hd surround; do flac -s -5 -o "$TMP/$f.flac" "$TMP/$f.wav" 2>/dev/null; rm "$TMP/$f.wav"; done

best_flac() {  # best of 3 wall-clock runs of flac -d to /dev/null
  local best=999999 t
  for _ in 1 2 3; do
    t=$( { /usr/bin/time -f %e flac -d -s -f -c "$1" >/dev/null; } 2>&1 )
    best=$(awk -v a="$best" -v b="$t" 'BEGIN{print (b<a)?b:a}')
  done
  echo "$best"
}

status=0
printf '%-14s %12s %10s %10s %7s\n' Datei Rahmen "flac -d" Leser Faktor
for f in cd hd surround; do
  read -r frames ours _ < <("$PROG" "$TMP/$f.flac" 3)
  theirs=$(best_flac "$TMP/$f.flac")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "%.2f", a/b}')
  printf '%-14s %12s %9ss %9ss %7s\n' "$f.flac" "$frames" "$theirs" "$ours" "$ratio"
  awk -v r="$ratio" 'BEGIN{exit !(r<=1.5)}' || status=1
done
[ $status -eq 0 ] && echo "Ziel erreicht: höchstens 1,5-mal so lange wie flac -d" || echo "Ziel verfehlt"
exit $status
