#!/usr/bin/env bash
# The main window's place and size under a real window manager (openbox on
# the virtual display of xvfb-run), as a user lives with them: five starts
# and title-bar closes leave the window where it was, and at every scale (1,
# 1.5, 2) a width and height written under another desktop (another frame,
# Wayland, another scale, or by hand) leave the client area at its design
# size (528 pixels across, times the scale) and are written back as this
# start showed them.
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
scale=1
start_and_close() {
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$work/program/titlesmith" 2>"$work/program.err" &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kirivox Renamer$' | head -n1)
  [ -n "$window" ] || fail "the main window did not appear"
  # Let the window manager finish placing it (and the program its size).
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [ -n "${unchanged:-}" ] && [ "$unchanged" != none ]; then
    cmp -s "$ini" "$work/$unchanged.ini" || fail "opening the window changed the settings file"
  fi
  [ -n "${shot:-}" ] && import -window root "$shot"
  # The frame openbox drew around it: left, right, top, bottom.
  frame=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$frame" ] || frame=0,0,0,0
  # Whole on the 1280 x 1024 screen, frame and all (device pixels; the
  # client area's place on the screen as xwininfo tells it).
  IFS=, read -r fl fr ft fb <<<"$frame"
  local ax ay
  ax=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  ay=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
  if [ $((ax - fl)) -lt 0 ] || [ $((ay - ft)) -lt 0 ] || [ $((ax + WIDTH + fr)) -gt 1280 ] ||
     [ $((ay + HEIGHT + fb)) -gt 1024 ]; then
    fail "at scale $scale the window ($ax,$ay ${WIDTH}x$HEIGHT, frame $frame) is not wholly on the 1280x1024 screen"
  fi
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

# Sizes written elsewhere: under Wayland (Qt draws the frame), under other
# window managers and scales, by hand. Each start shows the design size,
# and the close writes back the outer size it showed, not the stored one.
for scale in 1 1.5 2; do
  rm -f "$ini"
  start_and_close
  design="$WIDTH,$HEIGHT"
  design_width=$(python3 -c "print(round(528 * $scale))")
  [ "$WIDTH" = "$design_width" ] || fail "at scale $scale the client area is $WIDTH pixels wide, not $design_width"
  shown_width=$(ini_value Width) shown_height=$(ini_value Height)
  for size in 534,420 524,375 700,500; do
    printf '[ProgramOption]\r\nTop=100\r\nLeft=150\r\nWidth=%s\r\nHeight=%s\r\n' "${size%,*}" "${size#*,}" >"$ini"
    start_and_close
    [ "$WIDTH,$HEIGHT" = "$design" ] ||
      fail "at scale $scale a stored size of $size gave a client area of $WIDTH x $HEIGHT, not $design"
    [ "$(ini_value Width),$(ini_value Height)" = "$shown_width,$shown_height" ] ||
      fail "at scale $scale a stored size of $size was written back as $(ini_value Width),$(ini_value Height), not the $shown_width,$shown_height shown"
    # At 200 % the screen is 640 x 512 of Qt's pixels: the window is moved
    # in just enough, and the close writes the place it showed.
    if [ "$scale" != 2 ]; then
      [ "$(ini_value Left),$(ini_value Top)" = "150,100" ] ||
        fail "at scale $scale the place 150,100 was written back as $(ini_value Left),$(ini_value Top)"
    else
      [ "$(ini_value Left)" -lt 150 ] && [ "$(ini_value Top)" = 100 ] ||
        fail "at scale 2 the place 150,100 (cut on the right) was written back as $(ini_value Left),$(ini_value Top)"
    fi
  done
done

# At 200 % on the 1280 x 1024 screen: without a settings file, with the place
# a start at scale 1 stored, and with a place stored near the bottom right
# at scale 1, the window opens wholly on the screen (checked by
# start_and_close), and opening it changes nothing in the file. Pictures of
# the screen go to the folder SHOTS names, when set.
rm -f "$ini"
scale=1
start_and_close
cp "$ini" "$work/from-scale-1.ini"
printf '[ProgramOption]\r\nTop=600\r\nLeft=739\r\nWidth=534\r\nHeight=413\r\n' >"$work/bottom-right.ini"
scale=2
for stored in none from-scale-1 bottom-right; do
  rm -f "$ini"
  [ "$stored" = none ] || cp "$work/$stored.ini" "$ini"
  unchanged=$stored shot=${SHOTS:+$SHOTS/scale-2-$stored.png}
  start_and_close
done
echo "PASS: five starts left the window where it was; stored sizes left the client area at its design size at every scale; at 200 % the window opened wholly on the screen"
