#!/usr/bin/env bash
# Configures (once) and builds the Windows programs and tests with MinGW-w64.
# Extra arguments are passed to the CMake configure step (for example -DUpdateBaseUrl=...).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${TPT_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
GEN=()
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then GEN=(-G Ninja); fi
cmake -S "$ROOT" -B "$BUILD" "${GEN[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
