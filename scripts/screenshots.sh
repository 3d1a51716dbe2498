#!/usr/bin/env bash
# Makes the README's pictures again: the login screen and the Home tab as
# the application draws them (docs/images/login.png, docs/images/home.png),
# from a fresh application home against the sample back end.
# Usage: scripts/screenshots.sh [build-folder]   (default build/app, built by ./run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/app}"
out=docs/images
mkdir -p "$out"
home=$(mktemp -d)
script=$(mktemp)
trap 'rm -rf "$home" "$script"' EXIT
cat > "$script" <<SCRIPT
expect 请输入您的手机号
type 请输入您的手机号 13800138000
type 请输入您的密码 123456
shot $out/login.png
tap 登录
expect 首页
alert 不播放
wait 1
shot $out/home.png
quit
SCRIPT
ZORVO_HOME="$home" ZORVO_PORT="${ZORVO_PORT:-0}" bash scripts/run-app.sh "$build" --script "$script" > /dev/null
echo "made $out/login.png and $out/home.png"
