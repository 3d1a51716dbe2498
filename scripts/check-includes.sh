#!/usr/bin/env bash
# Checks the layering of the application's folders from their #include lines.
#
#   platform/                includes only platform/
#   the messaging stack and the media layer, each a rank of its own:
#     protocol-stack/Sockets   (transport)      platform/
#     protocol-stack/tksdk     (core and store) platform/, the transport
#     messaging/lib            (object API)     platform/, the transport, the core
#     messaging/kit            (chat UI kit)    platform/, the object API only
#     velk4ios                 (media)          platform/
#     protocol-stack/Voip      (call signalling) platform/, the transport (what
#                              its library links)
#   common/                  all of the above and itself
#   widgets/                 the above and common/
#   a feature folder         (account, home, classlife, schoollife, shop,
#                            personal, calls) the above and widgets/, and
#                            itself: one feature reaches another's screens
#                            through the route table (common/Router.h), never
#                            by include
#   shell/                   anything: it composes the features
#   only shell/, app/, tests/, tools/, bench/ and fuzz/ include shell/
#   a detail/ folder holds its parent folder's internals: only files below
#   that parent include it (the tests, benchmarks and fuzz targets may reach
#   internals to test them)
#
# and that no feature and not shell/ calls the application-server client
# (ZorvoAPIClient) to send: they send through ServerRequests
# (common/ServerRequests.h), which judges every reply one way; and that an
# operation's values are given by name (`op::X{.field = value}`), never by
# position, so the compiler checks each against the declaration; and that
# no screen file (a *Controller* or *Screen* file of the features, shell/,
# widgets/, the chat kit or the call screens) makes a weak pointer to the
# screen itself to guard a call-back by hand (`std::weak_ptr<S> weak =
# self<S>()`, `std::weak_ptr(self<S>())`, `weak(self<S>())`,
# `[w = weak_from_this()]`, any weak reference made from `self<S>()`,
# `shared_from_this()` or `weak_from_this()`): screens use the toolkit's guarded(),
# guardedOnMain() or guardedOnAnyThread() (platform/ui/ToolkitViewController.h).
# A call-back that must run also once the screen has gone says so on the line
# or the line above ("also without the screen"); a screen handed to a view or
# a sheet as its delegate or data source (held weakly, as delegates are) says
# that in a comment there ("delegate", "data source", "held weakly").
#
# Usage: check-includes.sh [source root]. Prints every include and every call
# that breaks a rule and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

