#!/usr/bin/env bash
# Runs every benchmark program of an optimised build tree.
set -euo pipefail
build="${1:-build/release}"
shopt -s nullglob
found=0
for b in "$build"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  # The peer comparison's programs run one operation each, under bench/peers/run_peers.py.
  [[ "$(basename "$b")" == bench_peer_* ]] && continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
((found)) || echo "No benchmark programs in $build/bench."
