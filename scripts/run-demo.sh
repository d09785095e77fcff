#!/usr/bin/env bash
# The main job on a fresh machine: builds, starts the fake PowerPoint show and
# the tool over it under Wine (on Xvfb with a compositing manager when no
# display is set), draws a stroke with the pen and saves screenshots:
#   build/screenshots/demo.png      the X screen as composited (ImageMagick)
#   build/screenshots/demo-gdi.png  the same captured inside Wine
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$ROOT/scripts/build.sh"
source "$ROOT/scripts/wine-env.sh"
trap tpt_wine_down EXIT
tpt_wine_up
SHOTS="$BUILD/screenshots"
mkdir -p "$SHOTS"
READY="$BUILD/demo.ready"; RELEASE="$BUILD/demo.release"
rm -f "$READY" "$RELEASE"
to_win() { echo "Z:${1//\//\\}"; }
wine "$BUILD/tests/e2e/DemoDriver.exe" "$(to_win "$SHOTS/demo-gdi.png")" \
  "$(to_win "$READY")" "$(to_win "$RELEASE")" &
DRIVER=$!
for _ in $(seq 1 600); do
  [ -e "$READY" ] && break
  kill -0 "$DRIVER" 2>/dev/null || break
  sleep 0.1
done
if [ -e "$READY" ] && command -v import >/dev/null; then
  import -window root "$SHOTS/demo.png"
fi
touch "$RELEASE"
wait "$DRIVER"
rm -f "$READY" "$RELEASE"
echo "Screenshots: $SHOTS/demo.png $SHOTS/demo-gdi.png"
