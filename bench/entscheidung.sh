#!/bin/bash
# The per-file decision of a folder in every format: opens of each source per
# decision and the time the folder takes to decide (wall time, files in the
# page cache, median of 3 rounds). Folders of 8 tracks of 4 minutes (44.1 kHz
# stereo): FLAC tagged as one album, FLAC without tags, WAV, AIFF, ALAC, AAC,
# MP3; and one of 2 tracks of 15 minutes (FLAC, MP3: several measuring
# points).
# Target: no decision opens a source more than 3 times.
#
# Usage: bench/entscheidung.sh [BUILD_DIR]   (default: build)
# Needs sox and ffmpeg. Scratch files go to a temporary folder that is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target entscheidung-bench >/dev/null
PROG="$BUILD/bench/entscheidung-bench"

TMP=$(mktemp -d /tmp/entscheidung-bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT

echo "Generating test files ..."
sox -q -n -r 44100 -c 2 -b 16 "$TMP/ton.wav" synth 240 sine 441 sine 661.5 tremolo 3 40 gain -8
sox -q -n -r 44100 -c 2 -b 16 "$TMP/lang.wav" synth 900 sine 443 sine 664.5 tremolo 3 40 gain -8
ff() { ffmpeg -v error -y -i "$@"; }
mkdir "$TMP/flac-album" "$TMP/flac-einzeln" "$TMP/wav" "$TMP/aiff" "$TMP/alac" "$TMP/aac" "$TMP/mp3" "$TMP/lang"
ff "$TMP/ton.wav" "$TMP/ton.flac"
ff "$TMP/ton.wav" -c:a alac "$TMP/ton-alac.m4a"
ff "$TMP/ton.wav" -c:a aac -b:a 192k "$TMP/ton-aac.m4a"
ff "$TMP/ton.wav" -c:a libmp3lame -b:a 192k "$TMP/ton.mp3"
for i in 1 2 3 4 5 6 7 8; do
  ff "$TMP/ton.flac" -c copy -metadata album="Bank" -metadata artist="Anna" -metadata title="Lied $i" \
    -metadata track="$i" "$TMP/flac-album/0$i Lied.flac"
  cp "$TMP/ton.flac" "$TMP/flac-einzeln/Lied $i.flac"
  cp "$TMP/ton.wav" "$TMP/wav/Lied $i.wav"
  sox "$TMP/ton.wav" "$TMP/aiff/Lied $i.aiff"
  cp "$TMP/ton-alac.m4a" "$TMP/alac/Lied $i.m4a"
  cp "$TMP/ton-aac.m4a" "$TMP/aac/Lied $i.m4a"
  ff "$TMP/ton.mp3" -c copy -metadata album="Bank" -metadata title="Lied $i" "$TMP/mp3/Lied $i.mp3"
done
ff "$TMP/lang.wav" "$TMP/lang/Lang.flac"
ff "$TMP/lang.wav" -c:a libmp3lame -b:a 128k "$TMP/lang/Lang.mp3"
rm -f "$TMP"/*.wav "$TMP"/*.flac "$TMP"/*.m4a "$TMP"/*.mp3

status=0
for ordner in flac-album flac-einzeln wav aiff alac aac mp3 lang; do
  "$PROG" "$TMP/$ordner" 3 || status=1
done
exit $status
