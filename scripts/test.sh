#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine (and Xvfb when no
# display is set). Arguments go to ctest, for example -L ink or -R common.
# The end-to-end suites (label e2e) run on a display with two monitors, as a
# presenter's laptop with a projector beside it; the others on one.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
source "$ROOT/scripts/wine-env.sh"
trap tpt_wine_down EXIT
tpt_wine_up
tpt_two_monitors_up
cd "$BUILD"
status=0
# The tree's lock (fd 9) stays with this shell alone.
ctest --output-on-failure -j"$(nproc)" -LE e2e "$@" 9>&- || status=$?
DISPLAY=$TPT_TWO_MONITOR_DISPLAY WINEPREFIX=$TPT_TWO_MONITOR_PREFIX \
  ctest --output-on-failure -L e2e "$@" 9>&- || status=$?
exit $status
