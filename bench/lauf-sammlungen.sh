#!/usr/bin/env bash
# The run on the collections and disks people have, each against an album on
# a roomy disk in the same run (bench program lauf-album: the run album by
# album as both front ends start it; every file taken as measured at 440 Hz):
#   - 12 files of 30 s without album tags (each a unit of its own) against
#     the same files tagged as one album, on 5 and on 15 processors
#     (taskset), with the workers the run takes there by default (one fewer).
#     Target: at most 1.15 times the album.
#   - an album of 8 tracks of 60 s on a 98 GB ext4 file system with 2.5 GB
#     free against the same on one with 98 GB free (sparse images,
#     loop-mounted; the full one made so by a preallocated file). Target: at
#     most 1.10 times the roomy disk, every signal kept on both.
# Runs alternate and swap places every round (the side that runs second
# meets the first one's write-back otherwise; every job starts after a sync),
# so both sides meet the same load; the median of the rounds' own ratios
# counts (each round is printed with the load average).
# Needs root (loop mounts), taskset, sox, metaflac, mkfs.ext4, fallocate.
# Usage: bench/lauf-sammlungen.sh [BUILD_DIR] [ROUNDS]
#        (default: build, 3; LAENGE=30 and ALBUMLAENGE=60 seconds per track)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/Bankhilfe.bash
BUILD=${1:-build}
ROUNDS=${2:-3}
LAENGE=${LAENGE:-30}
ALBUMLAENGE=${ALBUMLAENGE:-60}
cmake --build "$BUILD" --target lauf-album >/dev/null
PROG="$PWD/$BUILD/bench/lauf-album"
for w in sox metaflac taskset mkfs.ext4 fallocate; do
  command -v "$w" >/dev/null || { echo "$w fehlt"; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "braucht root (Dateisysteme in Abbildern)"; exit 2; }
