#!/usr/bin/env bash
# Starts the application from a build tree. Without a display the application says how to run it under a
# virtual one (xvfb-run) instead of starting.
set -euo pipefail
build="${1:-build/release}"
app="$build/app/quillmere"
if [[ ! -x "$app" ]]; then
  echo "The application is not built in $build: run 'cmake --preset release && cmake --build --preset release'." >&2
  exit 1
fi
exec "$app"
