#!/usr/bin/env bash
# Makes the README's pictures again: every screen built so far as the
# application draws it (docs/images/*.png), from a fresh application home
# against the sample back end: log in, the Home tab, the class circle, a
# teacher's profile, the composer with a picked picture, homework, the leave
# calendar and form, the time card, the Message tab and a conversation.
# Usage: scripts/screenshots.sh [build-folder]   (default build/app, built by ./run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/app}"
out="${OUT:-docs/images}"
mkdir -p "$out"
home=$(mktemp -d)
script=$(mktemp)
trap 'rm -rf "$home" "$script"' EXIT
# The picture picked in the composer.
photo="$PWD/tools/sample/photo.jpg"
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
tap 班级圈
wait 2
expect 今天的升旗仪式上
shot $out/classcircle.png
tap 发表
wait 1
tap 添加图片
alert 从相册上传
pick $photo
wait 1
shot $out/composer.png
back
wait 1
tap 王芳的头像
wait 1
expect 语文老师
shot $out/profile.png
row 个人相册
wait 1
back
wait 1
back
wait 1
back
wait 1
tap 家庭作业
wait 1
expect 背诵《山行》并默写一遍
shot $out/homework.png
back
wait 1
tap 请假
wait 1
shot $out/leave.png
tap 请假
wait 1
shot $out/leaveform.png
back
wait 1
back
wait 1
tap 打卡考勤
wait 1
shot $out/timecard.png
back
wait 1
tap 消息
expect 欢迎使用家校通
shot $out/message.png
row 王芳
expect 欢迎使用家校通
shot $out/conversation.png
quit
SCRIPT
ZORVO_HOME="$home" ZORVO_PORT="${ZORVO_PORT:-0}" bash scripts/run-app.sh "$build" --script "$script" > /dev/null
echo "made the pictures in $out"
