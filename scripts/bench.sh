#!/usr/bin/env bash
# Release build, then every benchmark. Each goal prints one line:
#   bench NAME ours=VALUE UNIT reference=VALUE UNIT ratio=R spread=LOW..HIGH goal=G
# (medians of interleaved rounds of ours and the reference; bench/support/bench_report.h).
# The build uses WY_JOBS jobs when set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWY_BUILD_TESTS=OFF -DWY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "${WY_JOBS:-$(nproc 2>/dev/null || echo 4)}"

export QT_QPA_PLATFORM=offscreen
summary=$(mktemp)
while IFS= read -r bench; do
  [ -n "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2 --benchmark_color=false "$@" | tee -a "$summary"
done < "$build/benchmarks.txt"
echo
echo "== summary"
grep '^bench ' "$summary" || true
rm -f "$summary"