TMP=$(mktemp -d)
eingehaengt=()
aufraeumen() {
  for m in "${eingehaengt[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap aufraeumen EXIT

# Music-like material: a chord of two sawtooth tones with a slow tremolo over
# pink noise, another chord per track.
stueck() {  # path seconds number
  local f1 f2
  f1=$(awk -v i="$3" 'BEGIN{printf "%.2f", 220*2^((i-1)/12)}')
  f2=$(awk -v i="$3" 'BEGIN{printf "%.2f", 220*2^((i+3)/12)}')
  sox -n -r 44100 -b 16 -c 2 "$TMP/ton.wav" synth "$2" sawtooth "$f1" sawtooth "$f2" tremolo 0.3 40 vol 0.25 2>/dev/null
  sox -n -r 44100 -b 16 -c 2 "$TMP/rauschen.wav" synth "$2" pinknoise vol 0.15 2>/dev/null
  sox -m "$TMP/ton.wav" "$TMP/rauschen.wav" "$1" 2>/dev/null
  rm -f "$TMP/ton.wav" "$TMP/rauschen.wav"
}

mkdir "$TMP/lose" "$TMP/album" "$TMP/acht"
for i in $(seq -w 1 12); do
  stueck "$TMP/lose/$i Stueck.flac" "$LAENGE" "$((10#$i))"
  cp "$TMP/lose/$i Stueck.flac" "$TMP/album/"
  metaflac --set-tag=ALBUM=Probe --set-tag=ARTIST=Bank --set-tag=TRACKNUMBER="$((10#$i))" "$TMP/album/$i Stueck.flac"
done
for i in 1 2 3 4 5 6 7 8; do
  stueck "$TMP/acht/0$i Stueck.flac" "$ALBUMLAENGE" "$i"
  metaflac --set-tag=ALBUM=Acht --set-tag=ARTIST=Bank --set-tag=TRACKNUMBER="$i" "$TMP/acht/0$i Stueck.flac"
done

# Two file systems of 98 GB in sparse images; the full one is filled up to
# 2.5 GB by a preallocated file once the album lies on it.
for fs in frei voll; do
  truncate -s 98000000000 "$TMP/$fs.img"
  mkfs.ext4 -q -F -E lazy_itable_init=1,lazy_journal_init=1 -i 4194304 "$TMP/$fs.img"
  mkdir "$TMP/$fs"
  mount -o loop,noinit_itable "$TMP/$fs.img" "$TMP/$fs"
  eingehaengt+=("$TMP/$fs")
  cp -r "$TMP/acht" "$TMP/$fs/acht"
done
frei=$(df --output=avail -B1 "$TMP/voll" | tail -1)
fallocate -l $((frei - 2500000000)) "$TMP/voll/fuellung"
platz() { df --output=avail -B1 "$1" | tail -1 | awk '{printf "%.2f", $1/1e9}'; }
groesse() { df --output=size -B1 "$1" | tail -1 | awk '{printf "%.1f", $1/1e9}'; }

wert() { sed -n "s/^ERGEBNIS.* $1=\([0-9.]*\).*/\1/p" "$TMP/aus.txt"; }
# One job over a folder on the given processors: its wall seconds. The
# results go; nothing hidden may stay.
job() {  # folder processors
  sync
  taskset -c "0-$(($2 - 1))" "$PROG" "$1" >"$TMP/aus.txt" || { cat "$TMP/aus.txt" >&2; exit 1; }
  [ -z "$(ls -A "$1" | grep '^\.' || true)" ] || { echo "Zwischendateien liegen geblieben in $1" >&2; exit 1; }
  rm -f "$1/"*" Hz).flac"
  wert wand
}
ohnePlatz() { sed -n 's/^Behaltene Signale: [0-9]* benutzt, \([0-9]*\) ohne Platz.*/\1/p' "$TMP/aus.txt"; }

status=0
for cpus in 5 15; do
  n=$cpus
  if [ "$(nproc)" -lt "$n" ]; then
    n=$(nproc)
    echo "Nur $n Prozessoren statt $cpus"
  fi
  : >"$TMP/faktor.txt"
  for ((runde = 1; runde <= ROUNDS; runde++)); do
    l0=$(cut -d' ' -f1 /proc/loadavg)
    if ((runde % 2)); then
      a=$(job "$TMP/album" "$n")
      l=$(job "$TMP/lose" "$n")
    else
      l=$(job "$TMP/lose" "$n")
      a=$(job "$TMP/album" "$n")
    fi
    awk -v a="$l" -v b="$a" 'BEGIN{printf "%.4f\n", a/b}' >>"$TMP/faktor.txt"
    echo "$n Prozessoren, Runde $runde (Last $l0): ein Album ${a} s, lose Dateien ${l} s ($(tail -1 "$TMP/faktor.txt")x)"
  done
  faktor=$(median <"$TMP/faktor.txt")
  printf '12 lose Dateien gegen ein Album, %d Prozessoren (%d Arbeiter): Faktor %s im Median (Ziel hoechstens 1,15)\n' \
    "$n" "$((n > 1 ? n - 1 : 1))" "$faktor"
  awk -v f="$faktor" 'BEGIN{exit !(f<=1.15)}' || { echo "Ziel verfehlt: lose Dateien langsamer als 1,15-mal das Album"; status=1; }
done

echo "Datentraeger: $(groesse "$TMP/frei") GB mit $(platz "$TMP/frei") GB frei, $(groesse "$TMP/voll") GB mit $(platz "$TMP/voll") GB frei"
: >"$TMP/faktor.txt"
kn=$(nproc)
frei() {
  f=$(job "$TMP/frei/acht" "$kn")
  [ "$(ohnePlatz)" = 0 ] || { echo "Auf dem freien Datentraeger blieben Signale ohne Platz"; status=1; }
}
voll() {
  v=$(job "$TMP/voll/acht" "$kn")
  op=$(ohnePlatz)
}
for ((runde = 1; runde <= ROUNDS; runde++)); do
  l0=$(cut -d' ' -f1 /proc/loadavg)
  if ((runde % 2)); then frei; voll; else voll; frei; fi
  awk -v a="$v" -v b="$f" 'BEGIN{printf "%.4f\n", a/b}' >>"$TMP/faktor.txt"
  echo "Runde $runde (Last $l0): freier Datentraeger ${f} s, fast voller ${v} s ($(tail -1 "$TMP/faktor.txt")x), $op Signale ohne Platz"
  [ "$op" = 0 ] || { echo "Ziel verfehlt: auf dem fast vollen Datentraeger zweimal gestreckt"; status=1; }
done
faktor=$(median <"$TMP/faktor.txt")
printf 'Album (8 x %s s) mit 2,5 GB frei gegen viel Platz, %d Prozessoren: Faktor %s im Median (Ziel hoechstens 1,10)\n' \
  "$ALBUMLAENGE" "$kn" "$faktor"
awk -v f="$faktor" 'BEGIN{exit !(f<=1.10)}' || { echo "Ziel verfehlt: fast voller Datentraeger mehr als 1,10-mal langsamer"; status=1; }
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
