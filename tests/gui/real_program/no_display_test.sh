#!/usr/bin/env bash
# titlesmith --version, --help and -h answer on standard output and exit 0
# without a display: no window (nor the application object that needs a
# display) is made for them. The xcb platform is asked for, so a start that
# did reach Qt would abort for want of a display.
#
# usage: no_display_test.sh TITLESMITH PROGRAM_VERSION
set -uo pipefail
titlesmith=$1 version=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$titlesmith" "$@"; }

out=$(run --version 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "--version exited $code: $out"
case "$out" in
  "titlesmith (Titlesmith) $version"|"titlesmith (Titlesmith) $version "*) ;;
  *) fail "--version says '$out', the program's version is $version" ;;
esac

for option in --help -h; do
  out=$(run "$option" 2>/dev/null)
  code=$?
  [ "$code" -eq 0 ] || fail "$option exited $code"
  grep -q '^Usage: titlesmith ' <<<"$out" || fail "$option printed no usage: $out"
  grep -q -- '--version' <<<"$out" || fail "$option does not name --version"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: --version and --help answer without a display"
