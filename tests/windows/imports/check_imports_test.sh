#!/usr/bin/env bash
# The import check (scripts/check-windows-imports) on real Windows programs:
# a program linked to a DLL of ours, planted.dll, and a plugin importing it,
# laid out as a shipped folder would be in the ways that matter.
#   check_imports_test.sh WORKDIR CHECKER PROGRAM PLANTED_DLL PLUGIN_DLL
set -uo pipefail
work="$1" checker="$2" program="$3" planted="$4" plugin="$5"
failures=0
# expect NAME STATUS PATTERN FOLDER: the check of FOLDER ends with STATUS
# (0 or 1) and prints a line matching PATTERN.
expect() {
  local out status
  out="$("$checker" "$4" 2>&1)"
  status=$?
  if [ "$status" -ne "$2" ] || ! printf '%s\n' "$out" | grep -qE "$3"; then
    echo "FAILED: $1 (status $status, wanted $2; output:)"
    printf '%s\n' "$out" | sed 's/^/  /'
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
folder() {  # folder NAME: a fresh empty folder
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  printf '%s' "$work/$1"
}

f="$(folder alone)"; cp "$program" "$f/"
expect "a program whose DLL is not shipped fails" 1 \
  "MISSING: uses_planted\.exe imports planted\.dll" "$f"

f="$(folder beside)"; cp "$program" "$planted" "$f/"
expect "a program with its DLL beside it passes" 0 "every import of 2 file" "$f"

f="$(folder upper)"; cp "$program" "$f/"; cp "$planted" "$f/PLANTED.DLL"
expect "names are compared as Windows does, without case" 0 "every import of 2 file" "$f"

f="$(folder below)"; cp "$program" "$f/"; mkdir "$f/plugins"; cp "$planted" "$f/plugins/"
expect "a DLL in a subfolder is not beside the program" 1 \
  "MISSING: uses_planted\.exe imports planted\.dll" "$f"

f="$(folder plugin)"; cp "$program" "$planted" "$f/"; mkdir "$f/platforms"; cp "$plugin" "$f/platforms/"
expect "a plugin's DLL is found beside the program" 0 "every import of 3 file" "$f"

f="$(folder plugin-alone)"; mkdir "$f/platforms"; cp "$plugin" "$f/platforms/"
expect "a plugin whose DLL is not shipped fails" 1 \
  "MISSING: platforms/planted_plugin\.dll imports planted\.dll" "$f"

f="$(folder empty)"
expect "a folder with nothing to check fails" 1 "no \.exe or \.dll" "$f"

f="$(folder not-pe)"; cp "$program" "$planted" "$f/"; echo "not a DLL" >"$f/broken.dll"
expect "a file that is no Windows DLL fails" 1 "broken\.dll: not readable" "$f"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) FAILED"; exit 1; fi
echo "import check: every case passed"
