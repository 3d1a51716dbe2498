#!/usr/bin/env bash
# Clang's thread-safety analysis (-Wthread-safety -Werror) over the libraries
# whose threads share state and that carry the annotations: the transport
# (protocol-stack/Sockets: the channel and what it owns), the core and its
# store (protocol-stack/tksdk), the media layer (velk4ios: the voice engine's
# channels, devices and transport), the call signalling (protocol-stack/Voip),
# the object API (messaging/lib), the chat kit (messaging/kit), the
# application's shared layer (common), the calls' media bridge (calls) and
# the platform layer (platform: run loop, queues, clock, HTTP client, caches,
# settings, the stand-in services, the notification centre and the
# main-thread check). Every folder whose sources carry an annotation must be
# listed: the check refuses to run otherwise, so a library that takes up the
# annotations cannot stay outside it. Their members carry
# GUARDED_BY and their functions REQUIRES/EXCLUDES (platform/ThreadSafety.h);
# a guarded member touched without its lock, or a function called without
# the lock it requires, fails here. Only a syntax check: nothing is built.
# A library's sources are checked in batches of eight, as the unity build
# compiles them in batches (cmake/BuildSpeed.cmake), so shared headers are
# read once per batch; the batches run in parallel.
#
#   scripts/thread-safety.sh            checks the libraries listed below
#   scripts/thread-safety.sh FILE...    checks these files, one by one
#   THREAD_SAFETY_ROOT=DIR ...          checks the tree at DIR instead (the
#                                       planted-misuse tests use it)
#
# A library that comes under the rules adds its folder to `folders` (or its
# files to `files`).
set -euo pipefail
cd "${THREAD_SAFETY_ROOT:-$(dirname "$0")/..}"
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
    folders=(protocol-stack/Sockets protocol-stack/tksdk protocol-stack/Voip velk4ios messaging/lib messaging/kit common platform calls)
    # Single sources of a library that is only partly under the rules.
    files=()
    # A top folder (a messaging/… or protocol-stack/… folder counts as one)
    # whose sources carry an annotation and that is not checked is an error.
    annotated=$(grep -rlE --include='*.h' --include='*.cpp' '\b(GUARDED_BY|PT_GUARDED_BY|REQUIRES|EXCLUDES|ACQUIRE|RELEASE)\(' \
        platform/ protocol-stack/ messaging/ velk4ios/ common/ widgets/ account/ home/ classlife/ schoollife/ shop/ \
        personal/ calls/ shell/ app/ tools/ 2>/dev/null | grep -v '^platform/ThreadSafety.h$' || true)
    unchecked=$(echo "$annotated" | grep -v '^$' |
        awk -v listed="${folders[*]} ${files[*]}" 'BEGIN { n = split(listed, l, " "); for (i = 1; i <= n; ++i) ok[l[i]] = 1 }
            { f = $0; split(f, p, "/"); top = (p[1] == "protocol-stack" || p[1] == "messaging") ? p[1] "/" p[2] : p[1]
              if (!(top in ok) && !(f in ok) && !(f ~ /\.h$/ && (substr(f, 1, length(f) - 2) ".cpp") in ok)) print f }' || true)
    if [ -n "$unchecked" ]; then
        echo "thread-safety: these files carry annotations but their folder is not checked (add it to folders):" >&2
        echo "$unchecked" >&2
        exit 1
    fi
    batch() {  # name, sources...
        local unit="$work/$1.cpp"
        shift
        for f in "$@"; do echo "#include \"$PWD/$f\""; done >"$unit"
        units+=("$unit")
    }
    for folder in "${folders[@]}"; do
        mapfile -t sources < <(find -L "$folder" -name '*.cpp' | LC_ALL=C sort)
        for ((i = 0; i < ${#sources[@]}; i += 8)); do
            batch "${folder//\//_}_$i" "${sources[@]:i:8}"
        done
    done
    if [ ${#files[@]} -gt 0 ]; then batch files "${files[@]}"; fi
fi

# The media layer's outside libraries (opus, webrtc-audio-processing); the
# platform library's resource folder (platform/CMakeLists.txt).
# shellcheck disable=SC2207
media=($(pkg-config --cflags opus webrtc-audio-processing speexdsp))
printf '%s\0' "${units[@]}" |
    xargs -0 -n1 -P"$(nproc)" "$CXX" -std=c++20 -fsyntax-only -Wthread-safety -Werror -I. -isystem "$work" "${media[@]}" \
        -DZORVO_SOURCE_RESOURCES="\"$PWD/resources\""
echo "thread-safety: ${#units[@]} units checked"
