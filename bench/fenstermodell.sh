#!/usr/bin/env bash
# The window's view model without a window (Qt's offscreen platform):
#   - a dry run and a run over 500 short generated files: the longest stall
#     of the main thread, measured by a 5 ms timer that notes how late it
#     comes (target: no stall over 50 ms), beside the same timer's lateness
#     over five idle seconds and the longest single step of the model;
#   - dry runs over 2500 and 5000 entries: the main-thread time of
#     publishing the list, per entry (target: linear, the larger run at most
#     1.5 times the smaller per entry).
# Usage: bench/fenstermodell.sh [BUILD_DIR] [FILES] [ENTRIES]
#        (default: build, 500, 5000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DATEIEN=${2:-500}
EINTRAEGE=${3:-5000}
cmake --build "$BUILD" --target fenstermodell-bench >/dev/null
PROG="$BUILD/bench/fenstermodell-bench"
TMP=$(mktemp -d /tmp/fenstermodell-bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/konfig" "$TMP/dateien"
XDG_CONFIG_HOME="$TMP/konfig" QT_QPA_PLATFORM=offscreen "$PROG" "$TMP/dateien" "$DATEIEN" "$EINTRAEGE"
