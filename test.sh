#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the fuzz targets briefly and then every
# test, then the threaded test programs again under ThreadSanitizer. First
# of all it builds the app as ./run.sh does and runs the login script
# through it (scripts/app-smoke.sh), so a broken run command fails at once.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
bash scripts/app-smoke.sh
bash scripts/thread-safety.sh  # Clang's lock-rule check of the threaded libraries
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=ON -DZORVO_BENCHMARKS=OFF
cmake --build build/test
# The fuzz targets of the transport's readers, 30 s each (FUZZ_SECONDS).
bash scripts/fuzz.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/test && ctest --output-on-failure -j"$(nproc)" --timeout 600)
bash scripts/tsan.sh
