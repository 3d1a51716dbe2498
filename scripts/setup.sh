#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Runs apt-get update first, as a fresh machine needs.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config git clang-format
  libcurl4-openssl-dev libsqlite3-dev sqlite3 libssl-dev
  libprotobuf-dev protobuf-compiler rapidjson-dev
  nlohmann-json3-dev libcpp-httplib-dev
  libjpeg62-turbo-dev libturbojpeg0-dev
  libopencore-amrnb-dev libzbar-dev libqrencode-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopus-dev libwebrtc-audio-processing-dev libspeexdsp-dev
  clang libclang-rt-14-dev lld
  libgumbo-dev libcairo2-dev libpango1.0-dev fonts-noto-cjk fonts-noto-color-emoji fonts-font-awesome libedit-dev
  libicu-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
