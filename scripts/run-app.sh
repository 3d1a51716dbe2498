#!/usr/bin/env bash
# Starts the local sample back end and the application against it, from a
# build folder. The application's screens show on the terminal; "help"
# lists the commands, "quit" ends both programs.
# Usage: scripts/run-app.sh <build-folder> [app arguments, e.g. --script FILE]
# ZORVO_PORT chooses the back end's port (8080); its messaging service's
# navigation endpoint listens on the next port.
set -euo pipefail
build="${1:-build/app}"
shift || true
export ZORVO_HOME="${ZORVO_HOME:-$HOME/.local/share/zorvo}"
port="${ZORVO_PORT:-8080}"
navi_port=$((port + 1))
backend="$build/tools/zorvo-backend"
app="$build/app/zorvo"
for p in "$backend" "$app"; do
  [ -x "$p" ] || { echo "$p is not built; run ./run.sh" >&2; exit 1; }
done

"$backend" --port "$port" --navi-port "$navi_port" &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true' EXIT

# Wait until the back end listens (at most 30 s: a sanitizer build on a busy
# machine can take a while), and make sure the process listening on the port
# is the one just started, not a leftover.
listening=""
for _ in $(seq 1 300); do
  kill -0 "$backend_pid" 2>/dev/null || { echo "the sample back end did not start (is port $port in use?)" >&2; exit 1; }
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then listening=yes; break; fi
  sleep 0.1
done
[ -n "$listening" ] || { echo "the sample back end does not listen on port $port" >&2; exit 1; }
if command -v ss >/dev/null 2>&1; then
  if ! ss -ltnpH "sport = :$port" 2>/dev/null | grep -q "pid=$backend_pid,"; then
    echo "port $port is held by another process, not the back end just started" >&2
    exit 1
  fi
fi

"$app" --server "http://127.0.0.1:$port/portalis/" --navi "http://127.0.0.1:$navi_port/navi.xml" "$@"
