# Sourced by the run and test scripts: a Wine prefix of the build tree's own, an
# Xvfb display with a compositing manager when no display is set, and one
# persistent wineserver for the whole run. tpt_two_monitors_up adds a second
# display with two monitors (a laptop and a projector beside it) and a prefix
# of its own. tpt_wine_down stops what was started. TPT_DISPLAY_BASE (default
# 90) is the first display number looked at, so that runs side by side from
# several trees look in ranges of their own.
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${TPT_BUILD_DIR:-$ROOT/build}
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
TPT_STARTED_PIDS=()
TPT_STARTED_PREFIXES=()

# Prints the first free X display number from $1 on.
tpt_free_display() {
  local n=$1
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

tpt_wait_for_display() {
  local deadline=$((SECONDS + 30))
  until [ -e "/tmp/.X11-unix/X$1" ]; do
    [ $SECONDS -lt $deadline ] || { echo "X display :$1 did not start" >&2; return 1; }
    sleep 0.1
  done
}

# Starts an Xvfb of the given size and prints its display number.
tpt_start_xvfb() {
  local n
  n=$(tpt_free_display "$2")
  Xvfb ":$n" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  TPT_STARTED_PIDS+=($!)
  tpt_wait_for_display "$n" || return 1
  TPT_LAST_DISPLAY=$n
}

# Without a compositing manager Wine shows layered windows unblended.
tpt_start_compositor() {
  DISPLAY=":$1" xcompmgr -n >/dev/null 2>&1 &
  TPT_STARTED_PIDS+=($!)
}

# Creates the prefix (once), applies its settings and starts its persistent
# wineserver, on the display in $DISPLAY.
tpt_prefix_up() {
  if [ ! -f "$WINEPREFIX/.tpt-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.tpt-ready"
  fi
  # The prefix's settings, applied again whenever they change (new stamp).
  if [ ! -f "$WINEPREFIX/.tpt-settings-2" ]; then
    # Chinese UI fonts of a Windows machine, played by an installed CJK font.
    cat > "$BUILD/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft YaHei"="WenQuanYi Micro Hei"
"Microsoft YaHei UI"="WenQuanYi Micro Hei"
"SimHei"="WenQuanYi Micro Hei"
REG
    wine regedit /S "$BUILD/fonts.reg" >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.tpt-settings-2"
  fi
  # The build runs Wine too (the icon generator); let a server it left behind
  # finish before starting the persistent one.
  wineserver -w
  # Detached from our output too: a caller reading it through a pipe would
  # otherwise wait for the server as well.
  wineserver -p </dev/null >/dev/null 2>&1
  TPT_STARTED_PREFIXES+=("$WINEPREFIX")
  # Start Wine's own background services now, detached from our output: a
  # service started by the first test would inherit ctest's pipes and keep
  # ctest waiting after the test has ended.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

tpt_wine_up() {
  if [ -z "${DISPLAY:-}" ]; then
    tpt_start_xvfb 1920x1080x24 "${TPT_DISPLAY_BASE:-90}" || return 1
    export DISPLAY=":$TPT_LAST_DISPLAY"
    tpt_start_compositor "$TPT_LAST_DISPLAY"
  fi
  tpt_prefix_up
}

# A display with two monitors: 1920x1080 at 0,0 (primary) and 1280x1024 at
# 1920,0. Wine sees several monitors only through Xinerama heads without
# RandR, which Xephyr offers; it runs inside an Xvfb of its own. Exports
# TPT_TWO_MONITOR_DISPLAY and TPT_TWO_MONITOR_PREFIX (a prefix of its own: Wine
# keeps what it learnt of the monitors in the prefix).
tpt_two_monitors_up() {
  tpt_start_xvfb 3300x1100x24 "${TPT_LAST_DISPLAY:-${TPT_DISPLAY_BASE:-90}}" || return 1
  local host=$TPT_LAST_DISPLAY n
  n=$(tpt_free_display $((host + 1)))
  DISPLAY=":$host" Xephyr ":$n" -screen 1920x1080 -screen 1280x1024 +xinerama \
    -extension RANDR -ac -nolisten tcp >/dev/null 2>&1 &
  TPT_STARTED_PIDS+=($!)
  tpt_wait_for_display "$n" || return 1
  tpt_start_compositor "$n"
  export TPT_TWO_MONITOR_DISPLAY=":$n"
  export TPT_TWO_MONITOR_PREFIX="$BUILD/wineprefix-2mon"
  (export DISPLAY=$TPT_TWO_MONITOR_DISPLAY WINEPREFIX=$TPT_TWO_MONITOR_PREFIX; tpt_prefix_up)
  TPT_STARTED_PREFIXES+=("$TPT_TWO_MONITOR_PREFIX")
}

tpt_wine_down() {
  local prefix pid
  for prefix in "${TPT_STARTED_PREFIXES[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  TPT_STARTED_PREFIXES=()
  for pid in "${TPT_STARTED_PIDS[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
  for pid in "${TPT_STARTED_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  TPT_STARTED_PIDS=()
}
