#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on a copy of its
# corpus (the checked-in corpus is replayed by every test run; new findings stay in
# build/fuzz/corpus). Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
seconds=${1:-60}
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWY_SANITIZE=ON -DWY_FUZZ=ON -DWY_BUILD_BENCH=OFF -DWY_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)"
while IFS='|' read -r target corpus; do
  [ -n "$target" ] || continue
  work="$build/corpus/$target"
  mkdir -p "$work"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "== $target (${seconds}s)"
  # libFuzzer writes its logs and crash files into the working folder: keep them in
  # the build tree.
  binary="$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)"
  (cd "$build/corpus" && "$binary" "$work" -max_total_time="$seconds" -max_len=65536 -artifact_prefix="$build/corpus/$target-")
done < "$build/fuzzers.txt"
