#!/usr/bin/env bash
# Both programs show their own icon: the main window of each, started on the
# virtual display of xvfb-run, offers the window manager and the task bar an
# icon (_NET_WM_ICON) drawn from the program's SVG picture, in several sizes.
#
# usage: window_icon_test.sh TITLESMITH PASTEMATCH SEND_WM_DELETE_WINDOW
set -uo pipefail
titlesmith=$1 pastematch=$2 send_delete=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/titlesmith-window-icon.XXXXXX")
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Started from a folder of their own: nothing is written beside the build.
mkdir -p "$work/program"
cp "$titlesmith" "$pastematch" "$work/program/"

check_icon() { # PROGRAM WINDOW-NAME-PATTERN
  QT_QPA_PLATFORM=xcb HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    "$work/program/$1" 2>"$work/$1.err" &
  program_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" | head -n1)
  if [ -z "$window" ]; then
    fail "the window of $1 did not appear: $(cat "$work/$1.err")"
  else
    # As numbers, not the picture xprop draws of an icon by default.
    xprop -id "$window" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >"$work/$1.icon" 2>&1
    # The property: a list of width, height and the pixels, size after size.
    local sizes
    sizes=$(python3 - "$work/$1.icon" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
if "_NET_WM_ICON(CARDINAL)=" not in text:
    sys.exit(0)
values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])]
sizes, i = [], 0
while i + 1 < len(values):
    w, h = values[i], values[i + 1]
    pixels = values[i + 2:i + 2 + w * h]
    if w == 0 or h == 0 or len(pixels) != w * h:
        break
    # Not a blank square: the picture has more than one colour.
    if len(set(pixels)) > 1:
        sizes.append(f"{w}x{h}")
    i += 2 + w * h
print(" ".join(sizes))
PY
)
    [ -n "$sizes" ] || fail "$1 shows no icon of its own: $(head -c 300 "$work/$1.icon")"
    echo "$1: icon sizes $sizes"
  fi
  # Closed as a user closes it, and it must end as such a close ends it:
  # exit code 0 (a sanitizer's report at shutdown would end it otherwise).
  [ -n "$window" ] && python3 "$send_delete" "$window"
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    fail "$1 did not end after the close request"
    kill "$program_pid" 2>/dev/null
  fi
  local code=0
  wait "$program_pid" || code=$?
  program_pid=""
  [ "$code" -eq 0 ] || fail "$1 ended with exit code $code: $(tail -n 20 "$work/$1.err")"
}

check_icon titlesmith '^Kirivox Renamer$'
check_icon pastematch '^クリップボードベリファイプログラム$'

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: both programs show their own icon"
