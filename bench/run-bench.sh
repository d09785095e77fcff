#!/usr/bin/env bash
# Builds, then runs the ink benchmark under Wine on a display of its own
# (Xvfb 1920x1080 with a compositing manager when DISPLAY is unset), with the
# build tree's own Wine prefix:
#   TPT_BUILD_DIR=$PWD/build bench/run-bench.sh
# The figures go to standard output. Under Wine one push of a 1920x1080
# layered window costs 10-25 ms whatever its dirty rectangle: read the figures
# as ratios against the "Reference" lines of the same run.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
source "$ROOT/scripts/wine-env.sh"
trap tpt_wine_down EXIT
tpt_wine_up
wine "$BUILD/bench/ink_bench.exe"
