#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing under
# Wine; does nothing when everything is there.
set -euo pipefail
# clang-14 and libclang-rt-14-dev (libFuzzer and the sanitizers) build the fuzz targets natively.
PKGS="g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xcompmgr imagemagick fonts-wqy-microhei cmake ninja-build python3 openssl googletest xserver-xephyr osslsigncode clang-14 libclang-rt-14-dev"
missing=""
for p in $PKGS; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
[ -z "$missing" ] && exit 0
echo "Installing:$missing" >&2
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing || {
  $SUDO apt-get update && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing; }
