#!/usr/bin/env bash
# Starts the local sample back end and the application from a build folder.
# Usage: scripts/run-app.sh <build-folder> [app arguments]
set -euo pipefail
build="${1:-build/app}"
shift || true
export ZORVO_HOME="${ZORVO_HOME:-$HOME/.local/share/zorvo}"
backend="$build/tools/zorvo-backend"
app="$build/app/zorvo"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -x "$backend" ]; then
  "$backend" &
  pids+=($!)
  sleep 0.5
fi
if [ -x "$app" ]; then
  "$app" "$@"
else
  echo "The application is not built yet in $build; the sample back end runs until Ctrl-C."
  wait
fi
