#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the libraries under test instrumented for
# coverage) and runs each for a while on a copy of its corpus (the checked-in corpus is
# replayed by every test run; new findings stay in build/fuzz/corpus).
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# WY_JOBS sets the build's parallel jobs; WY_FUZZ_PARALLEL=1 runs the targets at once
# (one process each) instead of one after the other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
seconds=${1:-60}
build="$root/build/fuzz"
jobs=${WY_JOBS:-$(nproc 2>/dev/null || echo 4)}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWY_SANITIZE=ON -DWY_FUZZ=ON -DWY_BUILD_BENCH=OFF -DWY_BUILD_APP=OFF >/dev/null
targets=$(cut -d'|' -f1 "$build/fuzzers.txt" | grep -v '^$')
cmake --build "$build" -j "$jobs" --target $targets

run_target() {
  local target=$1 corpus=$2
  local work="$build/corpus/$target"
  mkdir -p "$work"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  # libFuzzer writes its logs and crash files into the working folder: keep them in
  # the build tree.
  local binary
  binary="$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)"
  (cd "$build/corpus" && "$binary" "$work" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$build/corpus/$target-" -print_final_stats=1)
}

status=0
pids=()
mkdir -p "$build/corpus"
while IFS='|' read -r target corpus; do
  [ -n "$target" ] || continue
  if [ "${WY_FUZZ_PARALLEL:-0}" = 1 ]; then
    echo "== $target (${seconds}s) -> $build/corpus/$target.log"
    run_target "$target" "$corpus" >"$build/corpus/$target.log" 2>&1 &
    pids+=($!)
  else
    echo "== $target (${seconds}s)"
    run_target "$target" "$corpus" || status=$?
  fi
done < "$build/fuzzers.txt"
for pid in "${pids[@]}"; do
  wait "$pid" || status=$?
done
exit $status
