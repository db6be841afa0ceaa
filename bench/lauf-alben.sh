#!/usr/bin/env bash
# A job of 10 albums of 3 tracks each, album by album (bench program
# lauf-alben, as the command line and the window run it), against the same
# 30 files tagged as one album (no album's end to wait at: every worker
# stretches until the whole pass is done), with the same number of workers,
# in alternating rounds; the two swap places every round (the second meets
# the first one's write-back otherwise; every run starts after a sync).
# Targets:
#   - the kept signals never take more than 45 % of the whole collection's
#     size as 32-bit float on disk at once;
#   - the first result is written before half of the run's wall time;
#   - the ten albums take no longer than the one (median of the ratios of
#     ROUNDS paired rounds, within 5 %);
#   - stopped at 55 % of its wall time, at least 6 of the 30 results stay
#     (and the stretches of the albums it cut short wait, as many as it says).
# Usage: bench/lauf-alben.sh [BUILD_DIR] [WORKERS] [ROUNDS]
#        (default: build, 4, 3; LAENGE=40 seconds per track, a little more
#        on each later track)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/Bankhilfe.bash
BUILD=${1:-build}
ARBEITER=${2:-4}
ROUNDS=${3:-3}
LAENGE=${LAENGE:-40}
cmake --build "$BUILD" --target lauf-alben >/dev/null
PROG="$PWD/$BUILD/bench/lauf-alben"
for w in sox metaflac; do
  command -v "$w" >/dev/null || { echo "$w fehlt"; exit 2; }
done
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir "$TMP/alben" "$TMP/eines"

# Music-like material: a chord of two sawtooth tones with a slow tremolo
# over pink noise, another chord per album, another length per track.
for a in $(seq 1 10); do
  for s in 1 2 3; do
    sekunden=$((LAENGE + (a * 3 + s) % 13))
    f1=$(awk -v i="$a" 'BEGIN{printf "%.2f", 220*2^((i-1)/12)}')
    f2=$(awk -v i="$a" -v s="$s" 'BEGIN{printf "%.2f", 220*2^((i+2+s)/12)}')
    d="$TMP/alben/$(printf '%02d-%d' "$a" "$s") Stueck.flac"
    sox -n -r 44100 -b 16 -c 2 "$TMP/ton.wav" synth "$sekunden" sawtooth "$f1" sawtooth "$f2" tremolo 0.3 40 vol 0.25 2>/dev/null
    sox -n -r 44100 -b 16 -c 2 "$TMP/rauschen.wav" synth "$sekunden" pinknoise vol 0.15 2>/dev/null
    sox -m "$TMP/ton.wav" "$TMP/rauschen.wav" "$d" 2>/dev/null
    metaflac --set-tag="ALBUM=Album $a" --set-tag=ARTIST=Bank --set-tag=TRACKNUMBER="$s" "$d"
    e="$TMP/eines/$(basename "$d")"
    cp "$d" "$e"
    metaflac --remove-tag=ALBUM --set-tag="ALBUM=Alle" "$e"
  done
done
rm -f "$TMP/ton.wav" "$TMP/rauschen.wav"

wert() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" "$TMP/aus.txt"; }
lauf() {  # folder [stop seconds]
  local ordner=$1
  shift
  sync
  "$PROG" "$ordner" "$ARBEITER" "$@" >"$TMP/aus.txt"
  # After a stop the stretches of the album it cut short wait for the next
  # run (as many as it says); nothing else hidden may stay.
  [ "$(ls -A "$ordner" | grep -c '^\..*\.teil\.f32$' || true)" = "$(wert aufbewahrt)" ] ||
    { echo "aufbewahrte Signale stimmen nicht" >&2; exit 1; }
  rm -f "$ordner/".*.teil.f32
  [ -z "$(ls -A "$ordner" | grep '^\.' || true)" ] || { echo "Zwischendateien liegen geblieben" >&2; exit 1; }
  rm -f "$ordner/"*" Hz).flac"
}