status=0
grep -rnE --include='*.h' --include='*.cpp' --include='*.cc' '^#include "' \
  platform protocol-stack messaging velk4ios common widgets account home classlife schoollife shop personal calls \
  shell app tests tools bench fuzz 2>/dev/null |
  awk '
    function folder(path,    part) {
      if (path ~ /^(protocol-stack|messaging)\//) { split(path, part, "/"); return part[1] "/" part[2] }
      split(path, part, "/")
      return part[1]
    }
    BEGIN {
      # The broad layers: a folder includes only lower ones (or itself).
      split("protocol-stack/Sockets protocol-stack/tksdk protocol-stack/Voip messaging/lib messaging/kit velk4ios", s, " ")
      for (i in s) { rank[s[i]] = 1; stack[s[i]] = 1 }
      rank["platform"] = 0; rank["common"] = 2; rank["widgets"] = 3
      # Within the messaging stack and the media layer: what each may include.
      may["protocol-stack/Sockets", "platform"] = 1
      may["protocol-stack/tksdk", "platform"] = 1
      may["protocol-stack/tksdk", "protocol-stack/Sockets"] = 1
      may["messaging/lib", "platform"] = 1
      may["messaging/lib", "protocol-stack/Sockets"] = 1
      may["messaging/lib", "protocol-stack/tksdk"] = 1
      may["messaging/kit", "platform"] = 1
      may["messaging/kit", "messaging/lib"] = 1
      may["velk4ios", "platform"] = 1
      may["protocol-stack/Voip", "platform"] = 1
      may["protocol-stack/Voip", "protocol-stack/Sockets"] = 1
      split("account home classlife schoollife shop personal calls", f, " ")
      for (i in f) feature[f[i]] = 1
      bad = 0
    }
    {
      split($0, at, ":")
      file = at[1]; line = at[2]
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      from = folder(file); to = folder(target)
      if (to == "shell" && from !~ /^(shell|app|tests|tools|bench|fuzz)$/) {
        print file ":" line ": only the process entry and the tests may include " target; bad = 1; next
      }
      if (target ~ /(^|\/)detail\// && from !~ /^(tests|bench|fuzz)$/) {
        owner = target; sub(/\/?detail\/.*$/, "", owner)
        if (owner == "" || index(file, owner "/") != 1) {
          print file ":" line ": only " (owner == "" ? "the root" : owner "/") " may include " target; bad = 1; next
        }
      }
      if (!(from in rank) && !(from in feature)) next      # shell, app, tests, tools ...
      if (!(to in rank) && !(to in feature)) next          # a header outside our folders
      if (from == to) next
      if (from in feature) { if (to in rank) next }
      else if (from in stack) { if ((from, to) in may) next }
      else if ((to in rank) && rank[to] < rank[from]) next
      print file ":" line ": " from "/ may not include " target; bad = 1
    }
    END { if (!bad) print "include rules hold"; exit bad }' || status=1

direct=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.cc' \
  'ZorvoAPIClient::sharedClient|(loginWith|uploadImagesWith|modifyParentInfoWith)SucceedBlock' \
  account home classlife schoollife shop personal calls shell 2>/dev/null || true)
if [ -n "$direct" ]; then
  while IFS= read -r hit; do
    echo "${hit%%:*}:$(echo "$hit" | cut -d: -f2): sends through ZorvoAPIClient; send through ServerRequests"
  done <<<"$direct"
  status=1
else
  echo "no feature calls the server client"
fi

positional=$(find account home classlife schoollife shop personal calls common shell app tests tools \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' \) -print0 2>/dev/null |
  xargs -0 -r perl -0ne 'while (/\bop::([A-Z][A-Z0-9_]*)\s*\{\s*(?=[^.}\s])/g) {
    my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
    print "$ARGV:$line: op::$1 takes its values by name (.field = value)\n" }' || true)
if [ -n "$positional" ]; then
  echo "$positional"
  status=1
fi

guards=$(find account home classlife schoollife shop personal calls shell widgets messaging/kit \
  \( -name '*Controller*.h' -o -name '*Controller*.cpp' -o -name '*Screen*.h' -o -name '*Screen*.cpp' \) \
  -print0 2>/dev/null |
  xargs -0 -r perl -ne 'my $why = qr{(?://|/\*).*(?:also without the screen|delegate|data ?source|held weakly)}i;
    my $said = /$why/ || $above; $above = /$why/;
    my $me = qr/(?:\w+(?:\.|->))?(?:self<\w+>\(\)|shared_from_this\(\))/;
    if (!$said && (/\bweak_from_this\(\)/ ||
                   /\bweak\s*\(\s*$me/ ||
                   /weak_ptr\s*(?:<[^;]*>)?\s*(?:\w+\s*)?[({=]\s*$me/)) {
    print "$ARGV:$.: a hand-written lifetime guard; use guarded() (platform/ui/ToolkitViewController.h)\n" }
    if (eof) { close ARGV; $above = 0 }' || true)
if [ -n "$guards" ]; then
  echo "$guards"
  status=1
fi
# The signed-in parent has one writer: the messaging session's start, which
# the main screen calls with the login reply of every sign-in
# (common/MessagingSession.cpp). Elsewhere the session's `parent` is only
# read, or cleared (`= nullptr`, as the logout does). A write is one to
# `SignedInSession::shared()->parent`, to `session()->parent` or to the
# `parent` of a name the file binds to `SignedInSession::shared()` (`session`
# and `app` are read as such too).
writers=$(find account home classlife schoollife shop personal calls common shell widgets app \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' \) ! -path common/MessagingSession.cpp -print0 2>/dev/null |
  xargs -0 -r perl -ne 'BEGIN { %bound = (session => 1, app => 1) }
    while (/\b(\w+)\s*=\s*SignedInSession::shared\(\)/g) { $bound{$1} = 1 }
    my $names = join("|", map { quotemeta } sort keys %bound);
    if (/(?:SignedInSession::shared\(\)|\bsession\(\)|\b(?:$names))\s*(?:->|\.)\s*parent\s*=(?!=)(?!\s*nullptr\s*;)/) {
      print "$ARGV:$.: writes the signed-in parent; only the messaging session'"'"'s start does (common/MessagingSession.cpp)\n" }
    if (eof) { close ARGV; %bound = (session => 1, app => 1) }' || true)
if [ -n "$writers" ]; then
  echo "$writers"
  status=1
fi

# A screen keeps no copy of the signed-in parent's code: it reads
# SignedInSession::parentCode() when it needs it. A screen file (a
# *Controller* or *Screen* file of the features, shell/ or widgets/) neither
# declares a text member `parentCode` nor assigns one.
copies=$(find account home classlife schoollife shop personal calls shell widgets \
  \( -name '*Controller*.h' -o -name '*Controller*.cpp' -o -name '*Screen*.h' -o -name '*Screen*.cpp' \) \
  -print0 2>/dev/null |
  xargs -0 -r perl -ne 'my $decl = $ARGV =~ /\.h$/ && /^\s*(?:mutable\s+)?std::string\b[^;(){}=]*\bparentCode\b[^;(){}]*;/;
    my $set = /(?:->|^\s*|\bthis->)parentCode\s*=(?!=)/;
    print "$ARGV:$.: a screen keeps its own copy of the parent'"'"'s code; read SignedInSession::parentCode()\n" if $decl || $set;
    if (eof) { close ARGV }' || true)
if [ -n "$copies" ]; then
  echo "$copies"
  status=1
fi
exit $status
