#!/usr/bin/env bash
# Drops as a user makes them, run under a virtual display (xvfb-run):
# the mouse is pressed on the drag source's window, moved in steps onto the
# recording list of the running Titlesmith and released there. First a guide
# is dropped (the program loads its channel), then two recordings (they are
# placed on the rows). What the program shows in its status bar is read from
# its standard error, where TITLESMITH_TEST_TRACE makes it write every text.
# Both programs are closed at the end as a user closes them and must end with
# exit code 0 (a crash or a sanitizer's report at shutdown fails the test).
#
# usage: real_drop_test.sh TITLESMITH DRAG-SOURCE WRITE-SAMPLE-GUIDE SEND-WM-DELETE-WINDOW
set -euo pipefail
titlesmith=$1 drag_source=$2 write_guide=$3 send_delete=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/titlesmith-real-drop.XXXXXX")
program_pid=""
source_pid_to_end=""
source_window=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$source_pid_to_end" ] && kill "$source_pid_to_end" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- what the program wrote:" >&2
  cat "$work/program.err" >&2 || true
  exit 1
}

# The program runs from a folder of its own, so that its settings file stays
# there and the build folder is left alone.
mkdir -p "$work/program" "$work/guides" "$work/rec"
cp "$titlesmith" "$work/program/titlesmith"
"$write_guide" "$work/guides/401.pdf"
printf 'RIFF' > "$work/rec/take1.wav"
printf 'RIFF' > "$work/rec/take2.wav"

# Waits (at most 20 s) until the program has written this line.
wait_for_line() {
  local line=$1
  for _ in $(seq 200); do
    grep -qxF "$line" "$work/program.err" && return 0
    sleep 0.1
  done
  fail "the program did not show \"$line\""
}

# Closes a program's window with the title-bar close request and waits (at
# most 10 s) for the program to end with exit code 0.
close_and_check() { # PID WINDOW WHAT [ITS-OUTPUT]
  local pid=$1 window=$2 what=$3 output=${4:-} code=0
  python3 "$send_delete" "$window" || fail "could not ask $what to close"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$what did not end after the close request"
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "$what ended with exit code $code${output:+: $(cat "$output")}"
}

TITLESMITH_TEST_TRACE=1 QT_QPA_PLATFORM=xcb "$work/program/titlesmith" 2>"$work/program.err" &
program_pid=$!
main_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kirivox Renamer$' | head -n1)
[ -n "$main_window" ] || fail "the main window did not appear"

# Presses on the drag source showing the given files, moves onto the list in
# steps and releases there.
drag_onto_list() {
  QT_QPA_PLATFORM=xcb "$drag_source" "$@" >"$work/drag.out" 2>&1 &
  local source_pid=$!
  source_pid_to_end=$source_pid
  source_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$source_pid" --name '^drag source$' | head -n1)
  [ -n "$source_window" ] || fail "the drag source did not appear"

  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$source_window")"
  local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  # The middle of the recording list: it spans x 9..521 and y 29..190 of the
  # client area, below the menu bar.
  local to_x=$((X + 265)) to_y=$((Y + 120))

  xdotool mousemove --sync "$from_x" "$from_y"
  xdotool mousedown 1
  local steps=12
  for i in $(seq "$steps"); do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * i / steps)) $((from_y + (to_y - from_y) * i / steps))
    sleep 0.05
  done
  xdotool mouseup 1
  for _ in $(seq 100); do
    grep -q '^drag ' "$work/drag.out" && break
    sleep 0.1
  done
  grep -qx 'drag accepted' "$work/drag.out" || fail "the drop was not accepted: $(cat "$work/drag.out")"
}

# The drag source keeps running after its drag, so that the program can read
# the dropped files from it; it is closed once the program has shown them.
end_drag_source() {
  close_and_check "$source_pid_to_end" "$source_window" "the drag source" "$work/drag.out"
  source_pid_to_end=""
}

drag_onto_list "$work/guides/401.pdf"
wait_for_line "status: 401チャンネルを読み込みました"
end_drag_source

drag_onto_list "$work/rec/take1.wav" "$work/rec/take2.wav"
wait_for_line "status: 2個のファイル名を取得しました。"
end_drag_source

close_and_check "$program_pid" "$main_window" "the program"
program_pid=""

echo "PASS: a guide and two recordings dropped with the mouse reached the program, and both programs ended cleanly"
