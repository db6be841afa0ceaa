#!/usr/bin/env bash
# The window's view model converting while other programs load every
# processor: a run over TRACKS generated files (no album tags, so every
# file is a unit of its own and every worker converts) with LAST busy
# processes per processor beside it, while a thread pings the main thread
# every 10 ms as the desktop does (bench program fenstermodell-bench
# --ping). Target: 99 % of the pings answered within 50 ms (also printed:
# the longest, how many took longer, the same over five idle seconds, and
# the load average before and after).
# Usage: bench/fenster-last.sh [BUILD_DIR] [TRACKS] [SECONDS]
#        (default: build, 40, 20; LAST=2 busy processes per processor)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
STUECKE=${2:-40}
SEKUNDEN=${3:-20}
LAST=${LAST:-2}
cmake --build "$BUILD" --target fenstermodell-bench >/dev/null
PROG="$BUILD/bench/fenstermodell-bench"
TMP=$(mktemp -d /tmp/fenster-last.XXXXXX)
lasten=()
aufraeumen() {
  for p in "${lasten[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap aufraeumen EXIT
mkdir -p "$TMP/konfig"

for ((i = 0; i < $(nproc) * LAST; i++)); do
  bash -c 'while :; do :; done' &
  lasten+=("$!")
done
l0=$(cut -d' ' -f1 /proc/loadavg)
status=0
XDG_CONFIG_HOME="$TMP/konfig" QT_QPA_PLATFORM=offscreen "$PROG" "$TMP" --ping "$STUECKE" "$SEKUNDEN" || status=$?
echo "Last: ${#lasten[@]} Prozesse auf $(nproc) Prozessoren, Lastmittel vorher $l0, nachher $(cut -d' ' -f1 /proc/loadavg)"
exit $status
