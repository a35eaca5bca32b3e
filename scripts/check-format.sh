#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from .clang-format (the clang-format
# that setup.sh installs). Usage: scripts/check-format.sh [--fix]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format.sh: the files above differ from .clang-format; run scripts/check-format.sh --fix" >&2
  exit 1
fi
