#!/usr/bin/env bash
# A recorder's night with titlesmith-cli, as a script runs it: the guide
# read, the names shown with a separator typed with «é» (Shift-JIS has no é:
# best fit, «e»), six recordings in a folder «録音» renamed to their tracks,
# then the run undone. The same script runs the Linux build and the Windows
# build (under Wine): both must show and leave the very names of cli_story.expected.
#
#   cli_story.sh WORKDIR CLI GUIDE_WRITER [EMULATOR]
# (EMULATOR runs the programs: the Windows build's Wine wrapper.)
set -uo pipefail

work="$1" cli="$2" writer="$3" emulator="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
expected="$here/cli_story.expected"

run() {
  if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi
}
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1"
    echo "  expected: $(printf '%s' "$2" | sed -n '1,20p' | tr '\n' '|')"
    echo "  actual:   $(printf '%s' "$3" | sed -n '1,20p' | tr '\n' '|')"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
# What a program printed, without the CR of Windows' line ends.
plain() { tr -d '\r'; }
section() { sed -n "/^\[$1\]\$/,/^\[/p" "$expected" | sed '1d;/^\[/d;/^$/d'; }
listing() { (cd "$work/録音" && LC_ALL=C.UTF-8 ls -1); }

rm -rf "$work"
mkdir -p "$work/録音" "$work/state"
cd "$work" || exit 1
# Journals: in the work folder on Linux (XDG_STATE_HOME); under Windows in
# %LOCALAPPDATA%, which Wine sets to the user folder of its prefix (the
# build's own, beside the emulator), whatever the environment says. The
# story starts with no journal there either.
export XDG_STATE_HOME="$work/state"
state="$work/state"
if [ -n "$emulator" ]; then
  state="$(compgen -G "$(dirname "$emulator")/wineprefix/drive_c/users/*/AppData/Local" | head -1)"
  [ -n "$state" ] || { echo "FAILED: no user folder in the Wine prefix"; exit 1; }
  rm -rf "$state/Kirivox Renamer/runs"
fi

run "$writer" guide.pdf || { echo "FAILED: the guide cannot be written"; exit 1; }
for n in 1 2 3 4 5 6; do printf 'take %s' "$n" >"録音/rec00$n.wav"; done

guide="$(run "$cli" guide guide.pdf | plain)"
check "the guide has the hour's first track" 1 "$(printf '%s' "$guide" | grep -c '"title": "夏の扉をあけて", "performer": "水野ひかり"')"

names="$(run "$cli" names guide.pdf --hour 1 --separator 'é' | plain)"
check "names with the typed separator" "$(section names)" "$names"

out="$(run "$cli" run guide.pdf --hour 1 --separator 'é' \
  録音/rec001.wav 録音/rec002.wav 録音/rec003.wav 録音/rec004.wav 録音/rec005.wav 録音/rec006.wav | plain)"
code=$?
check "run exits 0" 0 "$code"
check "run's closing line" "$(section run-closing)" "$(printf '%s\n' "$out" | tail -1)"
check "the recordings' names after the run" "$(section after-run)" "$(listing)"
check "a recording keeps its bytes" "take 3" "$(cat "録音/$(section after-run | sed -n 3p)" 2>/dev/null)"
check "one journal" 1 "$(find "$state/Kirivox Renamer/runs" -name '*.journal' | wc -l | tr -d ' ')"

list="$(run "$cli" undo --list | plain)"
check "undo --list shows the run" 1 "$(printf '%s\n' "$list" | grep -c '  6 items  not undone  (titlesmith-cli)')"

run "$cli" undo >/dev/null
code=$?
check "undo exits 0" 0 "$code"
check "the recordings' names after the undo" "$(section after-undo)" "$(listing)"
check "a recording keeps its bytes after the undo" "take 3" "$(cat 録音/rec003.wav 2>/dev/null)"

run "$cli" undo >/dev/null 2>&1
check "nothing left to undo" 5 "$?"

# The help says where the journals are, as the system's own user writes it.
help="$(run "$cli" undo --help | plain)"
if [ -n "$emulator" ]; then
  where='%LOCALAPPDATA%\Kirivox Renamer\runs\'
  check "undo --help names no Linux folder" 0 "$(printf '%s\n' "$help" | grep -c 'XDG\|~/')"
else
  where='$XDG_STATE_HOME/Kirivox Renamer/runs/'
fi
check "undo --help names the journals' folder" 1 "$(printf '%s\n' "$help" | grep -cF "The journals are in $where")"

if [ "$failures" -ne 0 ]; then
  echo "cli story: $failures checks failed"
  exit 1
fi
echo "cli story: every check passed"
