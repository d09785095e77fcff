# Sourced by the run and test scripts: a Wine prefix of the build tree's own, an
# Xvfb display with a compositing manager when no display is set, and one
# persistent wineserver for the whole run. tpt_two_monitors_up adds a second
# display with two monitors (a laptop and a projector beside it) and a prefix
# of its own. tpt_wine_down stops what was started. TPT_DISPLAY_BASE (default
# 90) is the first display number looked at, so that runs side by side from
# several trees look in ranges of their own.
#
# One run at a time uses a build tree's prefixes: a second run (tests, demo or
# benchmark) in the same tree waits for the first. Runs side by side would
# share the prefixes' persistent wineservers, and the first to end would kill
# them under the other, whose programs then end at once without a word
# (CTest: "Failed" with no output). A display is used only when the Xvfb or
# Xephyr this run started holds it: a run that started at the same moment may
# have taken the number, and would take the display with it when it ends.
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${TPT_BUILD_DIR:-$ROOT/build}
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
TPT_STARTED_PIDS=()
TPT_STARTED_PREFIXES=()

# Takes the lock of the build tree's prefixes (fd 9), held until the calling
# shell ends.
tpt_lock_tree() {
  mkdir -p "$BUILD"
  exec 9>"$BUILD/.tpt-wine.lock"
  if ! flock -n 9; then
    echo "another run (tests, demo or benchmark) uses the Wine prefixes of $BUILD: waiting for it to end" >&2
    flock 9
  fi
}

# Prints the first free X display number from $1 on.
tpt_free_display() {
  local n=$1
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# Waits until the X server of process $2 holds display :$1 (its lock file
# names it and its socket is there): 0 then, 2 when that process ended first
# (another server took the number), 1 when it does not come up in time.
tpt_wait_for_display() {
  local deadline=$((SECONDS + 30))
  until [ -e "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' < "/tmp/.X$1-lock" 2>/dev/null)" = "$2" ]; do
    kill -0 "$2" 2>/dev/null || return 2
    [ $SECONDS -lt $deadline ] || { echo "X display :$1 did not start" >&2; return 1; }
    sleep 0.1
  done
}

# Starts an X server ($2...: the command without the display) on the first
# display from $1 on that it can take; sets TPT_LAST_DISPLAY.
tpt_start_x() {
  local n=$1 pid status
  shift
  for _ in $(seq 20); do
    n=$(tpt_free_display "$n")
    "$@" ":$n" >/dev/null 2>&1 9>&- &
    pid=$!
    status=0
    tpt_wait_for_display "$n" "$pid" || status=$?
    if [ $status -eq 0 ]; then
      TPT_STARTED_PIDS+=("$pid")
      TPT_LAST_DISPLAY=$n
      return 0
    fi
    wait "$pid" 2>/dev/null || true
    [ $status -eq 2 ] || return 1
    n=$((n + 1))  # taken meanwhile by another run
  done
  echo "no free X display from :$1 on" >&2
  return 1
}

# Starts an Xvfb of the given size on a display from $2 on; sets TPT_LAST_DISPLAY.
tpt_start_xvfb() {
  tpt_start_x "$2" Xvfb -screen 0 "$1" -nolisten tcp
}

# Without a compositing manager Wine shows layered windows unblended.
tpt_start_compositor() {
  DISPLAY=":$1" xcompmgr -n >/dev/null 2>&1 9>&- &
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
  # The build runs Wine too (the icon generator), and a run killed before its
  # end leaves its persistent server: as this run holds the tree, a server
  # still there is either, and goes before the persistent one starts.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  # Detached from our output too: a caller reading it through a pipe would
  # otherwise wait for the server as well.
  wineserver -p </dev/null >/dev/null 2>&1 9>&-
  TPT_STARTED_PREFIXES+=("$WINEPREFIX")
  # Start Wine's own background services now, detached from our output: a
  # service started by the first test would inherit ctest's pipes and keep
  # ctest waiting after the test has ended.
  wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
}

tpt_wine_up() {
  # Within a run of this tree (the benchmark's idle measurement), whose
  # display, prefix and server are up and stay its own.
  [ "${TPT_LOCKED_TREE:-}" = "$BUILD" ] && return 0
  tpt_lock_tree
  if [ -z "${DISPLAY:-}" ]; then
    tpt_start_xvfb 1920x1080x24 "${TPT_DISPLAY_BASE:-90}" || return 1
    export DISPLAY=":$TPT_LAST_DISPLAY"
    TPT_OWN_DISPLAY=$DISPLAY
    tpt_start_compositor "$TPT_LAST_DISPLAY"
  fi
  tpt_prefix_up
  export TPT_LOCKED_TREE=$BUILD
}

# A display with two monitors: 1920x1080 at 0,0 (primary) and 1280x1024 at
# 1920,0. Wine sees several monitors only through Xinerama heads without
# RandR, which Xephyr offers; it runs inside an Xvfb of its own. Exports
# TPT_TWO_MONITOR_DISPLAY and TPT_TWO_MONITOR_PREFIX (a prefix of its own: Wine
# keeps what it learnt of the monitors in the prefix).
tpt_two_monitors_up() {
  tpt_start_xvfb 3300x1100x24 "${TPT_LAST_DISPLAY:-${TPT_DISPLAY_BASE:-90}}" || return 1
  local host=$TPT_LAST_DISPLAY n
  tpt_start_x $((host + 1)) env DISPLAY=":$host" Xephyr -screen 1920x1080 -screen 1280x1024 \
    +xinerama -extension RANDR -ac -nolisten tcp || return 1
  n=$TPT_LAST_DISPLAY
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
  # The shell that brought it all up lets go of the tree and of its display.
  unset TPT_LOCKED_TREE
  exec 9>&-
  if [ -n "${TPT_OWN_DISPLAY:-}" ] && [ "${DISPLAY:-}" = "$TPT_OWN_DISPLAY" ]; then
    unset DISPLAY TPT_OWN_DISPLAY
  fi
}
