#!/usr/bin/env bash
# Checks that screens take typed replies: a screen file never reads the
# reply's JSON nor judges its envelope again. The reply is judged once, in
# common/ServerRequests.cpp (by the operation's declared rule, empty code
# and closing code), and read by the model reader its operation declares
# (common/ServerOperations.h); the handler gets ServerResult<Model>.
#
# A screen file is a header or source in a feature folder (account, home,
# classlife, schoollife, shop, personal, calls) or shell/ that includes
# common/ServerRequests.h, common/RootViewController.h or
# common/PageReply.h, or the source of such a header. Outside comments it
# may not:
#   - read the raw reply: `<reply>.json`, the raw side (common/ServerReplies.h,
#     RawServerReply, serverreplies::);
#   - name an envelope or body key: "RETURN_CODE", "RETURN_MSG", "RESULT";
#   - compare with a return code or the success message: `== "00"`,
#     `!= "64"`, `== "操作成功"`, or read a model's `returnCode`.
#
# Usage: check-replies.sh [source root]. Prints every hit and exits 1 when
# there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=()
for f in account home classlife schoollife shop personal calls shell; do
  [ -d "$f" ] && folders+=("$f")
done
if [ ${#folders[@]} -eq 0 ]; then
  echo "no screen folders"
  exit 0
fi

screens=$(grep -rlE --include='*.h' --include='*.cpp' \
  '^#include "common/(ServerRequests|RootViewController|PageReply)\.h"' "${folders[@]}" 2>/dev/null || true)
# The source of a screen header is a screen file too.
for h in $(echo "$screens" | grep '\.h$' || true); do
  [ -f "${h%.h}.cpp" ] && screens+=$'\n'"${h%.h}.cpp"
done
screens=$(echo "$screens" | grep -v '^$' | sort -u || true)

hits=""
if [ -n "$screens" ]; then
  hits=$(echo "$screens" | xargs perl -e '
    my $in = 0;
    while (my $line = <>) {
      # Comments out: block comments across lines, then line comments.
      if ($in) {
        if ($line =~ s{^.*?\*/}{}) { $in = 0 } else { next }
      }
      $line =~ s{/\*.*?\*/}{}g;
      if ($line =~ s{/\*.*$}{}) { $in = 1 }
      $line =~ s{//.*$}{};
      my $why;
      if ($line =~ /\.json\b/ || $line =~ /common\/ServerReplies\.h|\bRawServerReply\b|\bserverreplies::/) {
        $why = "reads the raw reply; take the model its operation declares (ServerResult::model)";
      } elsif ($line =~ /"(RETURN_CODE|RETURN_MSG|RESULT)"/) {
        $why = "reads the reply key \"$1\"; the operation declares a model reader for it";
      } elsif ($line =~ /[=!]=\s*"([0-9]{2}|操作成功)"/ || $line =~ /"([0-9]{2}|操作成功)"\s*[=!]=/
               || $line =~ /\breturnCode\b/) {
        $why = "judges the reply again; declare the rule, empty code or closing code on the operation";
      }
      print "$ARGV:$.: $why\n" if $why;
    } continue {
      if (eof) { close ARGV; $in = 0 }
    }')
fi

if [ -n "$hits" ]; then
  echo "$hits"
  exit 1
fi
echo "screens take typed replies"
