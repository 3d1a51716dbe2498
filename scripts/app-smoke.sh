#!/usr/bin/env bash
# What a new user does first, as CI does it: builds the app and the back end
# the way ./run.sh does (scripts/build-app.sh), then runs the login script
# through scripts/run-app.sh on free ports, in a fresh home. Fails when the
# build or the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-app.sh
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
ZORVO_PORT=0 ZORVO_HOME="$home" bash scripts/run-app.sh build/app --script tests/app/scripts/login.script
