#!/usr/bin/env bash
# Starts the local sample back end and the application against it, from a
# build folder. The application's screens show on the terminal; "help"
# lists the commands, "quit" ends both programs.
# Usage: scripts/run-app.sh <build-folder> [app arguments, e.g. --script FILE]
# ZORVO_PORT chooses the back end's port (8080); its messaging service's
# navigation endpoint listens on the next port. ZORVO_PORT=0 takes free ports
# from the system for both (what the tests use, so that runs side by side
# never collide).
set -euo pipefail
build="${1:-build/app}"
shift || true
export ZORVO_HOME="${ZORVO_HOME:-$HOME/.local/share/zorvo}"
port="${ZORVO_PORT:-8080}"
case "$port" in
  '' | *[!0-9]*) echo "ZORVO_PORT must be a port number (0 for any free port), not '$port'" >&2; exit 2 ;;
esac
if [ "$port" -eq 0 ]; then navi_port=0; else navi_port=$((port + 1)); fi
backend="$build/tools/zorvo-backend"
app="$build/app/zorvo"
for p in "$backend" "$app"; do
  [ -x "$p" ] || { echo "$p is not built; run ./run.sh" >&2; exit 1; }
done

# The back end writes the ports it listens on into this file ("PORT
# NAVI_PORT", whole, through a rename) once both listen.
run_dir="$(mktemp -d)"
port_file="$run_dir/ports"
# In a session of its own: Ctrl-C at the terminal (which stops a "wait" or
# ends the application) does not reach the back end; the trap below ends it.
setsid "$backend" --port "$port" --navi-port "$navi_port" --port-file "$port_file" &
backend_pid=$!
trap 'kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; rm -rf "$run_dir"' EXIT

if [ "$port" -eq 0 ]; then asked="free ports"; else asked="ports $port and $navi_port"; fi
# Wait until the back end listens (at most 30 s: a sanitizer build on a busy
# machine can take a while).
for _ in $(seq 1 300); do
  kill -0 "$backend_pid" 2>/dev/null || { echo "the sample back end did not start on $asked (in use?)" >&2; exit 1; }
  [ -s "$port_file" ] && break
  sleep 0.1
done
[ -s "$port_file" ] || { echo "the sample back end did not listen on $asked within 30 s" >&2; exit 1; }
read -r port navi_port _ <"$port_file" || true
for p in "$port" "$navi_port"; do
  case "$p" in
    '' | *[!0-9]*) echo "the sample back end reported no usable ports: '$(cat "$port_file")'" >&2; exit 1 ;;
  esac
done

# Make sure the process listening on the ports is the one just started, not
# a leftover.
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "the sample back end does not listen on port $port" >&2
  exit 1
fi
if command -v ss >/dev/null 2>&1; then
  for p in "$port" "$navi_port"; do
    if ! ss -ltnpH "sport = :$p" 2>/dev/null | grep -q "pid=$backend_pid,"; then
      echo "port $p is held by another process, not the back end just started" >&2
      exit 1
    fi
  done
fi

"$app" --server "http://127.0.0.1:$port/portalis/" --navi "http://127.0.0.1:$navi_port/navi.xml" "$@"
