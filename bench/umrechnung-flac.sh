#!/usr/bin/env bash
# Pitch-shifting conversion of a 5-minute stereo 44.1 kHz FLAC to FLAC at
# 432/440 (Umrechnung::rechne, attenuation given: one pass) against
# `rubberband -3 --pitch` on the same audio as WAV, in the same run. Runs
# alternate, best of ROUNDS each (the machine may be shared).
# Targets: our pass at most 1.15 times the rubberband run; peak memory under
# 100 MB, also independent of the file's length (a 1-minute file for
# comparison), and for the two-pass form (attenuation measured).
# Usage: bench/umrechnung-flac.sh [BUILD_DIR] [ROUNDS]   (default: build, 2)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${2:-2}
cmake --build "$BUILD" --target umrechnung-bench >/dev/null
PROG="$BUILD/bench/umrechnung-bench"
command -v rubberband >/dev/null || { echo "rubberband (rubberband-cli) fehlt"; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

FAKTOR=$(awk 'BEGIN{printf "%.10f", 432/440}')
HALBTON=$(awk 'BEGIN{printf "%.6f", 12*log(432/440)/log(2)}')

# Music-like material: a chord of harmonic tones with a slow tremolo over
# pink noise, different per channel.
sox -n -r 44100 -b 16 -c 2 "$TMP/ton.wav" synth 300 sawtooth 220 sawtooth 277.18 tremolo 0.3 40 vol 0.25 2>/dev/null
sox -n -r 44100 -b 16 -c 2 "$TMP/rauschen.wav" synth 300 pinknoise vol 0.15 2>/dev/null
sox -m "$TMP/ton.wav" "$TMP/rauschen.wav" "$TMP/quelle.wav" 2>/dev/null
rm "$TMP/ton.wav" "$TMP/rauschen.wav"
flac -s -5 -o "$TMP/quelle.flac" "$TMP/quelle.wav"
sox "$TMP/quelle.wav" "$TMP/kurz.wav" trim 0 60
flac -s -5 -o "$TMP/kurz.flac" "$TMP/kurz.wav"

min() { awk -v a="$1" -v b="$2" 'BEGIN{print (b<a)?b:a}'; }

ours=999999; theirs=999999; rss=0
for ((i = 1; i <= ROUNDS; i++)); do
  read -r wand cpu kb rahmen _ < <("$PROG" "$TMP/quelle.flac" "$TMP/ziel.flac" "$FAKTOR" 1)
  ours=$(min "$ours" "$wand"); rss=$kb
  t=$( { /usr/bin/time -f %e rubberband -q -3 --pitch "$HALBTON" "$TMP/quelle.wav" "$TMP/rb.wav" >/dev/null; } 2>&1 | tail -1)
  theirs=$(min "$theirs" "$t")
  echo "Runde $i: Umrechnung ${wand}s (CPU ${cpu}s), rubberband ${t}s"
done
quell=$(metaflac --show-total-samples "$TMP/quelle.flac")
[ "$rahmen" = "$quell" ] || { echo "Länge falsch: $rahmen statt $quell Rahmen"; exit 1; }

read -r kwand _ kkb _ < <("$PROG" "$TMP/kurz.flac" "$TMP/kurz-ziel.flac" "$FAKTOR" 1)
read -r mwand _ mkb _ spitze gedaempft begrenzt < <("$PROG" "$TMP/quelle.flac" "$TMP/ziel.flac" "$FAKTOR" messen)

ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "%.3f", a/b}')
echo
printf 'rubberband -3 --pitch %s (WAV):      %8.2f s\n' "$HALBTON" "$theirs"
printf 'Umrechnung, Dämpfung gegeben (FLAC):  %8.2f s   Faktor %s\n' "$ours" "$ratio"
printf 'Umrechnung, Dämpfung gemessen:        %8.2f s   (zwei Durchgänge)\n' "$mwand"
printf 'Speicher (höchster RSS): 5 min %d MB, 1 min %d MB, gemessen %d MB\n' \
  $((rss / 1024)) $((kkb / 1024)) $((mkb / 1024))
status=0
awk -v r="$ratio" 'BEGIN{exit !(r<=1.15)}' || { echo "Ziel verfehlt: mehr als 1,15-mal rubberband"; status=1; }
for kb in "$rss" "$kkb" "$mkb"; do
  [ "$kb" -lt $((100 * 1024)) ] || { echo "Ziel verfehlt: Speicher ab 100 MB"; status=1; }
done
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
