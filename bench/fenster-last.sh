#!/usr/bin/env bash
# The main window converting while other programs load every processor
# (Qt's offscreen platform, bench program fensterlast-bench): a run over an
# album of TRACKS generated files (every worker stretches, then writes)
# with LAST busy processes per processor beside it, while a thread pings
# the window's thread every 10 ms as the desktop does. The busy processes form a session of their own, as the programs
# started from a terminal or by the desktop's launcher do (each session is
# a group of its own for the scheduler); GLEICHE_SITZUNG=1 starts them in
# the window's session instead, where they compete with the window's thread
# itself at its own priority (the figure then tells how much the window's
# thread has to do while it converts, not how the workers yield to it).
# Target: 99 % of the pings answered within 50 ms (also printed: the
# longest, how many took longer, the window thread's CPU time, the same over
# five idle seconds, and the load average before and after).
# Usage: bench/fenster-last.sh [BUILD_DIR] [TRACKS] [SECONDS]
#        (default: build, 40, 10; LAST=2 busy processes per processor)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
STUECKE=${2:-40}
SEKUNDEN=${3:-10}
LAST=${LAST:-2}
cmake --build "$BUILD" --target fensterlast-bench >/dev/null
PROG="$BUILD/bench/fensterlast-bench"
TMP=$(mktemp -d /tmp/fenster-last.XXXXXX)
last=""
aufraeumen() {
  # The busy processes are one process group, led by the one started here.
  if [ -n "$last" ]; then kill -- "-$last" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$TMP"
}
trap aufraeumen EXIT
mkdir -p "$TMP/konfig"

anzahl=$(($(nproc) * LAST))
laufen='for ((i = 0; i < '"$anzahl"'; i++)); do (while :; do :; done) & done; wait'
# Either way one process group, led by the process started here, to end
# them together.
if [ "${GLEICHE_SITZUNG:-0}" = 1 ]; then
  set -m
  bash -c "$laufen" &
  last=$!
  set +m
else
  setsid bash -c "$laufen" &
  last=$!
fi
l0=$(cut -d' ' -f1 /proc/loadavg)
status=0
XDG_CONFIG_HOME="$TMP/konfig" QT_QPA_PLATFORM=offscreen "$PROG" "$TMP" "$STUECKE" "$SEKUNDEN" || status=$?
echo "Last: $anzahl Prozesse auf $(nproc) Prozessoren, Lastmittel vorher $l0, nachher $(cut -d' ' -f1 /proc/loadavg)"
exit $status
