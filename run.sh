#!/usr/bin/env bash
# Installs what is missing, builds the application and runs it against the
# local sample back end.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVO_BENCHMARKS=OFF -DZORVO_PCH=OFF
cmake --build build/app --target zorvo zorvo-backend
exec bash scripts/run-app.sh build/app "$@"
