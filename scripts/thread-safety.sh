#!/usr/bin/env bash
# Clang's thread-safety analysis (-Wthread-safety -Werror) over the libraries
# whose threads share state: the transport (protocol-stack/Sockets: the
# channel and what it owns), the core and its store (protocol-stack/tksdk)
# and the notification centre. Their members carry GUARDED_BY and their
# functions REQUIRES/EXCLUDES (platform/ThreadSafety.h); a guarded member
# touched without its lock, or a function called without the lock it
# requires, fails here. Only a syntax check: nothing is built, so it costs
# seconds, and the files are checked in parallel.
#
#   scripts/thread-safety.sh            checks the files listed below
#   scripts/thread-safety.sh FILE...    checks these files instead
#
# A library that comes under the rules adds its sources to `files`.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${THREAD_SAFETY_CXX:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++

if [ $# -gt 0 ]; then
    files=("$@")
else
    files=(
        protocol-stack/Sockets/*.cpp
        protocol-stack/Sockets/detail/*.cpp
        protocol-stack/tksdk/*.cpp
        protocol-stack/tksdk/detail/*.cpp
        platform/NotificationCenter.cpp
        platform/MainThread.cpp
    )
fi

# The core includes the wire schema's generated classes.
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
protoc --proto_path=. --cpp_out="$generated" protocol-stack/tksdk/proto/CSMsg.proto

printf '%s\0' "${files[@]}" |
    xargs -0 -n1 -P"$(nproc)" "$CXX" -std=c++20 -fsyntax-only -Wthread-safety -Werror -I. -isystem "$generated"
echo "thread-safety: ${#files[@]} files checked"
