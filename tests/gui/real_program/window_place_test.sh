#!/usr/bin/env bash
# The main window's place and size under a real window manager (openbox on
# the virtual display of xvfb-run), as a user lives with them: five starts
# and title-bar closes leave the window where it was, and a width and height
# written into the settings file are the window's outer size at the next
# start.
#
# usage: window_place_test.sh TITLESMITH SEND-WM-DELETE-WINDOW
set -uo pipefail
titlesmith=$1 send_delete=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/titlesmith-window-place.XXXXXX")
program_pid=""
wm_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- settings file:" >&2
  cat "$work/program/titlesmith.ini" >&2 2>/dev/null
  echo "--- what the program wrote:" >&2
  cat "$work/program.err" >&2 2>/dev/null
  exit 1
}

# The window manager tells it has started by running its start-up command.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  [ -e "$work/wm-ready" ] && break
  sleep 0.1
done
[ -e "$work/wm-ready" ] || fail "openbox did not start: $(cat "$work/wm.log")"

mkdir -p "$work/program"
cp "$titlesmith" "$work/program/titlesmith"
ini="$work/program/titlesmith.ini"

# A value of the settings file (CR LF lines).
ini_value() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p" | head -n1; }

# Starts the program, waits for its window to be on the screen and managed
# (framed), records the client area's place and size in X Y WIDTH HEIGHT,
# closes it with the title-bar close request and waits for the program to end
# with exit code 0.
start_and_close() {
  QT_QPA_PLATFORM=xcb "$work/program/titlesmith" 2>"$work/program.err" &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kirivox Renamer$' | head -n1)
  [ -n "$window" ] || fail "the main window did not appear"
  # Let the window manager finish placing it (and the program its size).
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  python3 "$send_delete" "$window" || fail "could not ask the window to close"
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the close request"
  # It ends as a user's close ends it: exit code 0 (a sanitizer's report at
  # shutdown, a crash while saving, would end it otherwise).
  local code=0
  wait "$program_pid" || code=$?
  program_pid=""
  [ "$code" -eq 0 ] || fail "the program ended with exit code $code after the close request"
  [ -f "$ini" ] || fail "no settings file after the close"
}

# The first start has no settings file: the window comes up at its design
# place (its frame's top left corner at 192, 107) and is saved there.
start_and_close
first="$X,$Y,$WIDTH,$HEIGHT"
[ "$(ini_value Left),$(ini_value Top)" = "192,107" ] ||
  fail "the first close saved $(ini_value Left),$(ini_value Top), not the design place 192,107"
saved_width=$(ini_value Width) saved_height=$(ini_value Height)
# The frame adds to the client area: the saved size is the outer one.
border_w=$((saved_width - WIDTH)) border_h=$((saved_height - HEIGHT))
[ "$border_h" -gt 0 ] || fail "the saved height $saved_height is not the outer height (client area $HEIGHT)"

for start in 2 3 4 5; do
  start_and_close
  [ "$X,$Y,$WIDTH,$HEIGHT" = "$first" ] || fail "start $start put the window at $X,$Y,$WIDTH,$HEIGHT, not $first"
  [ "$(ini_value Left),$(ini_value Top),$(ini_value Width),$(ini_value Height)" = \
    "192,107,$saved_width,$saved_height" ] || fail "start $start saved another place or size"
done

# A width and height of the user's own: the outer size at the next start.
printf '[ProgramOption]\r\nTop=100\r\nLeft=150\r\nWidth=700\r\nHeight=500\r\n' >"$ini"
start_and_close
[ "$WIDTH,$HEIGHT" = "$((700 - border_w)),$((500 - border_h))" ] ||
  fail "Width=700 Height=500 gave a client area of $WIDTH x $HEIGHT (frame adds $border_w x $border_h)"
[ "$(ini_value Left),$(ini_value Top),$(ini_value Width),$(ini_value Height)" = "150,100,700,500" ] ||
  fail "the place and size were not saved back as they were loaded"

echo "PASS: five starts left the window where it was; the stored size was applied"
