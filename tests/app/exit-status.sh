#!/usr/bin/env bash
# The process entry's exit status: a script of only "quit", run many times
# right after start-up (while the first requests are still on their way),
# always exits 0; a script whose command fails exits 1; an unreadable script
# exits 1 and wrong arguments exit 2; Ctrl-C at the prompt ends it with 0. A crash while the process is torn down
# (139, 134) or a hang fails the test.
# With the sample back end, the application also quits 0, 10, 50 and 200 ms
# after a login (while the messaging connection is still being made), each
# from a fresh home and an empty current folder: it exits 0 and leaves no
# file outside its home.
# Usage: tests/app/exit-status.sh <zorvo> <scripts folder> [runs] [zorvo-backend]
set -uo pipefail
app="$1"
scripts="$2"
runs="${3:-10}"
backend="${4:-}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export ZORVO_HOME="$home"
# Nothing listens on port 1: the start-up requests fail fast.
server=http://127.0.0.1:1/portalis/
failed=0

check() {
  local want="$1"
  shift
  timeout 60 "$app" "$@" >"$home/out.txt" 2>&1
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "zorvo $* exited $got, expected $want:"
    tail -30 "$home/out.txt"
    failed=1
  fi
}

for _ in $(seq 1 "$runs"); do
  check 0 --server "$server" --script "$scripts/quit.script"
done
if [ -n "$backend" ]; then
  "$backend" --port 0 --port-file "$home/ports" >"$home/backend.txt" 2>&1 &
  backend_pid=$!
  trap 'kill "$backend_pid" 2>/dev/null; wait "$backend_pid" 2>/dev/null; rm -rf "$home"' EXIT
  for _ in $(seq 1 300); do [ -s "$home/ports" ] && break; sleep 0.1; done
  read -r port navi_port _ <"$home/ports"
  for _ in $(seq 1 "$runs"); do
    for delay in 0 0.01 0.05 0.2; do
      run_home="$home/run-home"
      cwd="$home/cwd"
      rm -rf "$run_home" "$cwd"
      mkdir -p "$cwd"
      printf '%s\n' 'expect 请输入您的手机号' 'type 请输入您的手机号 13800138000' 'type 请输入您的密码 123456' \
        'return' 'tap 登录' 'expect 首页' "wait $delay" quit >"$home/quick.script"
      (cd "$cwd" && ZORVO_HOME="$run_home" timeout 60 "$app" --server "http://127.0.0.1:$port/portalis/" \
        --navi "http://127.0.0.1:$navi_port/navi.xml" --script "$home/quick.script" >"$home/out.txt" 2>&1)
      got=$?
      left="$(ls -A "$cwd")"
      if [ "$got" != 0 ] || [ -n "$left" ]; then
        echo "quit $delay s after login exited $got; left in the current folder: [$left]"
        tail -30 "$home/out.txt"
        failed=1
      fi
    done
  done
fi
check 1 --server "$server" --script "$scripts/failing.script"
check 0 --verbose --server "$server" --script "$scripts/quit.script"

# Ctrl-C at the prompt ends the front end as quit does: exit 0, soon.
fifo="$home/in"
mkfifo "$fifo"
"$app" --server "$server" <"$fifo" >"$home/out.txt" 2>&1 &
pid=$!
exec 3>"$fifo"
for _ in $(seq 1 300); do
  grep -q 'Type "help"' "$home/out.txt" && break
  sleep 0.1
done
kill -INT "$pid"
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "zorvo did not end within 30 s of Ctrl-C"
  kill -KILL "$pid"
  failed=1
fi
wait "$pid"
got=$?
exec 3>&-
if [ "$got" != 0 ]; then
  echo "zorvo ended by Ctrl-C exited $got, expected 0:"
  tail -30 "$home/out.txt"
  failed=1
fi
check 1 --server "$server" --script "$home/no-such-file"
check 2 --no-such-option
exit $failed
