#!/usr/bin/env bash
# The tool's processor time while nothing happens: 20 s with a followed fake
# show (automation and events, no input) against 20 s without a show. Reads
# the Wine process's /proc/PID/stat (user + system ticks of 1/100 s); Wine's
# server spends about as much again for cross-process calls and is printed
# beside. Prints the figures and the "ratio" line; asserts nothing.
# Usage: bench/idle-show-cpu.sh [seconds]   (run by bench/run-bench.sh)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SECONDS_EACH=${1:-20}
if ! declare -F tpt_wine_up >/dev/null; then
  source "$ROOT/scripts/wine-env.sh"
  trap tpt_wine_down EXIT
  tpt_wine_up
fi

ticks() {  # utime + stime of a process
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}
server_pid() {
  pgrep -f "wineserver" -u "$(id -u)" 2>/dev/null | while read -r p; do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
      break
    fi
  done
}
unix_pid_of() {  # the newest process of this prefix whose command line names the image
  pgrep -f "$1" -u "$(id -u)" | sort -rn | while read -r p; do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"
      break
    fi
  done
}

scratch=$(mktemp -d)
cleanup() {
  [ -n "${fake:-}" ] && kill "$fake" 2>/dev/null || true
  [ -n "${tool:-}" ] && kill "$tool" 2>/dev/null || true
  # Only these two: the display and compositor started above end with tpt_wine_down.
  [ -n "${fake:-}" ] && wait "$fake" 2>/dev/null || true
  [ -n "${tool:-}" ] && wait "$tool" 2>/dev/null || true
  rm -rf "$scratch"
}
trap 'cleanup; declare -F tpt_wine_down >/dev/null && tpt_wine_down' EXIT

wine "$BUILD/tool/core/TamberPptTool.exe" >/dev/null 2>&1 &
tool=$!
sleep 8  # started, its first update check over
tool_unix=$(unix_pid_of 'TamberPptTool.exe')
server=$(server_pid || true)

measure() {  # ticks of the tool and the server over SECONDS_EACH
  local t0 s0 t1 s1
  t0=$(ticks "$tool_unix")
  s0=$([ -n "$server" ] && ticks "$server" || echo 0)
  sleep "$SECONDS_EACH"
  t1=$(ticks "$tool_unix")
  s1=$([ -n "$server" ] && ticks "$server" || echo 0)
  echo "$((t1 - t0)) $((s1 - s0))"
}

read -r idle_tool idle_server < <(measure)

wine "$BUILD/fakeshow/powerpnt.exe" --progid PowerPoint.Application --slides 12 --start 3 \
  --read-log "$(winepath -w "$scratch/reads.txt")" >/dev/null 2>&1 &
fake=$!
# Taken up, read and advised.
for _ in $(seq 1 200); do
  grep -q "Advise" "$scratch/reads.txt" 2>/dev/null && break
  sleep 0.1
done
sleep 3
read -r show_tool show_server < <(measure)
reads=$(grep -c "CurrentShowPosition" "$scratch/reads.txt" || true)

echo "idle without a show: tool $idle_tool ticks, wineserver $idle_server ticks in ${SECONDS_EACH} s"
echo "idle with a followed show: tool $show_tool ticks, wineserver $show_server ticks in ${SECONDS_EACH} s ($reads position reads in all)"
awk -v a="$show_tool" -v b="$idle_tool" 'BEGIN {
  # a tick is 10 ms; a baseline of 0 ticks is taken as 1 (the clock resolution)
  if (b < 1) b = 1;
  printf "ratio idle-show-cpu-vs-no-show %.2f\n", a / b }'
