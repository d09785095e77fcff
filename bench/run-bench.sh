#!/usr/bin/env bash
# Builds, then runs the ink benchmark and the kept-ink benchmark under Wine on a display of its own
# (Xvfb 1920x1080 with a compositing manager when DISPLAY is unset), with the
# build tree's own Wine prefix:
#   TPT_BUILD_DIR=$PWD/build bench/run-bench.sh
# The figures go to standard output, the "ratio <name> <value>" lines last
# (each from medians of this run; where the two sides were sampled in turns, the
# median of the per-pair ratios, their spread on a line before). Under Wine one push of a 1920x1080 layered
# window costs 10-25 ms whatever its dirty rectangle: read the whole-event
# figures against the "Reference" lines of the same run, and the canvas's own
# share in the "own work (all but the push)" lines.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
source "$ROOT/scripts/wine-env.sh"
trap tpt_wine_down EXIT
tpt_wine_up
# Wine writes text-mode output: without the carriage returns the lines read plainly.
wine "$BUILD/bench/ink_bench.exe" | tr -d '\r'
# The kept-ink files: save and load of a 100-page presentation through the store's thread.
wine "$BUILD/bench/inkstore_bench.exe" | tr -d '\r'
# A page turn on the board against a page turn of the show.
wine "$BUILD/bench/board_bench.exe" | tr -d '\r'
# A page turned in the fake show to the poller's read of it, events against 400 ms reads.
wine "$BUILD/bench/show_events_bench.exe" | tr -d '\r'
# The tool's processor time with a followed show and no input, against none.
"$ROOT/bench/idle-show-cpu.sh"
