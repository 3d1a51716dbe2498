#!/usr/bin/env bash
# Fails when a C++ file of the repository does not follow .clang-format.
# Files are checked in batches, several batches at once; every file that
# differs is named.
set -uo pipefail
cd "$(dirname "$0")/.."
list() { git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build'; }
bad=$(list | xargs -d '\n' -n 40 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 |
  grep -E '^[^ ]+:[0-9]+:[0-9]+: error:' | cut -d: -f1 | sort -u)
if [ -n "$bad" ]; then
  while IFS= read -r f; do echo "not formatted: $f (run: clang-format -i $f)"; done <<<"$bad"
  exit 1
fi
exit 0
