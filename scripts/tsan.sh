#!/usr/bin/env bash
# Builds the threaded layers, the chat kit, the calls and the sample back end
# (ZORVO_TSAN_FOLDERS in CMakeLists.txt) and their test programs
# (ZORVO_TSAN_TEST_FOLDERS) with ThreadSanitizer in build/tsan and runs their
# tests. `tsan.sh build` only builds, `tsan.sh test` only runs the tests of
# what is built (./test.sh builds while the other tests run).
# Any report fails the run. The suppressions (scripts/tsan.supp) name only
# outside libraries that are not instrumented and that only the test peers
# use.
set -euo pipefail
cd "$(dirname "$0")/.."
step="${1:-all}"
case "$step" in build | test | all) ;; *) echo "usage: tsan.sh [build|test]" >&2; exit 2 ;; esac
if [ "$step" != test ]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVO_TSAN=ON -DZORVO_BENCHMARKS=OFF >/dev/null
  cmake --build build/tsan
fi
[ "$step" = build ] && exit 0
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
cd build/tsan
ctest --output-on-failure -j"$(nproc)" --timeout 600
