#!/usr/bin/env bash
# Builds the application and the sample back end as a user runs them: an
# optimised build in build/app, without precompiled headers (GCC 12 reports
# false -Warray-bounds/-Wstringop-overflow in the standard library's inlined
# string code at -O2 when it comes from one). ./run.sh builds with it and
# ./test.sh (CI) builds with it too, so CI always builds exactly what the run
# command builds. Each target's sources compile in batches of sixteen (as in the
# test builds, cmake/BuildSpeed.cmake): a cold build, a new user's first
# ./run.sh and every CI run, takes about half the processor time it takes
# file by file; touching one file recompiles its batch. Debug information is line
# tables only (-g1): a crash's backtrace still names the function, file and
# line of each frame, and the build takes about a quarter less compile time
# than with full debug information. The benchmarks are configured here too
# (./run.sh does not build them): ./test.sh builds every target of this
# build, so a benchmark that no longer compiles fails CI.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVO_BENCHMARKS=ON -DZORVO_PCH=OFF \
  -DZORVO_UNITY=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build/app --target zorvo zorvo-backend
