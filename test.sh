#!/usr/bin/env bash
# Installs what is missing, then, first of all, builds the app as ./run.sh
# does and runs the login script through it (scripts/app-smoke.sh), so a
# broken run command fails at once. Then it builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test. The
# fuzz targets (scripts/fuzz.sh) build beside that build and then run beside
# it and the tests at a lower priority, on the processor time those leave
# free; the test programs built as the app is (optimised, no sanitizer, in
# build/app beside the app's own objects) and the ThreadSanitizer build
# (scripts/tsan.sh) are made at that lower priority too (build/app makes the
# benchmarks as well, so that one that no longer compiles fails). Then every
# test runs again in the optimised build, where the program a parent runs is
# made, so that a fault only the optimiser exposes fails too. Last, the
# threaded test programs run again under ThreadSanitizer. Each step prints when it ends.
set -euo pipefail
cd "$(dirname "$0")"
start=$SECONDS
done_with() { echo "== test.sh: $1 after $((SECONDS - start)) s"; }
background=()
stop_background() {
  # Each background step is a session of its own (setsid): stop it whole.
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap stop_background EXIT
trap 'exit 130' INT TERM
# Runs the tests of the build in $1. The app's scripted walks (label walk)
# mostly wait on their scripts' real time: they run in a ctest of their own
# beside the others (output in $2), so that they do not hold the processors'
# slots while they wait; the walks go first when both want a processor: the
# others run a little lower (nice 5, still above the builds beside them).
run_tests() {
  local dir=$1 walks_log=$2 failed=0
  setsid bash -c "cd '$dir' && exec ctest --output-on-failure -j2 --timeout 600 -L walk" > "$walks_log" 2>&1 &
  local walks=$!
  background+=("$walks")
  (cd "$dir" && nice -n 5 ctest --output-on-failure -j"$(nproc)" --timeout 600 -LE walk) || failed=1
  if wait "$walks"; then
    tail -3 "$walks_log"
  else
    cat "$walks_log"
    failed=1
  fi
  return "$failed"
}

bash scripts/setup.sh
bash scripts/app-smoke.sh
done_with "the app's build and login script"
# The test programs, built as the app is (build/app: scripts/build-app.sh's
# configuration, sharing the app's objects), at a lower priority beside the
# steps that follow.
setsid nice -n 10 cmake --build build/app > build/app-tests-build.log 2>&1 &
app_tests_build=$!
background+=("$app_tests_build")
bash scripts/thread-safety.sh  # Clang's lock-rule check of the threaded libraries
done_with "the thread-safety check"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=ON -DZORVO_BENCHMARKS=OFF
# The fuzz targets (30 s each, FUZZ_SECONDS, two at a time) build beside the
# sanitizer build, then run at a lower priority beside it and the tests.
setsid bash -c 'bash scripts/fuzz.sh build && nice -n 10 bash scripts/fuzz.sh run' > build/fuzz.log 2>&1 &
fuzz=$!
background+=("$fuzz")
cmake --build build/test
done_with "the sanitizer build"
setsid nice -n 10 bash scripts/tsan.sh build > build/tsan-build.log 2>&1 &
tsan_build=$!
background+=("$tsan_build")
status=0
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests build/test build/walks.log || status=1
unset ASAN_OPTIONS UBSAN_OPTIONS
done_with "the tests"
if wait "$fuzz"; then
  cat build/fuzz.log
else
  tail -80 build/fuzz.log
  echo "!! the fuzz targets failed (build/fuzz.log)"
  status=1
fi
done_with "the fuzz targets"
if ! wait "$tsan_build"; then
  tail -80 build/tsan-build.log
  echo "!! the ThreadSanitizer build failed (build/tsan-build.log)"
  status=1
fi
done_with "the ThreadSanitizer build"
if wait "$app_tests_build"; then
  done_with "the optimised build of the tests"
  run_tests build/app build/app-walks.log || status=1
  done_with "the tests in the optimised build"
else
  tail -80 build/app-tests-build.log
  echo "!! the optimised build of the tests failed (build/app-tests-build.log)"
  status=1
fi
background=()
[ "$status" = 0 ] || exit 1
bash scripts/tsan.sh test
done_with "the ThreadSanitizer tests"
