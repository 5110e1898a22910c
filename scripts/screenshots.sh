#!/usr/bin/env bash
# The pictures of the docs, taken from the real programs: `make screenshots`
# runs this under a virtual display (xvfb-run) with openbox drawing the
# frames. Titlesmith starts from a folder of its own beside the sample guide,
# the guide and three recordings are dragged onto it with the mouse as a user
# drags them from a file manager, and each window is photographed as the user
# sees it: the main window with its names, the encode settings, the guide
# settings, the name edit dialog, the error log after a run in which one
# recording could not be renamed, the about box and Pastematch.
#
# usage: screenshots.sh BUILD-FOLDER OUT-FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

titlesmith=$build/titlesmith/app/titlesmith
pastematch=$build/pastematch/pastematch
cli=$build/titlesmith/cli/titlesmith-cli
drag_source=$build/tests/support/drag-source
write_guide=$build/tests/support/write-sample-guide
here=$(cd "$(dirname "$0")" && pwd)
close_window=$here/../tests/support/send_wm_delete_window.py

work=$(mktemp -d "${TMPDIR:-/tmp}/kirivox.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  import -silent -window root "$work/failed.png" 2>/dev/null && cp "$work/failed.png" "${TMPDIR:-/tmp}/screenshots-failed.png" || true
  cat "$work/program.err" >&2 2>/dev/null || true
  exit 1
}

export QT_QPA_PLATFORM=xcb
# Openbox draws the title bars and places the windows as a desktop does.
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# The program, its guide (the sample guide of channel 401) and a night's
# recordings: three takes of a few seconds each, made with sox.
# The recordings lie in a folder with a Japanese name, as many users' do.
rec=$work/録音
mkdir -p "$work/program" "$rec"
cp "$titlesmith" "$work/program/titlesmith"
"$write_guide" "$work/program/401.pdf"
for n in 01 02 03; do
  sox -n -r 44100 -c 2 -b 16 "$rec/rec$n.wav" synth 2 sine 440 2>/dev/null
done

# The second recording cannot take its name: a file of that name is already
# there (the run never replaces a file), so the error log has one line.
second=$("$cli" names "$work/program/401.pdf" --hour 1 2>/dev/null | sed -n 2p)
[ -n "$second" ] || fail "the CLI did not list the guide's names"
printf 'kept' > "$rec/$second"

wait_for_line() {
  for _ in $(seq 200); do
    grep -qxF "$1" "$work/program.err" && return 0
    sleep 0.1
  done
  fail "the program did not show \"$1\""
}

# Photographs a window with its frame; waits for the picture to settle.
shoot() {
  local window=$1 name=$2
  sleep 0.7
  import -silent -frame -window "$window" "$out/$name.png" || fail "could not photograph $name"
  echo "screenshots: $out/$name.png"
}

visible_window() {
  { timeout 20 xdotool search --sync --onlyvisible --name "$1" || true; } | tail -n1
}

TITLESMITH_TEST_TRACE=1 "$work/program/titlesmith" 2>"$work/program.err" &
program_pid=$!
pids+=($program_pid)
main=$(visible_window '^Kirivox Renamer$')
[ -n "$main" ] || fail "the main window did not appear"
xdotool windowmove --sync "$main" 40 40 || true

# Where a window's own area begins on the screen. xdotool's geometry is off
# by the frame under a window manager; xwininfo's absolute corner is not.
origin_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Clicks at a place of the main window, counted from the top left of its
# own area (the menu bar included).
click_at() {
  local x y
  read -r x y < <(origin_of "$main")
  xdotool mousemove --sync $((x + $1)) $((y + $2)) click "${3:-1}"
  sleep 0.2
}

drag_onto_list() {
  "$drag_source" "$@" >"$work/drag.out" 2>&1 &
  local source_pid=$!
  pids+=($source_pid)
  local source_window
  source_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$source_pid" --name '^drag source$' | head -n1)
  [ -n "$source_window" ] || fail "the drag source did not appear"
  xdotool windowmove --sync "$source_window" 700 500 || true
  local x y
  read -r x y < <(origin_of "$source_window")
  local from_x=$((x + 60)) from_y=$((y + 60))
  read -r x y < <(origin_of "$main")
  local to_x=$((x + 265)) to_y=$((y + 120))
  xdotool mousemove --sync "$from_x" "$from_y" mousedown 1
  for i in $(seq 12); do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * i / 12)) $((from_y + (to_y - from_y) * i / 12))
    sleep 0.05
  done
  xdotool mouseup 1
  for _ in $(seq 100); do grep -q '^drag ' "$work/drag.out" && break; sleep 0.1; done
  grep -qx 'drag accepted' "$work/drag.out" || fail "the drop was not accepted"
  sleep 0.5
  kill "$source_pid" 2>/dev/null || true
}

# The guide, dropped: its channel is loaded and the list shows its tracks.
drag_onto_list "$work/program/401.pdf"
wait_for_line "status: 401チャンネルを読み込みました"
# Only the first three rows take part: 全て解除, then tick rows 1 to 3.
click_at 484 34
for row in 0 1 2; do click_at 19 $((55 + row * 14)); done
drag_onto_list "$rec/rec01.wav" "$rec/rec02.wav" "$rec/rec03.wav"
wait_for_line "status: 3個のファイル名を取得しました。"
shoot "$main" main-window

# The main window takes the keys again; under openbox an activation can be
# refused while focus is moving, and the window has the focus all the same.
activate_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
}

# Photographs the dialog captioned $1 that the step before opened, as
# picture $2, and closes it as a user does (Escape).
shoot_dialog() {
  local dialog
  dialog=$(visible_window "^$1\$")
  [ -n "$dialog" ] || fail "\"$1\" did not open"
  shoot "$dialog" "$2"
  xdotool key Escape
  sleep 0.3
}

# エンコード設定(&O)
activate_main
xdotool key --clearmodifiers alt+o
shoot_dialog 'エンコード設定' encode-settings

# 設定 beside the guide path: the guide settings.
click_at 377 239
shoot_dialog 'PDF設定' guide-settings

# The first row's pop-up menu: its one item opens the name edit dialog.
click_at 200 55 3
xdotool key Down Return
shoot_dialog 'ファイル名の編集' edit-dialog

# 変換: two recordings renamed, one refused; the error log shows the line.
click_at 485 351
log=$(visible_window '^エラーログ$')
[ -n "$log" ] || fail "the error log did not open"
wait_for_line "status: エラーがありました"
shoot "$log" error-log
"$close_window" "$log"
sleep 0.3
shoot "$main" main-window-after-run

# バージョン情報(&A)
activate_main
xdotool key --clearmodifiers alt+a
shoot_dialog 'バージョン情報' about-box
"$close_window" "$main"
wait "$program_pid" || true

# Pastematch, as it opens.
"$pastematch" >/dev/null 2>&1 &
pids+=($!)
paste=$(timeout 20 xdotool search --sync --onlyvisible --pid "$!" --name '.' | tail -n1)
[ -n "$paste" ] || fail "Pastematch did not appear"
shoot "$paste" pastematch
