#!/usr/bin/env bash
# The main window's views (Qt's offscreen platform), bench program
# fenster-bench, pinned to one core:
#   - a full repaint of the visible result list with 5000 items in 500
#     albums, at rest and during a run (target: under 8 ms);
#   - scrolling one page per frame through that list (target: under 16 ms
#     per frame);
#   - an idle window (target: under 1 % of one core);
#   - the cover store over 2000 distinct 3000 × 3000 covers (target: under
#     64 MB); the covers are made in a temporary folder and removed again.
# Usage: bench/fenster.sh [BUILD_DIR] [ALBUMS] [TRACKS] [COVERS]
#        (default: build, 500, 10, 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ALBEN=${2:-500}
STUECKE=${3:-10}
COVER=${4:-2000}
cmake --build "$BUILD" --target fenster-bench >/dev/null
PROG="$BUILD/bench/fenster-bench"
TMP=$(mktemp -d /tmp/fenster-bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/konfig"
EINS=()
if command -v taskset >/dev/null; then EINS=(taskset -c 0); fi
XDG_CONFIG_HOME="$TMP/konfig" QT_QPA_PLATFORM=offscreen "${EINS[@]}" "$PROG" "$TMP" "$ALBEN" "$STUECKE" "$COVER"
