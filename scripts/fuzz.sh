#!/usr/bin/env bash
# Builds the fuzz targets (transport readers, store files, media frames) with clang (libFuzzer, AddressSanitizer,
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
# The messaging store (for the store file target).
STORE_SRCS=(protocol-stack/tksdk/CStorage*.cpp protocol-stack/tksdk/CDatabase.cpp
            protocol-stack/tksdk/CoreUtils.cpp protocol-stack/tksdk/detail/Statement.cpp
            protocol-stack/tksdk/detail/StoreSchema.cpp)
# The store writes JSON with rapidjson, whose packaged headers compute an
# offset from a null stack pointer before the first allocation (harmless,
# mended in later rapidjson): that one check is off for the store's objects.
STORE_FLAGS=(-fno-sanitize=pointer-overflow)
compile() {  # compile SOURCES... into objects, appending them to the array named by $1
  local -n into=$1
  shift
  local extra=()
  [ "$1" = --store ] && { extra=("${STORE_FLAGS[@]}"); shift; }
  for s in "$@"; do
    o="$OUT/obj/$(echo "$s" | tr '/' '_').o"
    mkdir -p "$OUT/obj"
    # Rebuilt when the source or any header of ours is newer than the object.
    if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || [ -n "$(find platform protocol-stack velk4ios -name '*.h' -newer "$o" -print -quit 2>/dev/null)" ]; then
      "$CXX" "${FLAGS[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address,undefined}" "${extra[@]}" -c "$s" -o "$o"
    fi
    into+=("$o")
  done
}
objs=()
compile objs "${SRCS[@]}"
# The media layer's frame readers and the voice engine's RTP/RTCP readers.
MEDIA_SRCS=(velk4ios/MediaFrame.cpp velk4ios/engine/Rtp.cpp)
media_objs=()
compile media_objs "${MEDIA_SRCS[@]}"
store_objs=()
compile store_objs --store "${STORE_SRCS[@]}"

status=0
for target in FrameReaderFuzz XmlReaderFuzz HttpAnswerFuzz StoreFileFuzz MediaFrameFuzz RelayHeaderFuzz MultiHeaderFuzz; do
  extra=()
  case "$target" in
    FrameReaderFuzz) corpus=fuzz/corpus/frame ;;
    XmlReaderFuzz) corpus=fuzz/corpus/xml ;;
    HttpAnswerFuzz) corpus=fuzz/corpus/http ;;
    StoreFileFuzz) corpus=fuzz/corpus/store; extra=("${STORE_FLAGS[@]}" "${store_objs[@]}" -lsqlite3) ;;
    MediaFrameFuzz) corpus=fuzz/corpus/mediaframe; extra=("${media_objs[@]}") ;;
    RelayHeaderFuzz) corpus=fuzz/corpus/relayheader; extra=("${media_objs[@]}") ;;
    MultiHeaderFuzz) corpus=fuzz/corpus/multiheader; extra=("${media_objs[@]}") ;;
  esac
  "$CXX" "${FLAGS[@]}" "fuzz/$target.cpp" "${objs[@]}" "${extra[@]}" -lcrypto -lpthread -o "$OUT/$target"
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
