#!/usr/bin/env bash
# Checks that nothing in the messaging core (protocol-stack/tksdk) frees
# itself from inside its own method (`delete this`): a command that has given
# its last answer retires (CCommand::Retire) and the list of commands started
# frees it at a safe point, once no call into it runs any more.
#
#   check-command-lifetime.sh [repository root]
#
# Names every line that does, and fails; comment lines are not read.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
core="$root/protocol-stack/tksdk"
if [ ! -d "$core" ]; then
  echo "no messaging core under $root"
  exit 2
fi
hits=$(grep -rnE --include='*.cpp' --include='*.h' 'delete[[:space:]]*\(?[[:space:]]*this\b' "$core" |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
if [ -n "$hits" ]; then
  while IFS= read -r hit; do
    where=${hit#"$root"/}
    where=$(echo "$where" | cut -d: -f1,2)
    echo "$where: a command frees itself (delete this); it retires (CCommand::Retire) and the list of commands started frees it"
  done <<<"$hits"
  exit 1
fi
exit 0
