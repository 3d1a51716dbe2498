#!/usr/bin/env bash
# Builds the application and the sample back end as a user runs them: an
# optimised build in build/app, without precompiled headers, one file at a
# time (not batched). ./run.sh builds with it and ./test.sh (CI) builds with
# it too, so CI always builds exactly what the run command builds.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVO_BENCHMARKS=OFF -DZORVO_PCH=OFF \
  -DZORVO_UNITY=OFF
cmake --build build/app --target zorvo zorvo-backend
