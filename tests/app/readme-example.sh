#!/usr/bin/env bash
# The README's example block, saved as a script, runs as it stands: the
# indented lines after the "<!-- example script -->" mark are extracted and
# run by scripts/run-app.sh against the sample back end on free ports
# (ZORVO_PORT=0), with a fresh application home, from a scratch folder (the
# example's pictures land there).
# Usage: tests/app/readme-example.sh <source folder> <build folder> <scratch folder>
set -euo pipefail
src="$1"
build="$2"
scratch="$3"
rm -rf "$scratch"
mkdir -p "$scratch"
script="$scratch/example.script"
awk '/<!-- example script -->/ { on = 1; next }
     on && /^    / { sub(/^    /, ""); print; seen = 1; next }
     on && seen && NF { exit }' "$src/README.md" >"$script"
[ -s "$script" ] || { echo "README.md has no example block after <!-- example script -->"; exit 1; }
cd "$scratch"
export ZORVO_HOME="$scratch/home" ZORVO_PORT=0
exec bash "$src/scripts/run-app.sh" "$build" --script "$script"
