#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz natively (clang, libFuzzer, the address and
# undefined-behaviour sanitizers) and runs each over its corpus in the tree and a
# bounded number of new inputs (TPT_FUZZ_RUNS, at most TPT_FUZZ_SECONDS each). Fails
# when a target finds a fault; the input that found it is kept under the build folder
# (crash-*, timeout-*, ...) and can be run again with `<target>_fuzz <file>`.
# The test suite runs this as its test fuzz_tests (label fuzz).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${TPT_FUZZ_BUILD_DIR:-$ROOT/build/fuzz}
RUNS=${TPT_FUZZ_RUNS:-1000000}
SECONDS_EACH=${TPT_FUZZ_SECONDS:-25}
TARGETS="kept_ink_decoder coverage_filler shape_outline"
CXX_FOR_FUZZ=${TPT_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
GEN=()
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then GEN=(-G Ninja); fi
cmake -S "$ROOT/tests/fuzz" -B "$BUILD" "${GEN[@]}" -DCMAKE_CXX_COMPILER="$CXX_FOR_FUZZ" >/dev/null
cmake --build "$BUILD" >/dev/null
status=0
for target in $TARGETS; do
  # New inputs go to a folder of the run's own: the corpus in the tree stays as it is.
  found="$BUILD/found/$target"
  rm -rf "$found"
  mkdir -p "$found" "$BUILD/findings"
  log="$BUILD/$target.log"
  start=$SECONDS
  if "$BUILD/${target}_fuzz" -runs="$RUNS" -max_total_time="$SECONDS_EACH" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$BUILD/findings/$target-" "$found" "$ROOT/tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    result=passed
  else
    result=FAILED
    status=1
    grep -E -A30 'ERROR|runtime error|deadly signal|Test unit written' "$log" | head -60 >&2 || tail -40 "$log" >&2
  fi
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz $target: ${inputs:-?} inputs in $((SECONDS - start)) s, $(ls "$found" | wc -l) new in the corpus: $result"
done
exit $status
