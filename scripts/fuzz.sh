#!/usr/bin/env bash
# Builds the fuzz targets (transport readers, store files, media frames, voice
# conversion, received message contents, server reply models, the messaging
# core's command answers, web pages read as text) with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for FUZZ_SECONDS
# (default 30) from its seed corpus, FUZZ_JOBS (2) at a time. Fails on any
# crash, leak or report. `fuzz.sh build` only builds the targets, `fuzz.sh
# run` only runs those built (./test.sh builds and runs them beside its other
# work).
set -euo pipefail
cd "$(dirname "$0")/.."
STEP="${1:-all}"
case "$STEP" in build | run | all) ;; *) echo "usage: fuzz.sh [build|run]" >&2; exit 2 ;; esac
SECONDS_EACH="${FUZZ_SECONDS:-30}"
OUT=build/fuzz
mkdir -p "$OUT"
CXX="${FUZZ_CXX:-clang++}"
# Line tables only (-gline-tables-only): a report still names the function,
# file and line of every frame, and the objects compile and link faster
# without the variable and type descriptions.
FLAGS=(-std=c++20 -gline-tables-only -O1 $(pkg-config --cflags webrtc-audio-processing opus) -DZORVO_SOURCE_RESOURCES=\"$PWD/resources\" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. -Ibuild/fuzz/generated)

# The transport sources (not the channel's threads' callers) and the
# platform pieces they use.
SRCS=(protocol-stack/Sockets/*.cpp protocol-stack/Sockets/detail/*.cpp
      platform/Clock.cpp platform/Crypto.cpp platform/AppHome.cpp)
# The messaging store (for the store file target).
STORE_SRCS=(protocol-stack/tksdk/CStorage*.cpp protocol-stack/tksdk/CDatabase.cpp
            protocol-stack/tksdk/CoreUtils.cpp protocol-stack/tksdk/detail/Statement.cpp
            protocol-stack/tksdk/detail/SendResultLog.cpp protocol-stack/tksdk/detail/StoreSchema.cpp
            protocol-stack/tksdk/detail/StoreVfs.cpp protocol-stack/tksdk/detail/JsonText.cpp)
# The store writes JSON with rapidjson, whose packaged headers compute an
# offset from a null stack pointer before the first allocation (harmless,
# mended in later rapidjson): that one check is off for the store's objects.
STORE_FLAGS=(-fno-sanitize=pointer-overflow)
# Objects compile side by side, one per processor, in batches: the sources
# of one list, up to FUZZ_BATCH (8) of them, compile as one translation unit
# (a file that includes them), so the headers they share are parsed and their
# templates instantiated once per batch, not once per file. A source that
# several lists use compiles alone, once, and every list links its object.
COMPILE_JOBS="$(nproc)"
BATCH="${FUZZ_BATCH:-8}"
compile_failed=0
declare -A scheduled=()
declare -A uses=()
count_uses() {  # counts in how many lists each source is named
  for s in "$@"; do [ "$s" = --store ] || uses[$s]=$((${uses[$s]:-0} + 1)); done
}
compile_one() {  # compile_one OBJECT SOURCE... [-- FLAGS...]: in the background when out of date
  local o=$1
  shift
  local srcs=() extra=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do srcs+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; extra=("$@"); }
  local input="${srcs[0]}" stale=0 s
  if [ "${#srcs[@]}" -gt 1 ]; then
    input="${o%.o}.cpp"
    local text=""
    for s in "${srcs[@]}"; do text+="#include \"$PWD/$s\""$'\n'; done
    # Rewritten only when its list changes, so that its date says so.
    [ -f "$input" ] && [ "$(cat "$input")"$'\n' = "$text" ] || printf '%s' "$text" > "$input"
  fi
  [ -f "$o" ] && [ ! "$input" -nt "$o" ] || stale=1
  for s in "${srcs[@]}"; do [ "$s" -nt "$o" ] && stale=1; done
  # Rebuilt when a source or any header of ours is newer than the object.
  if [ "$stale" = 1 ] || [ -n "$(find platform protocol-stack velk4ios messaging common -name '*.h' -newer "$o" -print -quit 2>/dev/null)" ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$COMPILE_JOBS" ]; do wait -n || compile_failed=1; done
    "$CXX" "${FLAGS[@]/-fsanitize=fuzzer,address,undefined/-fsanitize=fuzzer-no-link,address,undefined}" "${extra[@]}" -c "$input" -o "$o" &
  fi
}
compile() {  # compile SOURCES... into objects, appending them to the array named by $1
  local -n into=$1
  shift
  local extra=()
  [ "$1" = --store ] && { extra=("${STORE_FLAGS[@]}"); shift; }
  local batch=() s o
  mkdir -p "$OUT/obj"
  for s in "$@"; do
    if [ "${uses[$s]:-1}" -gt 1 ]; then
      o="$OUT/obj/$(echo "$s" | tr '/' '_').o"
      into+=("$o")
      [ -n "${scheduled[$o]:-}" ] && continue
      scheduled[$o]=1
      [ "$STEP" = run ] || compile_one "$o" "$s" -- "${extra[@]}"
    else
      batch+=("$s")
    fi
  done
  local i
  for ((i = 0; i < ${#batch[@]}; i += BATCH)); do
    local part=("${batch[@]:i:BATCH}")
    # Named after its first source: one batch object per list and place.
    o="$OUT/obj/batch_$(echo "${part[0]}" | tr '/' '_').o"
    into+=("$o")
    [ "$STEP" = run ] || compile_one "$o" "${part[@]}" -- "${extra[@]}"
  done
}
# The media layer's frame readers and the voice engine's RTP/RTCP readers.
MEDIA_SRCS=(velk4ios/MediaFrame.cpp velk4ios/engine/Rtp.cpp)
# The whole media layer (transport, engine, codecs) for the channel target.
CHANNEL_SRCS=(velk4ios/*.cpp velk4ios/detail/*.cpp velk4ios/engine/AudioCodecs.cpp velk4ios/engine/AudioDevice.cpp
              velk4ios/engine/G711.cpp velk4ios/engine/detail/*.cpp
              velk4ios/engine/Rtp.cpp platform/services/Camera.cpp platform/DeviceInfo.cpp platform/ui/Answerable.cpp
              platform/Image.cpp platform/Json.cpp)
# The voice conversion of the messaging library (opencore-amr decodes).
AMR_SRCS=(messaging/lib/AmrDataConverter.cpp messaging/lib/detail/AmrFormat.cpp)
# The content classes of the messaging library and the platform pieces they
# use (JSON, JPEG images, the reachability their helpers read).
CONTENT_SRCS=(messaging/lib/TKMessageContent.cpp messaging/lib/TKMessageMapper.cpp messaging/lib/TKTextMessage.cpp
              messaging/lib/TKImageMessage.cpp messaging/lib/TKVoiceMessage.cpp messaging/lib/TKLocationMessage.cpp
              messaging/lib/TKRichContentMessage.cpp messaging/lib/TKNotificationMessages.cpp
              messaging/lib/TKStatusMessages.cpp messaging/lib/TKVoipMessages.cpp messaging/lib/TKUtilities.cpp
              messaging/lib/TKReachability.cpp messaging/lib/detail/Base64.cpp messaging/lib/detail/ContentJson.cpp
              messaging/lib/detail/RecordJson.cpp
              platform/Json.cpp platform/Dates.cpp platform/DeviceInfo.cpp platform/Reachability.cpp
              platform/Image.cpp platform/Dispatch.cpp platform/NotificationCenter.cpp platform/RunLoop.cpp)
# The reply models of the application server and the platform's JSON parser
# (its object is shared with the content objects).
MODEL_SRCS=(common/Banner.cpp common/ClassNotice.cpp common/Classes.cpp common/HomeNotice.cpp common/LogInResult.cpp
            common/SchoolMien.cpp common/SchoolPost.cpp common/Teacher.cpp common/VersionResult.cpp
            common/ModelDecoding.cpp platform/Json.cpp platform/Screen.cpp platform/TextMetrics.cpp)
# The messaging core's client and commands (with the store and the wire
# schema's classes, which protoc writes into build/fuzz/generated).
mkdir -p "$OUT/generated"
if [ "$STEP" != run ] && { [ ! -f "$OUT/generated/protocol-stack/tksdk/proto/CSMsg.pb.cc" ] ||
   [ protocol-stack/tksdk/proto/CSMsg.proto -nt "$OUT/generated/protocol-stack/tksdk/proto/CSMsg.pb.cc" ]; }; then
  protoc --proto_path=. --cpp_out="$OUT/generated" protocol-stack/tksdk/proto/CSMsg.proto
fi
CORE_SRCS=(protocol-stack/tksdk/TokaloClient.cpp protocol-stack/tksdk/TokaloClientMessages.cpp
           protocol-stack/tksdk/CCommand.cpp protocol-stack/tksdk/CAckCommand.cpp protocol-stack/tksdk/MessageCommands.cpp
           protocol-stack/tksdk/GroupCommands.cpp protocol-stack/tksdk/DiscussionCommands.cpp
           protocol-stack/tksdk/UserCommands.cpp protocol-stack/tksdk/FileCommands.cpp protocol-stack/tksdk/Topics.cpp
           protocol-stack/tksdk/WireCodec.cpp "$OUT/generated/protocol-stack/tksdk/proto/CSMsg.pb.cc")
# A web page read as text (gumbo parses).
HTML_SRCS=(platform/HtmlText.cpp platform/Text.cpp)
# Every list is known before the first compiles, so that a source two lists
# share is seen as such.
count_uses "${SRCS[@]}" "${MEDIA_SRCS[@]}" "${CHANNEL_SRCS[@]}" "${STORE_SRCS[@]}" "${AMR_SRCS[@]}" "${CONTENT_SRCS[@]}" "${MODEL_SRCS[@]}" "${CORE_SRCS[@]}" "${HTML_SRCS[@]}"
objs=()
compile objs "${SRCS[@]}"
media_objs=()
compile media_objs "${MEDIA_SRCS[@]}"
channel_objs=()
compile channel_objs "${CHANNEL_SRCS[@]}"
store_objs=()
compile store_objs --store "${STORE_SRCS[@]}"
amr_objs=()
compile amr_objs "${AMR_SRCS[@]}"
content_objs=()
compile content_objs "${CONTENT_SRCS[@]}"
model_objs=()
compile model_objs "${MODEL_SRCS[@]}"
core_objs=()
compile core_objs --store "${CORE_SRCS[@]}"
html_objs=()
compile html_objs "${HTML_SRCS[@]}"
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || compile_failed=1; done
if [ "$compile_failed" != 0 ]; then
  echo "!! a fuzz object did not compile"
  exit 1
fi

# lld links the targets faster than the default linker, when it is installed.
LINK_FLAGS=()
command -v ld.lld > /dev/null && LINK_FLAGS=(-fuse-ld=lld)
TARGETS=(FrameReaderFuzz XmlReaderFuzz HttpAnswerFuzz StoreFileFuzz MediaFrameFuzz RelayHeaderFuzz MultiHeaderFuzz
         AmrFuzz ContentFuzz ReplyModelFuzz CommandAnswerFuzz MediaChannelFuzz HtmlTextFuzz)
# FUZZ_TARGETS (names separated by spaces) builds and runs only those.
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a TARGETS <<< "$FUZZ_TARGETS"; fi
corpus_of() {
  case "$1" in
    FrameReaderFuzz) echo fuzz/corpus/frame ;;
    XmlReaderFuzz) echo fuzz/corpus/xml ;;
    HttpAnswerFuzz) echo fuzz/corpus/http ;;
    StoreFileFuzz) echo fuzz/corpus/store ;;
    MediaFrameFuzz) echo fuzz/corpus/mediaframe ;;
    RelayHeaderFuzz) echo fuzz/corpus/relayheader ;;
    MultiHeaderFuzz) echo fuzz/corpus/multiheader ;;
    AmrFuzz) echo fuzz/corpus/amr ;;
    ContentFuzz) echo fuzz/corpus/content ;;
    ReplyModelFuzz) echo fuzz/corpus/replymodel ;;
    CommandAnswerFuzz) echo fuzz/corpus/commandanswer ;;
    MediaChannelFuzz) echo fuzz/corpus/mediachannel ;;
    HtmlTextFuzz) echo fuzz/corpus/html ;;
  esac
}
for target in "${TARGETS[@]}"; do
  [ "$STEP" = run ] && break
  extra=()
  case "$target" in
    StoreFileFuzz) extra=("${STORE_FLAGS[@]}" "${store_objs[@]}" -lsqlite3) ;;
    MediaFrameFuzz | RelayHeaderFuzz | MultiHeaderFuzz) extra=("${media_objs[@]}") ;;
    AmrFuzz) extra=("${amr_objs[@]}" -lopencore-amrnb) ;;
    ContentFuzz) extra=("${content_objs[@]}" "${amr_objs[@]}" -lturbojpeg -ljpeg -lopencore-amrnb) ;;
    ReplyModelFuzz) extra=("${model_objs[@]}") ;;
    MediaChannelFuzz) extra=("${channel_objs[@]}" -lturbojpeg -ljpeg $(pkg-config --libs webrtc-audio-processing opus speexdsp)) ;;
    HtmlTextFuzz) extra=("${html_objs[@]}" -lgumbo) ;;
    CommandAnswerFuzz) extra=("${STORE_FLAGS[@]}" "${core_objs[@]}" "${store_objs[@]}" -lsqlite3 -lprotobuf-lite) ;;
  esac
  while [ "$(jobs -rp | wc -l)" -ge "$COMPILE_JOBS" ]; do wait -n || compile_failed=1; done
  "$CXX" "${FLAGS[@]}" "${LINK_FLAGS[@]}" "fuzz/$target.cpp" "${objs[@]}" "${extra[@]}" -lcrypto -lpthread -o "$OUT/$target" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || compile_failed=1; done
if [ "$compile_failed" != 0 ]; then
  echo "!! a fuzz target did not build"
  exit 1
fi
[ "$STEP" = build ] && exit 0

# FUZZ_JOBS targets run side by side (2 by default: CI has two cores).
JOBS="${FUZZ_JOBS:-2}"
run_one() {
  local target="$1" work="$OUT/corpus-$1"
  mkdir -p "$work"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$OUT/$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -artifact_prefix="$OUT/$target-" \
    "$work" "$(corpus_of "$target")" > "$OUT/$target.log" 2>&1
}
status=0
declare -A pids=()
report() {  # waits for the run of target $1 and reports it
  if wait "${pids[$1]}"; then
    echo "== $1: ${SECONDS_EACH}s"
    tail -2 "$OUT/$1.log"
  else
    echo "!! $1 failed; see $OUT/$1.log"
    tail -40 "$OUT/$1.log"
    status=1
  fi
}
running=()
for target in "${TARGETS[@]}"; do
  if [ "${#running[@]}" -ge "$JOBS" ]; then
    report "${running[0]}"
    running=("${running[@]:1}")
  fi
  run_one "$target" &
  pids[$target]=$!
  running+=("$target")
done
for target in "${running[@]}"; do report "$target"; done
exit $status
