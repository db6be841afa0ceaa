#!/usr/bin/env bash
# A dry run (--probelauf) over one FLAC file of two hours whose STREAMINFO
# states no length: the length is counted by decoding once, not on every
# open of the file. Target: under 10 seconds (best of three runs).
# Usage: bench/flac-ohne-laenge.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target quenlar-converter >/dev/null
PROG="$BUILD/bin/quenlar-converter"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

mkdir -p "$TMP/ordner"
# From a WAV stream: the encoder reserves a seek table, as file encoders do
# (the stream's header states a length the encoder cannot check: its warning
# is dropped).
sox -n -r 44100 -c 2 -b 16 -t wav - synth 7200 sine 440 2>/dev/null |
  flac -0 -s -f -o "$TMP/ordner/lang.flac" - 2>/dev/null
# The total of samples (36 bits from byte 13 of STREAMINFO, which begins at
# byte 8) set to 0: "not stated".
/usr/bin/python3 - "$TMP/ordner/lang.flac" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    kopf = bytearray(f.read(26))
    kopf[21] &= 0xF0
    kopf[22:26] = b"\0\0\0\0"
    f.seek(0)
    f.write(kopf)
PY
[ "$(metaflac --show-total-samples "$TMP/ordner/lang.flac")" = 0 ] || { echo "Länge nicht gelöscht" >&2; exit 1; }

best=999999
for i in 1 2 3; do
  /usr/bin/time -f %e -o "$TMP/zeit" "$PROG" --probelauf "$TMP/ordner" >/dev/null 2>"$TMP/fehler" ||
    { cat "$TMP/fehler" >&2; exit 1; }
  best=$(awk -v a="$best" -v b="$(tail -1 "$TMP/zeit")" 'BEGIN{print (b<a)?b:a}')
done
echo "--probelauf, 2 h FLAC ohne angegebene Länge: $best s"
if awk -v t="$best" 'BEGIN{exit !(t<10)}'; then
  echo "Ziel erreicht: unter 10 s"
else
  echo "Ziel verfehlt: $best s"
  exit 1
fi
