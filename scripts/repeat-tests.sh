#!/usr/bin/env bash
# Repeats the screen test programs to find tests that pass or fail by timing
# alone (not run in CI: it takes hours). Each program runs COUNT times whole
# (--gtest_repeat), then each of its tests COUNT times alone, pinned to the
# processors CPUS (two by default: a loaded two-processor runner is where
# timing faults show). Prints one line per program and mode, then every test
# that failed with how often, and exits 1 when anything failed.
#
#   scripts/repeat-tests.sh                      # every screen program, 100 each
#   COUNT=20 scripts/repeat-tests.sh test_home   # some programs, fewer repeats
#   MODES=whole SHUFFLE=1 scripts/repeat-tests.sh
#
# BUILD (default build/test) holds the test programs; LOGS (default
# build/repeat-logs) keeps each run's output.
set -u

cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/test}
COUNT=${COUNT:-100}
CPUS=${CPUS:-0,1}
MODES=${MODES:-whole alone}
LOGS=${LOGS:-build/repeat-logs}
SHUFFLE=${SHUFFLE:-0}
mkdir -p "$LOGS"

# The programs that drive screens (ScreenTest and the fixtures built on it).
if [ $# -gt 0 ]; then
    programs=("$@")
else
    programs=(test_account test_home test_shell test_classlife test_schoollife test_personal test_shop
        test_widgets test_platform test_calls test_messaging_kit test_app)
fi

extra=()
[ "$SHUFFLE" = 1 ] && extra+=(--gtest_shuffle)
failed=0
summary=$LOGS/summary.txt
: >"$summary"

# Runs one program with its arguments; prints "<iterations run> <failed tests>".
run_one() {
    local log=$1
    shift
    taskset -c "$CPUS" "$@" --gtest_repeat="$COUNT" --gtest_brief=1 "${extra[@]}" >"$log" 2>&1
    local rc=$?
    local runs fails
    # Each finished iteration ends with its total line (a second process a
    # test starts prints one too, for its single test: only the program's
    # own totals, the largest, count).
    runs=$(grep -E '^\[==========\] [0-9]+ tests? from .* ran\.' "$log" |
        awk '{ n[NR] = $2; if ($2 > max) max = $2 } END { c = 0; for (i in n) if (n[i] == max) c++; print c }')
    # A failed test is listed once per failing iteration with its time.
    fails=$(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+ \([0-9]+ ms\)' "$log")
    # A crash or a hang ends the run early: count it as a failure.
    if [ "$rc" -ne 0 ] && [ "$fails" -eq 0 ]; then fails=1; fi
    echo "$runs $fails $rc"
}

for name in "${programs[@]}"; do
    program=$(find "$BUILD/tests" -type f -name "$name" -perm -u+x | head -n 1)
    if [ -z "$program" ]; then
        echo "$name: not built in $BUILD" | tee -a "$summary"
        failed=1
        continue
    fi
    for mode in $MODES; do
        case $mode in
        whole)
            read -r runs fails rc < <(run_one "$LOGS/$name.whole.log" "$program")
            echo "$name whole: $runs runs, $fails failures (exit $rc)" | tee -a "$summary"
            [ "$fails" -ne 0 ] && failed=1
            ;;
        alone)
            tests=$("$program" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
            total=0
            bad=0
            for t in $tests; do
                log="$LOGS/$name.alone.${t//\//_}.log"
                read -r runs fails rc < <(run_one "$log" "$program" --gtest_filter="$t")
                total=$((total + runs))
                if [ "$fails" -ne 0 ]; then
                    bad=$((bad + fails))
                    echo "  $t alone: $fails of $runs failed" | tee -a "$summary"
                else
                    rm -f "$log"
                fi
            done
            echo "$name alone: $total runs, $bad failures" | tee -a "$summary"
            [ "$bad" -ne 0 ] && failed=1
            ;;
        esac
    done
done

echo "Failing tests (whole-program runs):"
cat "$LOGS"/*.whole.log 2>/dev/null | grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+ \([0-9]+ ms\)' | awk '{print $4}' |
    sort | uniq -c | sort -rn
exit $failed
