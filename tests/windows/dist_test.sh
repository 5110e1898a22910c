#!/usr/bin/env bash
# What a Windows user gets, under Wine, each in a fresh Wine prefix of its own
# (a Windows with nothing of ours on it):
#   dist_test.sh zip-names WORKDIR DIST WINE WINESERVER EXPECTED GUIDE_WRITER
#     the zip unpacked: its titlesmith-cli.exe names the tracks of the sample
#     guide (GUIDE_WRITER: the build's write-sample-guide.exe) as
#     cli_story.expected has them, which the Linux build gives too
#   dist_test.sh installer WORKDIR DIST WINE WINESERVER
#     the installer, silent (/S): it puts the zip's files under Program
#     Files with Start menu entries and an uninstall entry; its uninstaller
#     takes all of that away, and nothing a user put there
# DIST is the folder scripts/windows-dist made (the zip, the setup and the
# folder they were made from).
set -uo pipefail
mode="$1" work="$2" dist="$3" wine="$4" wineserver="$5"
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1"
    echo "  expected: $(printf '%s' "$2" | tr '\n' '|')"
    echo "  actual:   $(printf '%s' "$3" | tr '\n' '|')"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) FAILED (the prefix stays: $WINEPREFIX)"; exit 1; fi
  "$wineserver" -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  echo "$mode: every check passed"
  exit 0
}

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
[ -f "$WINEPREFIX/system.reg" ] || { echo "FAILED: no Wine prefix made"; exit 1; }
trap '"$wineserver" -k >/dev/null 2>&1' EXIT

zip="$(compgen -G "$dist/Titlesmith-*-win64.zip" | head -1)"
setup="$(compgen -G "$dist/Titlesmith-*-win64-setup.exe" | head -1)"
stage="${zip%.zip}"
[ -f "$zip" ] && [ -f "$setup" ] && [ -d "$stage" ] || { echo "FAILED: no zip, setup or folder in $dist"; exit 1; }
listing() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

case "$mode" in
zip-names)
  expected="$6" writer="$7"
  mkdir -p "$work/unpacked"
  (cd "$work/unpacked" && unzip -q "$zip") || { echo "FAILED: the zip does not unpack"; exit 1; }
  programs="$work/unpacked/$(basename "$stage")"
  check "the zip holds the folder the import check passed" "$(listing "$stage")" "$(listing "$programs")"
  cd "$work" || exit 1
  "$wine" "$writer" guide.pdf || { echo "FAILED: the guide cannot be written"; exit 1; }
  "$wine" "$programs/titlesmith-cli.exe" names guide.pdf --hour 1 --separator 'é' >names.txt
  check "titlesmith-cli names exits 0" 0 "$?"
  names="$(tr -d '\r' <names.txt)"
  want="$(sed -n '/^\[names\]$/,/^\[/p' "$expected" | sed '1d;/^\[/d;/^$/d')"
  check "the sample guide's names, as the Linux build gives them" "$want" "$names"
  ;;
installer)
  folder="$WINEPREFIX/drive_c/Program Files/Titlesmith"
  menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Titlesmith"
  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Titlesmith'
  has_key() { "$wine" reg query "$key" >/dev/null 2>&1 && echo yes || echo no; }
  install() { "$wine" "$setup" /S; local s=$?; "$wineserver" -w; return $s; }
  uninstall() { "$wine" 'C:\Program Files\Titlesmith\Uninstall.exe' /S; local s=$?; "$wineserver" -w; return $s; }

  install; check "the installer exits 0" 0 "$?"
  check "Program Files holds the zip's files and the uninstaller" \
    "$(printf '%s\nUninstall.exe\n' "$(listing "$stage")" | LC_ALL=C sort)" "$(listing "$folder")"
  want_menu="Titlesmith のアンインストール.lnk
はじめにお読みください.lnk"
  [ -f "$stage/titlesmith.exe" ] && want_menu+=$'\nTitlesmith.lnk'
  [ -f "$stage/pastematch.exe" ] && want_menu+=$'\nPastematch.lnk'
  [ -f "$stage/titlesmith-cli.exe" ] && want_menu+=$'\ntitlesmith-cli (コマンドプロンプト).lnk'
  check "the Start menu entries" "$(printf '%s\n' "$want_menu" | LC_ALL=C sort)" "$(listing "$menu")"
  check "the uninstall entry" yes "$(has_key)"
  "$wine" 'C:\Program Files\Titlesmith\titlesmith-cli.exe' --version >/dev/null
  check "the installed titlesmith-cli starts" 0 "$?"

  uninstall; check "the uninstaller exits 0" 0 "$?"
  check "nothing is left under Program Files" no "$([ -e "$folder" ] && echo yes || echo no)"
  check "nothing is left in the Start menu" no "$([ -e "$menu" ] && echo yes || echo no)"
  check "no uninstall entry is left" no "$(has_key)"

  # A user's own files: a settings file written in the program's folder and
  # a run's journal stay; only they stay.
  install; check "the installer exits 0 a second time" 0 "$?"
  printf '[Settings]\r\n' >"$folder/titlesmith.ini"
  journals="$(compgen -G "$WINEPREFIX/drive_c/users/*/AppData/Local" | head -1)/Kirivox Renamer/runs"
  mkdir -p "$journals" && printf 'a journal' >"$journals/night.journal"
  uninstall; check "the uninstaller exits 0 a second time" 0 "$?"
  check "the user's settings file alone is left in the folder" "titlesmith.ini" "$(listing "$folder")"
  check "the user's journal is left" "a journal" "$(cat "$journals/night.journal" 2>/dev/null)"
  ;;
*) echo "dist_test.sh: no mode $mode" >&2; exit 2 ;;
esac
finish