eines() {
  lauf "$TMP/eines"
  alt=$(wert wand)
  [ "$(wert fertig)" = 30 ] || { echo "ein Album: nicht alle 30 Ergebnisse"; cat "$TMP/aus.txt"; exit 1; }
}
alben() {
  lauf "$TMP/alben"
  neu=$(wert wand)
  [ "$(wert fertig)" = 30 ] || { echo "zehn Alben: nicht alle 30 Ergebnisse"; cat "$TMP/aus.txt"; exit 1; }
  signalbytes=$(wert signalbytes) floatbytes=$(wert floatbytes) erstes=$(wert erstes)
}

: >"$TMP/neu.txt"; : >"$TMP/alt.txt"; : >"$TMP/faktor.txt"; anteilSignale=0; anteilErstes=0
for ((runde = 1; runde <= ROUNDS; runde++)); do
  l0=$(cut -d' ' -f1 /proc/loadavg)
  if ((runde % 2)); then eines; alben; else alben; eines; fi
  s=$(awk -v a="$signalbytes" -v b="$floatbytes" 'BEGIN{printf "%.3f", a/b}')
  e=$(awk -v a="$erstes" -v b="$neu" 'BEGIN{printf "%.3f", a/b}')
  awk -v a="$s" -v b="$anteilSignale" 'BEGIN{exit !(a>b)}' && anteilSignale=$s
  awk -v a="$e" -v b="$anteilErstes" 'BEGIN{exit !(a>b)}' && anteilErstes=$e
  echo "$alt" >>"$TMP/alt.txt"
  echo "$neu" >>"$TMP/neu.txt"
  awk -v a="$neu" -v b="$alt" 'BEGIN{printf "%.4f\n", a/b}' >>"$TMP/faktor.txt"
  echo "Runde $runde (Last $l0): ein Album ${alt} s, zehn Alben ${neu} s ($(awk -v a="$neu" -v b="$alt" 'BEGIN{printf "%.3f", a/b}')x)," \
    "Signale bis $(awk -v s="$s" 'BEGIN{printf "%.0f", s*100}') %, erstes Ergebnis bei $(awk -v e="$e" 'BEGIN{printf "%.0f", e*100}') %"
done
alt=$(median <"$TMP/alt.txt")
neu=$(median <"$TMP/neu.txt")
# The rounds are paired (its two runs one right after the other): the median of
# the rounds' own ratios counts.
faktor=$(median <"$TMP/faktor.txt")
halt=$(awk -v a="$neu" 'BEGIN{printf "%.2f", a*0.55}')
lauf "$TMP/alben" "$halt"
behalten=$(wert fertig)
gestreckt=$(wert aufbewahrt)

echo
printf 'Ganzer Job (Median aus %d Runden, %d Arbeiter): ein Album %.2f s, zehn Alben %.2f s, Faktor je Runde im Median %s (Ziel hoechstens 1,05)\n' \
  "$ROUNDS" "$ARBEITER" "$alt" "$neu" "$faktor"
printf 'Behaltene Signale: hoechstens %.0f %% der Sammlung als Float (Ziel hoechstens 45 %%)\n' "$(awk -v s="$anteilSignale" 'BEGIN{print s*100}')"
printf 'Erstes Ergebnis: spaetestens bei %.0f %% der Laufzeit (Ziel unter 50 %%)\n' "$(awk -v e="$anteilErstes" 'BEGIN{print e*100}')"
printf 'Halt nach %s s (55 %%): %s von 30 Ergebnissen bleiben (Ziel mindestens 6), %s Stuecke gestreckt fuer den naechsten Lauf\n' \
  "$halt" "$behalten" "$gestreckt"
status=0
awk -v f="$faktor" 'BEGIN{exit !(f<=1.05)}' || { echo "Ziel verfehlt: zehn Alben langsamer als eines"; status=1; }
awk -v s="$anteilSignale" 'BEGIN{exit !(s<=0.45)}' || { echo "Ziel verfehlt: Signale ueber 45 %"; status=1; }
awk -v e="$anteilErstes" 'BEGIN{exit !(e<0.5)}' || { echo "Ziel verfehlt: erstes Ergebnis nach der Haelfte"; status=1; }
[ "$behalten" -ge 6 ] || { echo "Ziel verfehlt: nach dem Halt weniger als 6 Ergebnisse"; status=1; }
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
