#!/usr/bin/env bash
# A whole conversion job, as the command line and the window run it (album
# by album: each album's files stretched once, their signals kept until its
# results are written: bench program lauf-album), against `rubberband -3 --pitch` plus `flac` over the same
# files with the same number of parallel processes:
#   - an album of 8 generated tracks of 60 s (stereo 44.1 kHz FLAC) with
#     WORKERS workers on both sides;
#   - one track of 45 s, one worker, both sides pinned to the same core.
# Targets: the album at most 1.15 times, the single file at most 1.10 times
# the rubberband-plus-flac figure (the median of each side's rounds, the
# sides alternating, so both meet the same load); peak memory under 300 MB
# (/usr/bin/time); CPU/wall at least 0.8 x workers while more files than
# workers remain.
# Also printed: rubberband in its real-time mode, the mode our stretcher
# runs in (ECHTZEIT=1, the default: once, for comparison), the extra disk the kept signals take, and the load average
# around each round (the machine may be shared). Runs alternate; the median
# of ROUNDS rounds on each side counts (each round's own ratios are printed
# too).
# Usage: bench/lauf-album.sh [BUILD_DIR] [WORKERS] [ROUNDS] [CORE]
#        (default: build, 4, 5, the last core; LAENGE=20 and EINZELN=15 make
#        shorter tracks for a quick look, no figure for the targets)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/Bankhilfe.bash
BUILD=${1:-build}
ARBEITER=${2:-4}
ROUNDS=${3:-5}
KERN=${4:-$(($(nproc) - 1))}
ECHTZEIT=${ECHTZEIT:-1}
LAENGE=${LAENGE:-60}
EINZELN=${EINZELN:-45}
cmake --build "$BUILD" --target lauf-album >/dev/null
PROG="$PWD/$BUILD/bench/lauf-album"
for w in rubberband flac sox metaflac taskset; do
  command -v "$w" >/dev/null || { echo "$w fehlt"; exit 2; }
done
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir "$TMP/album" "$TMP/rb" "$TMP/eins" "$TMP/rb1"

HALBTON=$(awk 'BEGIN{printf "%.6f", 12*log(432/440)/log(2)}')

# Music-like material per track: a chord of harmonic tones with a slow
# tremolo over pink noise, a different chord on every track; track 9 is the
# single file.
for i in 1 2 3 4 5 6 7 8 9; do
  sekunden=$LAENGE
  [ "$i" = 9 ] && sekunden=$EINZELN
  f1=$(awk -v i="$i" 'BEGIN{printf "%.2f", 220*2^((i-1)/12)}')
  f2=$(awk -v i="$i" 'BEGIN{printf "%.2f", 220*2^((i+3)/12)}')
  sox -n -r 44100 -b 16 -c 2 "$TMP/ton.wav" synth "$sekunden" sawtooth "$f1" sawtooth "$f2" tremolo 0.3 40 vol 0.25 2>/dev/null
  sox -n -r 44100 -b 16 -c 2 "$TMP/rauschen.wav" synth "$sekunden" pinknoise vol 0.15 2>/dev/null
  sox -m "$TMP/ton.wav" "$TMP/rauschen.wav" "$TMP/album/0$i Stueck.flac" 2>/dev/null
  metaflac --set-tag=ALBUM=Probe --set-tag=ARTIST=Bank --set-tag=TRACKNUMBER="$i" "$TMP/album/0$i Stueck.flac"
done
rm -f "$TMP/ton.wav" "$TMP/rauschen.wav"
mv "$TMP/album/09 Stueck.flac" "$TMP/eins/"

# rubberband -3 --pitch, then flac, per file.
cat >"$TMP/rb.sh" <<EOF
#!/usr/bin/env bash
set -e
rubberband -q -3 --pitch $HALBTON "\$1" "\$2.wav" >/dev/null 2>&1
flac -s -5 -f -o "\$2" "\$2.wav"
rm -f "\$2.wav"
EOF
chmod +x "$TMP/rb.sh"
sed 's/ -3 / -3 --realtime /' "$TMP/rb.sh" >"$TMP/rt.sh"
chmod +x "$TMP/rt.sh"

