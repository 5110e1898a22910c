#!/usr/bin/env bash
# A failed start, run under a virtual display (xvfb-run): the program shows
# the error in a message box, stays until the user closes the box, and then
# ends with exit code 0. TITLESMITH_TEST_START_FAILURE makes the start fail
# after the windows are created; TITLESMITH_TEST_TRACE makes the program write
# the message it shows to standard error.
#
# usage: startup_failure_test.sh TITLESMITH
set -uo pipefail
titlesmith=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/titlesmith-start-failure.XXXXXX")
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- what the program wrote:" >&2
  cat "$work/program.err" >&2
  exit 1
}

mkdir -p "$work/program"
cp "$titlesmith" "$work/program/titlesmith"
message="ウィンドウを作成できません"

TITLESMITH_TEST_START_FAILURE="$message" TITLESMITH_TEST_TRACE=1 QT_QPA_PLATFORM=xcb \
  "$work/program/titlesmith" 2>"$work/program.err" &
program_pid=$!

# The message box, captioned with the application title.
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kirivox Renamer$' | head -n1)
[ -n "$box" ] || fail "no message box appeared"
grep -qxF "message: Kirivox Renamer: $message" "$work/program.err" || fail "the message box does not show the error"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the message was closed"
# Only the message box is shown, not the main window (it has a menu bar and
# is far larger).
[ "$(xdotool search --onlyvisible --name '^Kirivox Renamer$' | wc -l)" -eq 1 ] || fail "more than the message box is shown"

xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return

for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the message was closed"
wait "$program_pid"
code=$?
program_pid=""
[ "$code" -eq 0 ] || fail "exit code $code, expected 0"
echo "PASS: the failed start showed its message and ended with exit code 0"
