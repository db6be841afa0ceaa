#!/usr/bin/env bash
# A whole conversion job over one generated album (8 tracks of 3 minutes,
# stereo 44.1 kHz FLAC): the per-album peak pass and the parallel run
# (Auftrag::daempfungJeAlbum + Auftrag::fuehreAlleAus, bench program
# lauf-album), against `rubberband -3` over the same files with the same
# number of parallel processes.
# Targets: the job at most 2.3 times the rubberband figure (two passes plus
# tags and checks); CPU/wall at least 0.8 x workers while more files than
# workers remain; peak memory under 300 MB.
# The CPU/wall target applies while more files than workers remain, so it is
# checked only with fewer workers than files. Runs alternate, best of ROUNDS
# each (the machine may be shared).
# Usage: bench/lauf-album.sh [BUILD_DIR] [WORKERS] [TRACK_SECONDS] [ROUNDS]
#        (default: build, 4, 180, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ARBEITER=${2:-4}
SEKUNDEN=${3:-180}
ROUNDS=${4:-1}
cmake --build "$BUILD" --target lauf-album >/dev/null
PROG="$BUILD/bench/lauf-album"
command -v rubberband >/dev/null || { echo "rubberband (rubberband-cli) fehlt"; exit 2; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir "$TMP/album" "$TMP/rb"

FAKTOR=$(awk 'BEGIN{printf "%.10f", 432/440}')

# Music-like material per track: a chord of harmonic tones with a slow
# tremolo over pink noise, a different chord on every track.
for i in 1 2 3 4 5 6 7 8; do
  f1=$(awk -v i="$i" 'BEGIN{printf "%.2f", 220*2^((i-1)/12)}')
  f2=$(awk -v i="$i" 'BEGIN{printf "%.2f", 220*2^((i+3)/12)}')
  sox -n -r 44100 -b 16 -c 2 "$TMP/ton.wav" synth "$SEKUNDEN" sawtooth "$f1" sawtooth "$f2" tremolo 0.3 40 vol 0.25 2>/dev/null
  sox -n -r 44100 -b 16 -c 2 "$TMP/rauschen.wav" synth "$SEKUNDEN" pinknoise vol 0.15 2>/dev/null
  sox -m "$TMP/ton.wav" "$TMP/rauschen.wav" "$TMP/album/0$i Stueck.flac" 2>/dev/null
  metaflac --set-tag=ALBUM=Probe --set-tag=ARTIST=Bank --set-tag=TRACKNUMBER="$i" "$TMP/album/0$i Stueck.flac"
done
rm -f "$TMP/ton.wav" "$TMP/rauschen.wav"

rwand=999999; wand=999999
for ((runde = 1; runde <= ROUNDS; runde++)); do
  # rubberband: one process per file, ARBEITER at a time.
  read -r rw ruser rsys rkb < <( { /usr/bin/time -f "%e %U %S %M" bash -c \
    "cd '$TMP/album' && ls *.flac | xargs -P $ARBEITER -I{} rubberband -q -3 -f $FAKTOR '{}' '$TMP/rb/{}' >/dev/null 2>&1"; } 2>&1 | tail -1)
  if awk -v a="$rw" -v b="$rwand" 'BEGIN{exit !(a<b)}'; then
    rwand=$rw; rcpu=$(awk -v a="$ruser" -v b="$rsys" 'BEGIN{printf "%.2f", a+b}')
  fi
  rm -f "$TMP/rb/"*

  # Our job.
  "$PROG" "$TMP/album" "$ARBEITER" | tee "$TMP/ours.txt"
  read -r w c m < <(sed -n 's/^ERGEBNIS wand=\([0-9.]*\) cpu=\([0-9.]*\) mb=\([0-9.]*\)$/\1 \2 \3/p' "$TMP/ours.txt")
  [ -z "$(ls -A "$TMP/album" | grep '^\.' || true)" ] || { echo "Zwischendateien liegen geblieben"; exit 1; }
  if awk -v a="$w" -v b="$wand" 'BEGIN{exit !(a<b)}'; then
    wand=$w; cpu=$c; mb=$m
    voll=$(sed -n 's/^Lauf .*solange mehr Dateien als Arbeiter: *\([0-9.]*\) = \([0-9.]*\) x.*/\2/p' "$TMP/ours.txt")
    albumvoll=$(sed -n 's/^Albumpass .*solange mehr Dateien als Arbeiter: *\([0-9.]*\) = \([0-9.]*\) x.*/\2/p' "$TMP/ours.txt")
  fi
  rm -f "$TMP/album/"*" Hz).flac"
  echo "Runde $runde: rubberband ${rw} s, Job ${w} s"
done

ratio=$(awk -v a="$wand" -v b="$rwand" 'BEGIN{printf "%.2f", a/b}')
echo
printf 'rubberband -3, %d parallel:  wand %7.2f s  cpu %7.2f s  Spitze je Prozess %d MB (zusammen bis %d MB)\n' \
  "$ARBEITER" "$rwand" "$rcpu" $((rkb / 1024)) $((rkb * ARBEITER / 1024))
printf 'Job (Albumpass + Lauf):     wand %7.2f s  cpu %7.2f s  Spitze %s MB   Faktor %s\n' "$wand" "$cpu" "$mb" "$ratio"
printf 'CPU/Wand je Arbeiter, solange mehr Dateien als Arbeiter: Albumpass %s, Lauf %s\n' "${albumvoll:-–}" "${voll:-–}"
status=0
awk -v r="$ratio" 'BEGIN{exit !(r<=2.3)}' || { echo "Ziel verfehlt: mehr als 2,3-mal rubberband"; status=1; }
for v in $albumvoll $voll; do
  awk -v v="$v" 'BEGIN{exit !(v>=0.8)}' || { echo "Ziel verfehlt: CPU/Wand unter 0,8 je Arbeiter"; status=1; }
done
awk -v m="$mb" 'BEGIN{exit !(m<300)}' || { echo "Ziel verfehlt: Speicher ab 300 MB"; status=1; }
exit $status
