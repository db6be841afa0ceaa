#!/usr/bin/env bash
# Pitch-shifting conversion of a 5-minute stereo 44.1 kHz FLAC to FLAC at
# 432/440 (Umrechnung::rechne, attenuation given: one pass) against
# `rubberband -3 --pitch` on the same audio as WAV plus `flac` of its result,
# in the same run, both pinned to one core. Runs alternate; the median of
# ROUNDS rounds on each side counts (the machine may be shared).
# Targets: our pass at most 1.10 times rubberband plus flac; peak memory
# under 100 MB, also independent of the file's length (a 1-minute file for
# comparison), for the two-pass form (attenuation measured) and for a
# 22.05 kHz file (stretched at 44.1 kHz), whose result has exactly its
# source's length and rate.
# Usage: bench/umrechnung-flac.sh [BUILD_DIR] [ROUNDS] [CORE]
#        (default: build, 3, the last core)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/Bankhilfe.bash
BUILD=${1:-build}
ROUNDS=${2:-3}
KERN=${3:-$(($(nproc) - 1))}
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
sox "$TMP/kurz.wav" -r 22050 "$TMP/tief.wav"
flac -s -5 -o "$TMP/tief.flac" "$TMP/tief.wav"

# rubberband, then flac of its result.
cat >"$TMP/rb.sh" <<EOF
#!/usr/bin/env bash
set -e
rubberband -q -3 --pitch $HALBTON "$TMP/quelle.wav" "$TMP/rb.wav" >/dev/null 2>&1
flac -s -5 -f -o "$TMP/rb.flac" "$TMP/rb.wav"
EOF
chmod +x "$TMP/rb.sh"

unsere=(); ihre=(); rss=0
for ((i = 1; i <= ROUNDS; i++)); do
  read -r wand cpu kb rahmen _ < <(taskset -c "$KERN" "$PROG" "$TMP/quelle.flac" "$TMP/ziel.flac" "$FAKTOR" 1)
  unsere+=("$wand"); rss=$kb
  t=$( { /usr/bin/time -f %e taskset -c "$KERN" "$TMP/rb.sh"; } 2>&1 | tail -1)
  ihre+=("$t")
  echo "Runde $i (Last $(cut -d' ' -f1 /proc/loadavg)): Umrechnung ${wand}s (CPU ${cpu}s), rubberband+flac ${t}s"
done
ours=$(median "${unsere[@]}"); theirs=$(median "${ihre[@]}")
quell=$(metaflac --show-total-samples "$TMP/quelle.flac")
[ "$rahmen" = "$quell" ] || { echo "Länge falsch: $rahmen statt $quell Rahmen"; exit 1; }

read -r kwand _ kkb _ < <("$PROG" "$TMP/kurz.flac" "$TMP/kurz-ziel.flac" "$FAKTOR" 1)
read -r mwand _ mkb _ spitze gedaempft begrenzt < <("$PROG" "$TMP/quelle.flac" "$TMP/ziel.flac" "$FAKTOR" messen)
read -r twand _ tkb trahmen _ < <("$PROG" "$TMP/tief.flac" "$TMP/tief-ziel.flac" "$FAKTOR" 1)
tquell=$(metaflac --show-total-samples "$TMP/tief.flac")
[ "$trahmen" = "$tquell" ] || { echo "Länge falsch (22,05 kHz): $trahmen statt $tquell Rahmen"; exit 1; }
[ "$(metaflac --show-sample-rate "$TMP/tief-ziel.flac")" = 22050 ] || { echo "Rate falsch (22,05 kHz)"; exit 1; }

ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "%.3f", a/b}')
echo
printf 'rubberband -3 --pitch %s + flac:    %8.2f s\n' "$HALBTON" "$theirs"
printf 'Umrechnung, Dämpfung gegeben (FLAC):  %8.2f s   Faktor %s\n' "$ours" "$ratio"
printf 'Umrechnung, Dämpfung gemessen:        %8.2f s   (zwei Durchgänge)\n' "$mwand"
printf 'Umrechnung, 1 min bei 22,05 kHz:      %8.2f s\n' "$twand"
printf 'Speicher (höchster RSS): 5 min %d MB, 1 min %d MB, gemessen %d MB, 22,05 kHz %d MB\n' \
  $((rss / 1024)) $((kkb / 1024)) $((mkb / 1024)) $((tkb / 1024))
status=0
awk -v r="$ratio" 'BEGIN{exit !(r<=1.10)}' || { echo "Ziel verfehlt: mehr als 1,10-mal rubberband+flac"; status=1; }
for kb in "$rss" "$kkb" "$mkb" "$tkb"; do
  [ "$kb" -lt $((100 * 1024)) ] || { echo "Ziel verfehlt: Speicher ab 100 MB"; status=1; }
done
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
