#!/bin/bash
# Accuracy of the measured concert pitch:
#   - exact truth: generated harmonic sounds, chords and pure tones of known
#     tuning (see stimmung_bench.cpp for the targets);
#   - real music: a recording and its copies sped up by 432/440 and 446/440
#     (sox speed, resampled back to the rate) must read in that ratio. The
#     recordings are a General MIDI piece rendered with fluidsynth and, where
#     the package is installed (QUENLAR_BENCH_MUSIK=1 scripts/install-deps),
#     90 s from the middle of ten orchestral pieces of wesnoth-1.16-music; a
#     part whose tools or files are missing is skipped, saying so.
#
# What limits the ratio on real music is not the bin grid but how the frames
# fall on dense sound: the sped-up copy is cut into frames at other moments
# of the music, and a frame of dense orchestral sound, whose peaks scatter
# over the whole semitone, points wherever the peaks it caught happen to
# point. Shifting the frames of one recording by a fraction of a hop moves
# its reading by as much as the copies miss (0.7 Hz on "northerners" with
# the peaks' own offsets, 0.9 Hz with the harmonic reading alone). Counting
# each frame by the square of its coherence keeps every piece within the
# targets (median 0.052 Hz, worst 0.147 Hz, "journeys_end"); the pieces
# stay noisy in the last hundredths, so the worst case lies close to its
# target.
#
# Usage: bench/stimmung.sh [BUILD_DIR]   (default: build)
# STIMMUNG_ORDNER=<folder> keeps the rendered recordings there for the next
# run; NUR_MUSIK=1 skips the generated sounds.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target stimmung-bench >/dev/null
PROG="$BUILD/bench/stimmung-bench"

if [ -n "${STIMMUNG_ORDNER:-}" ]; then
  TMP=$STIMMUNG_ORDNER
  mkdir -p "$TMP"
else
  TMP=$(mktemp -d /tmp/stimmung-bench.XXXXXX)
  trap 'rm -rf "$TMP"' EXIT
fi
status=0

if [ -z "${NUR_MUSIK:-}" ]; then
  echo "== Exakte Wahrheit"
  "$PROG" wahrheit || status=1
fi

# Measures each recording and its two sped-up copies.
paare=()
kopien() {
  local quelle=$1 name
  name=$(basename "${quelle%.*}")
  for v in 432/440 446/440; do
    local f
    f=$(awk "BEGIN { printf \"%.10f\", $v }")
    [ -f "$TMP/$name-${v%%/*}.wav" ] || sox -V1 "$quelle" -e floating-point -b 32 "$TMP/$name-${v%%/*}.wav" speed "$f" rate -v 44100
    paare+=("$TMP/$name-${v%%/*}.wav" "$quelle" "$f")
  done
}

SF2=/usr/share/sounds/sf2/FluidR3_GM.sf2
if command -v fluidsynth >/dev/null && [ -f "$SF2" ]; then
  if [ ! -f "$TMP/gm-stueck.wav" ]; then
    "$PROG" midi "$TMP/stueck.mid"
    fluidsynth -ni -q -F "$TMP/gm.wav" -r 44100 "$SF2" "$TMP/stueck.mid" >/dev/null 2>&1
    sox -V1 "$TMP/gm.wav" -e floating-point -b 32 "$TMP/gm-stueck.wav" remix - vol 0.5
  fi
  kopien "$TMP/gm-stueck.wav"
else
  echo "(fluidsynth oder fluid-soundfont-gm fehlt: gerenderte Instrumente übersprungen)"
fi

MUSIK=/usr/share/games/wesnoth/1.16/data/core/music
if [ -d "$MUSIK" ] && command -v ffmpeg >/dev/null; then
  for stueck in elvish-theme northerners loyalists knolls legends_of_the_north revelation silvan_sanctuary \
                the_king_is_dead traveling_minstrels journeys_end; do
    [ -f "$MUSIK/$stueck.ogg" ] || continue
    [ -f "$TMP/$stueck.wav" ] && { kopien "$TMP/$stueck.wav"; continue; }
    # 90 s from the middle, mono, 44.1 kHz, at half the level: sox clips
    # what goes beyond full scale, and a clipped copy is no longer the
    # same music.
    dauer=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$MUSIK/$stueck.ogg")
    ab=$(awk "BEGIN { a = $dauer / 2 - 45; print (a < 0 ? 0 : a) }")
    ffmpeg -v error -ss "$ab" -t 90 -i "$MUSIK/$stueck.ogg" -ac 1 -ar 44100 -af volume=0.5 -c:a pcm_f32le "$TMP/$stueck.wav"
    kopien "$TMP/$stueck.wav"
  done
else
  echo "(wesnoth-1.16-music fehlt: echte Aufnahmen übersprungen)"
fi

if [ ${#paare[@]} -gt 0 ]; then
  echo "== Verhältnis auf Musik (Kopie gemessen gegen Original mal Faktor)"
  "$PROG" verhaeltnis "${paare[@]}" || status=1
fi
exit $status
