#!/usr/bin/env bash
# Builds the application and the sample back end as a user runs them: an
# optimised build in build/app, without precompiled headers, one file at a
# time (not batched). ./run.sh builds with it and ./test.sh (CI) builds with
# it too, so CI always builds exactly what the run command builds. Debug
# information is line tables only (-g1): a crash's backtrace still names the
# function, file and line of each frame, and the build takes about a quarter
# less compile time than with full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVO_BENCHMARKS=OFF -DZORVO_PCH=OFF \
  -DZORVO_UNITY=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build/app --target zorvo zorvo-backend
