#!/bin/bash
# titlesmith and titlesmith-cli without LAME (run through without_lame.sh):
# both start, the CLI reads guides and renames, and each encode path fails
# with its own message, exit 4, and the recording kept.
# Arguments: titlesmith titlesmith-cli write-sample-guide
set -u
app=$1 cli=$2 writeGuide=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The library must really be out of reach, or nothing below means anything.
lib=$(ldconfig -p | awk '/libmp3lame\.so\.0 /{print $NF; exit}')
if [ -n "$lib" ] && [ -s "$(readlink -f "$lib")" ]; then
  echo "LAME is still there: run this through without_lame.sh"; exit 1
fi

# A recording: one second of silence, 16-bit stereo at 44100 Hz.
wav() {
  printf 'RIFF' >"$1"; printf '\x24\xb1\x02\x00' >>"$1"; printf 'WAVEfmt ' >>"$1"
  printf '\x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00' >>"$1"
  printf 'data\x00\xb1\x02\x00' >>"$1"; head -c 176400 /dev/zero >>"$1"
}

"$cli" --help >/dev/null 2>&1 || fail "titlesmith-cli does not start (exit $?)"

# The window program starts and keeps running (offscreen, ended after 3 s).
cp "$app" "$dir/titlesmith"
QT_QPA_PLATFORM=offscreen timeout 3 "$dir/titlesmith" >/dev/null 2>&1
rc=$?
[ $rc = 124 ] || fail "titlesmith did not stay up (exit $rc)"

"$writeGuide" "$dir/401.pdf" || fail "cannot write the guide"
"$cli" names "$dir/401.pdf" --hour 1 >"$dir/names.txt" 2>&1 || fail "names: exit $?: $(cat "$dir/names.txt")"
[ -s "$dir/names.txt" ] || fail "names printed nothing"

mkdir "$dir/rename" && wav "$dir/rename/take1.wav"
"$cli" run "$dir/401.pdf" --hour 1 "$dir/rename/take1.wav" >"$dir/out.txt" 2>&1 || fail "rename: exit $?: $(cat "$dir/out.txt")"
[ ! -e "$dir/rename/take1.wav" ] && [ "$(ls "$dir/rename" | wc -l)" = 1 ] || fail "rename did not rename: $(ls "$dir/rename")"

mkdir "$dir/encode" && wav "$dir/encode/a.wav"
"$cli" encode "$dir/encode/a.wav" "$dir/encode/a.mp3" --title T --performer P >"$dir/out.txt" 2>&1
rc=$?
[ $rc = 4 ] || fail "encode: exit $rc, not 4"
grep -q 'libmp3lame0' "$dir/out.txt" || fail "encode does not name the package: $(cat "$dir/out.txt")"
[ -e "$dir/encode/a.wav" ] && [ ! -e "$dir/encode/a.mp3" ] || fail "encode: $(ls "$dir/encode")"

for path in acm library; do
  mkdir "$dir/$path" && wav "$dir/$path/take1.wav"
  "$cli" run "$dir/401.pdf" --hour 1 --encode $path --delete-source "$dir/$path/take1.wav" >"$dir/out.txt" 2>"$dir/err.txt"
  rc=$?
  [ $rc = 4 ] || fail "run --encode $path: exit $rc, not 4"
  [ "$(ls "$dir/$path")" = take1.wav ] || fail "run --encode $path left: $(ls "$dir/$path")"
  grep -q 'のエンコードに失敗' "$dir/out.txt" || fail "run --encode $path logs no failure: $(cat "$dir/out.txt")"
  grep -q 'エラーがありました' "$dir/out.txt" || fail "run --encode $path: $(cat "$dir/out.txt")"
  if [ $path = acm ]; then
    grep -q 'libmp3lame0' "$dir/err.txt" || fail "run --encode acm does not name the package: $(cat "$dir/err.txt")"
  else
    grep -q '午後DLLを初期化できません.*libmp3lame0' "$dir/err.txt" || fail "run --encode library: $(cat "$dir/err.txt")"
  fi
done

[ $failures = 0 ] && echo "all well without LAME"
exit $failures
