# Sourced by the run and test scripts: a Wine prefix of the build tree's own, an
# Xvfb display with a compositing manager when no display is set, and one
# persistent wineserver for the whole run. tpt_wine_down stops what was started.
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${TPT_BUILD_DIR:-$ROOT/build}
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
TPT_STARTED_PIDS=()

tpt_wine_up() {
  if [ -z "${DISPLAY:-}" ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    TPT_STARTED_PIDS+=($!)
    export DISPLAY=":$n"
    local deadline=$((SECONDS + 30))
    until [ -e "/tmp/.X11-unix/X$n" ]; do
      [ $SECONDS -lt $deadline ] || { echo "Xvfb did not start" >&2; return 1; }
      sleep 0.1
    done
    # Without a compositing manager Wine shows layered windows unblended.
    xcompmgr -n >/dev/null 2>&1 &
    TPT_STARTED_PIDS+=($!)
  fi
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
  wineserver -p
  # Start Wine's own background services now, detached from our output: a
  # service started by the first test would inherit ctest's pipes and keep
  # ctest waiting after the test has ended.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

tpt_wine_down() {
  wineserver -k >/dev/null 2>&1 || true
  local pid
  for pid in "${TPT_STARTED_PIDS[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
  for pid in "${TPT_STARTED_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  TPT_STARTED_PIDS=()
}
