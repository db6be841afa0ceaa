#!/bin/bash
# CPU cost of the concert-pitch measurement on one core:
#   - a 5-minute stereo 44.1 kHz FLAC, measured for the default 90 s (one excerpt)
#   - a 2-hour stereo 44.1 kHz FLAC (several points)
#   - the estimator alone on 90 s of audio in memory
# Targets: under 1 s and under 3 s of CPU.
#
# Usage: bench/messung.sh [BUILD_DIR]   (default: build)
# Needs sox and flac. Scratch files go to a temporary folder that is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target messung-bench >/dev/null
PROG="$BUILD/bench/messung-bench"

TMP=$(mktemp -d /tmp/messung-bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

echo "Generating test files ..."
"$PROG" probe "$TMP/stueck.wav" 60
sox "$TMP/stueck.wav" "$TMP/fuenf-minuten.flac" repeat 4
sox "$TMP/stueck.wav" "$TMP/zwei-stunden.flac" repeat 119
rm -f "$TMP/stueck.wav"

# One core: the measurement is single-threaded; pin it anyway.
PIN="taskset -c 0"
command -v taskset >/dev/null || PIN=""
$PIN "$PROG" datei "$TMP/fuenf-minuten.flac" 90 5
$PIN "$PROG" datei "$TMP/zwei-stunden.flac" 90 3
$PIN "$PROG" speicher 90 5

# The known limits of the confidence, as figures (no target): synthetic
# voices, a linear sweep and a high tone.
TEXT="Guten Abend, meine Damen und Herren. Heute sprechen wir über das Wetter in den Bergen, über die Geschichte der alten Stadt und über die Frage, warum der Zug so oft zu spät kommt."
stimmen=()
if command -v espeak-ng >/dev/null; then
  for stimme in de de+m3 de+f2 en; do
    espeak-ng -v "$stimme" -s 150 -w "$TMP/stimme-$stimme.wav" "$TEXT $TEXT" 2>/dev/null && stimmen+=("$TMP/stimme-$stimme.wav")
  done
fi
"$PROG" grenzen "${stimmen[@]}"
