#!/usr/bin/env bash
# Clang's thread-safety analysis (-Wthread-safety -Werror) over the libraries
# whose threads share state: the transport (protocol-stack/Sockets: the
# channel and what it owns), the core and its store (protocol-stack/tksdk),
# the notification centre and the main-thread check. Their members carry
# GUARDED_BY and their functions REQUIRES/EXCLUDES (platform/ThreadSafety.h);
# a guarded member touched without its lock, or a function called without
# the lock it requires, fails here. Only a syntax check: nothing is built.
# A library's sources are checked in batches of eight, as the unity build
# compiles them in batches (cmake/BuildSpeed.cmake), so shared headers are
# read once per batch; the batches run in parallel.
#
#   scripts/thread-safety.sh            checks the libraries listed below
#   scripts/thread-safety.sh FILE...    checks these files, one by one
#
# A library that comes under the rules adds its folder to `folders` (or its
# files to `files`).
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${THREAD_SAFETY_CXX:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The core includes the wire schema's generated classes.
protoc --proto_path=. --cpp_out="$work" protocol-stack/tksdk/proto/CSMsg.proto

units=()
if [ $# -gt 0 ]; then
    units=("$@")
else
    folders=(protocol-stack/Sockets protocol-stack/tksdk)
    files=(platform/NotificationCenter.cpp platform/MainThread.cpp)
    batch() {  # name, sources...
        local unit="$work/$1.cpp"
        shift
        for f in "$@"; do echo "#include \"$PWD/$f\""; done >"$unit"
        units+=("$unit")
    }
    for folder in "${folders[@]}"; do
        mapfile -t sources < <(find "$folder" -name '*.cpp' | LC_ALL=C sort)
        for ((i = 0; i < ${#sources[@]}; i += 8)); do
            batch "${folder//\//_}_$i" "${sources[@]:i:8}"
        done
    done
    batch platform "${files[@]}"
fi

printf '%s\0' "${units[@]}" |
    xargs -0 -n1 -P"$(nproc)" "$CXX" -std=c++20 -fsyntax-only -Wthread-safety -Werror -I. -isystem "$work"
echo "thread-safety: ${#units[@]} units checked"