last() { cut -d' ' -f1 /proc/loadavg; }
kleiner() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a<b)}'; }
# Seconds of "Elapsed (wall clock) time" and kB of "Maximum resident set size" from /usr/bin/time -v.
zeitVon() { awk -F': ' '/Elapsed \(wall clock\)/{n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$1"; }
speicherVon() { awk -F': ' '/Maximum resident set size/{print $2}' "$1"; }
# Our job over a folder: wall seconds, CPU/wall lines, peak kB, signal MB.
unsere() {  # folder workers [taskset core]
  local ordner=$1 arbeiter=$2 kern=${3:-}
  local vor=()
  [ -n "$kern" ] && vor=(taskset -c "$kern")
  "${vor[@]}" /usr/bin/time -v -o "$TMP/zeit.txt" "$PROG" "$ordner" "$arbeiter" >"$TMP/ours.txt"
  [ -z "$(ls -A "$ordner" | grep '^\.' || true)" ] || { echo "Zwischendateien liegen geblieben" >&2; exit 1; }
  grep -q "^nicht umgerechnet" "$TMP/ours.txt" && { cat "$TMP/ours.txt" >&2; exit 1; }
  rm -f "$ordner/"*" Hz).flac"
  echo "$(zeitVon "$TMP/zeit.txt") $(speicherVon "$TMP/zeit.txt")"
}

ralbum=999999; album=999999; echtzeit=""; kb=0
ralben=(); alben=(); reinzeln=(); einzeln=()
for ((runde = 1; runde <= ROUNDS; runde++)); do
  l0=$(last)
  # The album, ARBEITER at a time on both sides.
  read -r t tu ts < <( { /usr/bin/time -f "%e %U %S" bash -c \
    "cd '$TMP/album' && ls *.flac | xargs -P $ARBEITER -I{} '$TMP/rb.sh' '{}' '$TMP/rb/{}'"; } 2>&1 | tail -1)
  [ "$(ls "$TMP/rb" | wc -l)" = 8 ] || { echo "rubberband+flac: nicht alle Dateien"; exit 1; }
  rm -f "$TMP/rb/"*
  ralben+=("$t")
  if kleiner "$t" "$ralbum"; then ralbum=$t; rcpu=$(awk -v a="$tu" -v b="$ts" 'BEGIN{printf "%.1f", a+b}'); fi
  read -r w m < <(unsere "$TMP/album" "$ARBEITER")
  [ -n "${m:-}" ] || { echo "Job fehlgeschlagen"; cat "$TMP/ours.txt"; exit 1; }
  alben+=("$w")
  if kleiner "$w" "$album"; then
    album=$w
    voll=$(sed -n 's/^Lauf .*solange mehr Dateien als Arbeiter: *\([0-9.]*\) = \([0-9.]*\) x.*/\2/p' "$TMP/ours.txt")
    read -r cpu signalmb minuten < <(sed -n 's/^ERGEBNIS .* cpu=\([0-9.]*\) .* signalmb=\([0-9.]*\) minuten=\([0-9.]*\)$/\1 \2 \3/p' "$TMP/ours.txt")
  fi
  [ "$m" -gt "$kb" ] && kb=$m
  if [ "$ECHTZEIT" = 1 ] && [ "$runde" = 1 ]; then
    echtzeit=$( { /usr/bin/time -f "%e" bash -c \
      "cd '$TMP/album' && ls *.flac | xargs -P $ARBEITER -I{} '$TMP/rt.sh' '{}' '$TMP/rb/{}'"; } 2>&1 | tail -1)
    rm -f "$TMP/rb/"*
  fi

  # One file, one worker, the same core on both sides.
  t1=$( { /usr/bin/time -f "%e" taskset -c "$KERN" "$TMP/rb.sh" "$TMP/eins/09 Stueck.flac" "$TMP/rb1/09.flac"; } 2>&1 | tail -1)
  rm -f "$TMP/rb1/"*
  reinzeln+=("$t1")
  read -r w1 m1 < <(unsere "$TMP/eins" 1 "$KERN")
  [ -n "${m1:-}" ] || { echo "Job fehlgeschlagen"; cat "$TMP/ours.txt"; exit 1; }
  einzeln+=("$w1")
  [ "$m1" -gt "$kb" ] && kb=$m1
  echo "Runde $runde (Last $l0 -> $(last)): Album rubberband+flac ${t} s, Job ${w} s ($(awk -v a="$w" -v b="$t" 'BEGIN{printf "%.2f", a/b}')x);" \
    "eine Datei rubberband+flac ${t1} s, Job ${w1} s ($(awk -v a="$w1" -v b="$t1" 'BEGIN{printf "%.2f", a/b}')x)"
done

# The medians count; the CPU figures are those of each side's best round.
ralbum=$(median "${ralben[@]}"); album=$(median "${alben[@]}")
reins=$(median "${reinzeln[@]}"); eins=$(median "${einzeln[@]}")
albumfaktor=$(awk -v a="$album" -v b="$ralbum" 'BEGIN{printf "%.2f", a/b}')
einsfaktor=$(awk -v a="$eins" -v b="$reins" 'BEGIN{printf "%.2f", a/b}')
echo
printf 'Album, %d parallel:   rubberband -3 --pitch + flac %7.2f s   Job %7.2f s   Faktor %s (Ziel 1,15; Mediane)\n' \
  "$ARBEITER" "$ralbum" "$album" "$albumfaktor"
printf '                      CPU rubberband + flac %.1f s, Job %.1f s\n' "$rcpu" "$cpu"
[ -n "$echtzeit" ] && printf '                      rubberband -3 --realtime --pitch + flac %7.2f s   Faktor %s (dieselbe Betriebsart)\n' \
  "$echtzeit" "$(awk -v a="$album" -v b="$echtzeit" 'BEGIN{printf "%.2f", a/b}')"
printf 'Eine Datei, Kern %d:   rubberband -3 --pitch + flac %7.2f s   Job %7.2f s   Faktor %s (Ziel 1,10; Mediane)\n' \
  "$KERN" "$reins" "$eins" "$einsfaktor"
printf 'Speicher: hoechstens %d MB (Ziel unter 300 MB)\n' $((kb / 1024))
printf 'Platte: behaltene Signale bis %s MB zusaetzlich fuer %s min Ton = %s MB je Minute\n' "$signalmb" "$minuten" \
  "$(awk -v a="$signalmb" -v b="$minuten" 'BEGIN{printf "%.1f", a/b}')"
printf 'CPU/Wand je Arbeiter, solange mehr Dateien als Arbeiter: %s\n' "${voll:-–}"
status=0
awk -v r="$albumfaktor" 'BEGIN{exit !(r<=1.15)}' || { echo "Ziel verfehlt: Album mehr als 1,15-mal rubberband+flac"; status=1; }
awk -v r="$einsfaktor" 'BEGIN{exit !(r<=1.10)}' || { echo "Ziel verfehlt: eine Datei mehr als 1,10-mal rubberband+flac"; status=1; }
for v in $voll; do
  awk -v v="$v" 'BEGIN{exit !(v>=0.8)}' || { echo "Ziel verfehlt: CPU/Wand unter 0,8 je Arbeiter"; status=1; }
done
[ "$kb" -lt $((300 * 1024)) ] || { echo "Ziel verfehlt: Speicher ab 300 MB"; status=1; }
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
