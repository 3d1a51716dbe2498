#!/usr/bin/env bash
# Builds the transport's fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for FUZZ_SECONDS
# (default 30) from its seed corpus. Fails on any crash, leak or report.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${FUZZ_SECONDS:-30}"
OUT=build/fuzz
mkdir -p "$OUT"
CXX="${FUZZ_CXX:-clang++}"
FLAGS=(-std=c++20 -g -O1 -DZORVO_SOURCE_RESOURCES=\"$PWD/resources\" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. -Ibuild/fuzz/generated)

# The transport sources (not the channel's threads' callers) and the
# platform pieces they use.
SRCS=(protocol-stack/Sockets/*.cpp protocol-stack/Sockets/detail/*.cpp
      platform/Clock.cpp platform/Crypto.cpp platform/AppHome.cpp)
objs=()
for s in "${SRCS[@]}"; do
  o="$OUT/obj/$(echo "$s" | tr '/' '_').o"
  mkdir -p "$OUT/obj"
  if [ ! -f "$o" ] || [ "$s" -nt "$o" ]; then
    "$CXX" "${FLAGS[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address,undefined}" -c "$s" -o "$o"
  fi
  objs+=("$o")
done

status=0
for target in FrameReaderFuzz XmlReaderFuzz HttpAnswerFuzz; do
  case "$target" in
    FrameReaderFuzz) corpus=fuzz/corpus/frame ;;
    XmlReaderFuzz) corpus=fuzz/corpus/xml ;;
    HttpAnswerFuzz) corpus=fuzz/corpus/http ;;
  esac
  "$CXX" "${FLAGS[@]}" "fuzz/$target.cpp" "${objs[@]}" -lcrypto -lpthread -o "$OUT/$target"
  work="$OUT/corpus-$target"
  mkdir -p "$work"
  echo "== $target: ${SECONDS_EACH}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$OUT/$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -artifact_prefix="$OUT/$target-" \
      "$work" "$corpus" > "$OUT/$target.log" 2>&1; then
    echo "!! $target failed; see $OUT/$target.log"
    tail -40 "$OUT/$target.log"
    status=1
  else
    tail -2 "$OUT/$target.log"
  fi
done
exit $status
