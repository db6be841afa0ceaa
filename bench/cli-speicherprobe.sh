#!/usr/bin/env bash
# Memory of the command-line conversion: builds the demo folder (scripts/demo)
# and runs the memory check over it, then over a folder of longer pieces.
# Targets: peak resident anonymous memory under 300 MB, no growth with the
# number of files (trend of the second half over the first at most 30 MB).
# Usage: bench/cli-speicherprobe.sh [BUILD_DIR] [COUNT]   (default: build, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ANZAHL=${2:-20}
cmake --build "$BUILD" --target quenlar-converter >/dev/null
PROG="$BUILD/bin/quenlar-converter"

bash scripts/demo "$BUILD" >/dev/null 2>&1 || true
echo "== Demo-Ordner, $ANZAHL Dateien"
"$PROG" --speicherprobe "$BUILD/demo/Beispiele" "$ANZAHL" 2>/dev/null | tail -10 || true

# Two 2-minute pieces, so the figures also show files far longer than the demo's.
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
sox -q -n -r 44100 -b 16 "$TMP/lang1.flac" synth 120 sine 440 sine 554.37 sine 659.26 remix - gain -n -6 channels 2
sox -q -n -r 44100 -b 16 "$TMP/lang2.flac" synth 120 sine 446 sine 561.93 sine 668.25 remix - gain -n -6 channels 2
echo "== Zwei Stuecke zu 2 Minuten, 4 Dateien"
"$PROG" --speicherprobe "$TMP" 4 2>/dev/null | tail -10 || true
