#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine (and Xvfb when no
# display is set). Arguments go to ctest, for example -L ink or -R common.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
source "$ROOT/scripts/wine-env.sh"
trap tpt_wine_down EXIT
tpt_wine_up
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
