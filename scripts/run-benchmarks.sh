#!/usr/bin/env bash
# Runs every benchmark program of an optimised build tree.
set -euo pipefail
build="${1:-build/release}"
shopt -s nullglob
found=0
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
((found)) || echo "No benchmark programs in $build/bench."
