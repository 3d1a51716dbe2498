#!/usr/bin/env bash
# Installs what is missing, builds the application and runs it against the
# local sample back end.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
bash scripts/build-app.sh
exec bash scripts/run-app.sh build/app "$@"
