#!/usr/bin/env bash
# resources_test.sh WINDRES VERSION VERSION_TEXT PROGRAM.exe[:icon]...
# What a program file's properties show on Windows: its version information
# (the file version VERSION as four numbers, the product version text, the
# Japanese language) and, for a program marked :icon, an icon group with
# every size the window icon has (16 to 128 pixels), read back from the
# linked .exe with windres.
set -uo pipefail
windres="$1" version="$2" text="$3"
shift 3
failures=0
check() {  # check WHAT PATTERN TEXT
  if grep -qE -- "$2" <<<"$3"; then echo "ok: $1"; else echo "FAILED: $1 (no match for $2)"; failures=$((failures + 1)); fi
}
commas="$(printf '%s' "$version" | awk -F. '{printf "%d, %d, %d, %d", $1, $2, $3, $4}')"
for arg in "$@"; do
  exe="${arg%:icon}"
  name="$(basename "$exe")"
  rc="$("$windres" -i "$exe" -J coff -O rc 2>&1)"
  check "$name: file version $version" "FILEVERSION $commas" "$rc"
  check "$name: product version \"$text\"" "VALUE \"ProductVersion\", \"$text\"" "$rc"
  check "$name: its own file name" "VALUE \"OriginalFilename\", \"$name\"" "$rc"
  check "$name: Japanese strings" 'VALUE "Translation", 0x411, 1200' "$rc"
  if [ "$arg" != "$exe" ]; then
    check "$name: an icon group of six sizes" 'Has 6 elements' "$rc"
    for size in 020 030 040 060 100 200; do  # 16, 24, 32, 48, 64, 128 in octal, as windres writes them
      check "$name: the icon at $((8#$size)) pixels" "\"\\\\$size\\\\$size\\\\000\\\\000\", 1, 32" "$rc"
    done
  else
    check "$name: no icon" '^0$' "$(grep -c RT_GROUP_ICON <<<"$rc")"
  fi
done
if [ "$failures" -ne 0 ]; then echo "$failures check(s) FAILED"; exit 1; fi
echo "resources: every check passed"
