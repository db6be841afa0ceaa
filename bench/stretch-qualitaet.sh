#!/usr/bin/env bash
# Quality of the pitch shift at 22.05, 24, 32, 44.1, 48 and 96 kHz (bench
# program stretch-qualitaet, 432/440 through the in-memory conversion): THD+N
# of a 440 Hz sine, the largest spurious peak of its spectrum, its amplitude
# wobble, transients (the largest second peak in a click's period), the
# correlation of a panned chord's channels, where a tone burst starts and
# ends against the source, and the result's length.
# Targets: THD+N at most -60 dB at every rate, every result exactly its
# source's length; at 44.1 kHz and above no figure worse than the stretcher
# before files below 44.1 kHz were resampled for it (the "vorher" columns,
# measured with this program): THD+N, spurious peak and transients at most
# 0.5 dB above, the correlation at most 0.002 below, start and end within
# 1 ms of the source's.
# Usage: bench/stretch-qualitaet.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target stretch-qualitaet >/dev/null
PROG="$BUILD/bench/stretch-qualitaet"

# rate THD+N spurious wobble transients corr-source corr-result start end
VORHER="22050 -31.2 -48.2 0.52 -26.7 0.9870 0.9844 0.1 -0.5
24000 -38.5 -53.7 0.28 -29.1 0.9870 0.9857 0.1 -0.5
32000 -44.0 -47.9 0.05 -36.2 0.9870 0.9857 0.1 -0.6
44100 -63.5 -76.7 0.04 -39.5 0.9870 0.9884 0.2 -0.3
48000 -63.6 -81.9 0.04 -41.0 0.9870 0.9886 0.2 -0.2
96000 -65.0 -95.2 0.03 -34.1 0.9869 0.9891 0.5 -0.0"

printf '%-7s %-15s %-15s %-11s %-15s %-15s %-13s %-13s %s\n' Rate "THD+N dB" "Störspitze dB" "Wackeln dB" "Transient dB" "Korrelation" "Anfang ms" "Ende ms" "Länge"
printf '%-7s %-15s %-15s %-11s %-15s %-15s %-13s %-13s %s\n' "" "vorher/jetzt" "vorher/jetzt" "vorh./jetzt" "vorher/jetzt" "vorher/jetzt" "vorh./jetzt" "vorh./jetzt" "±Rahmen"
status=0
while read -r rate thd stoer wack trans kq kv an en; do
  read -r _ jthd jstoer jwack jtrans _ jkv jan jen laenge _ < <("$PROG" "$rate")
  printf '%-7s %6s / %-6s  %6s / %-6s  %4s / %-4s  %6s / %-6s  %6s / %-6s  %4s / %-4s   %4s / %-4s   %s\n' \
    "$rate" "$thd" "$jthd" "$stoer" "$jstoer" "$wack" "$jwack" "$trans" "$jtrans" "$kv" "$jkv" "$an" "$jan" "$en" "$jen" "$laenge"
  awk -v t="$jthd" 'BEGIN{exit !(t<=-60)}' || { echo "Ziel verfehlt: THD+N bei $rate Hz über -60 dB"; status=1; }
  [ "$laenge" = 0 ] || { echo "Ziel verfehlt: Länge bei $rate Hz um $laenge Rahmen anders"; status=1; }
  if [ "$rate" -ge 44100 ]; then
    awk -v a="$thd" -v b="$jthd" -v c="$stoer" -v d="$jstoer" -v e="$trans" -v f="$jtrans" -v g="$kv" -v h="$jkv" \
      -v i="$jan" -v j="$jen" 'BEGIN{exit !(b<=a+0.5 && d<=c+0.5 && f<=e+0.5 && h>=g-0.002 && i*i<=1 && j*j<=1)}' ||
      { echo "Ziel verfehlt: bei $rate Hz schlechter als vorher"; status=1; }
  fi
done <<<"$VORHER"
[ $status -eq 0 ] && echo "Ziele erreicht"
exit $status
