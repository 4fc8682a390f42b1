#!/usr/bin/env bash
# Starts the application from a build tree.
set -euo pipefail
build="${1:-build/release}"
if [[ -x "$build/app/quillmere" ]]; then
  exec "$build/app/quillmere"
fi
echo "The library is built in $build; the Quillmere application is not there yet."
