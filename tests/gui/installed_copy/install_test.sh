#!/usr/bin/env bash
# Installs the build into a temporary root as the package does (cmake
# --install --prefix ROOT/usr) and checks what a user's system gets: exactly
# the files of the package, desktop entries and AppStream data that the
# validators pass and that name what is installed, manual pages that man
# reads without a warning, titlesmith-cli's page covering every command and
# option of its --help, and one version everywhere.
#
# usage: install_test.sh BUILD_DIR APPSTREAM_ID PROGRAM_VERSION PACKAGE_VERSION CHANGELOG
set -uo pipefail
build=$1 appstream_id=$2 program_version=$3 package_version=$4 changelog=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/titlesmith-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$root/usr" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

# Exactly these files: no sample guide, no settings file, no test programs.
cat >"$work/expected" <<EOF_FILES
usr/bin/pastematch
usr/bin/titlesmith
usr/bin/titlesmith-cli
usr/share/applications/pastematch.desktop
usr/share/applications/titlesmith.desktop
usr/share/doc/titlesmith/changelog.Debian.gz
usr/share/doc/titlesmith/copyright
usr/share/icons/hicolor/scalable/apps/pastematch.svg
usr/share/icons/hicolor/scalable/apps/titlesmith.svg
usr/share/lintian/overrides/titlesmith
usr/share/man/man1/pastematch.1.gz
usr/share/man/man1/titlesmith-cli.1.gz
usr/share/man/man1/titlesmith.1.gz
usr/share/metainfo/$appstream_id.metainfo.xml
EOF_FILES
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" >&2 || fail "the installed files differ from the package's list"

for program in titlesmith titlesmith-cli pastematch; do
  [ -x "$root/usr/bin/$program" ] || fail "$program is not executable"
  # An installed program finds its libraries on the system, not in the build.
  dynamic=$(readelf -d "$root/usr/bin/$program" 2>/dev/null)
  if grep -qE 'RPATH|RUNPATH' <<<"$dynamic"; then
    fail "$program carries a library path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
  fi
done

# Desktop entries: valid, in Japanese and English, in the right menus, and
# naming a program and an icon that are installed.
apps=$root/usr/share/applications
desktop-file-validate "$apps/titlesmith.desktop" "$apps/pastematch.desktop" >&2 || fail "desktop-file-validate"
check_entry() { # FILE PROGRAM CATEGORY
  local file=$apps/$1 key
  for key in 'Name' 'Name\[ja\]' 'Comment' 'Comment\[ja\]'; do
    grep -qE "^$key=.+" "$file" || fail "$1 has no $key"
  done
  grep -qx "Exec=$2" "$file" || fail "$1 does not start $2"
  grep -qx "Icon=$2" "$file" || fail "$1 does not show the $2 icon"
  grep -qE "^Categories=(.*;)?$3;" "$file" || fail "$1 is not in the $3 menu"
  LC_ALL=C.UTF-8 grep -qP '^Comment\[ja\]=.*[\x{3040}-\x{30ff}]' "$file" || fail "$1: the Japanese comment is not Japanese"
}
check_entry titlesmith.desktop titlesmith Audio
check_entry pastematch.desktop pastematch Utility
for icon in titlesmith pastematch; do
  svg=$root/usr/share/icons/hicolor/scalable/apps/$icon.svg
  xmllint --noout "$svg" 2>&1 >&2 || fail "$icon.svg is not well-formed"
  grep -q '<svg' "$svg" || fail "$icon.svg is not an SVG image"
done

# AppStream: valid, and every file it names is in the package.
metainfo=$root/usr/share/metainfo/$appstream_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli validate"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = titlesmith.desktop ] || fail "the AppStream data launches '$launchable'"
provided=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo" | LC_ALL=C sort | tr '\n' ' ')
[ "$provided" = "pastematch titlesmith titlesmith-cli " ] || fail "the AppStream data provides '$provided'"
grep -q '<screenshot type="default">' "$metainfo" || fail "the AppStream data has no screenshot"
grep -q '<project_license>' "$metainfo" || fail "the AppStream data names no licence"
grep -q "<release version=\"$program_version\"" "$metainfo" || fail "the AppStream data does not name release $program_version"

# Manual pages: man reads each one without a warning, and each is the page of
# its program.
for page in titlesmith pastematch titlesmith-cli; do
  file=$root/usr/share/man/man1/$page.1.gz
  [ "$(gzip -dc "$file" | head -c 4 | wc -c)" -eq 4 ] || fail "$page.1.gz is empty or not gzip"
  LC_ALL=C MANWIDTH=100 man --warnings --nh --nj -l "$file" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page.1.gz failed"
  [ -s "$work/$page.err" ] && fail "man -l $page.1.gz warns: $(cat "$work/$page.err")"
  grep -qE "^NAME" "$work/$page.txt" || fail "$page(1) has no NAME section"
  grep -qE "^ +$page - " "$work/$page.txt" || fail "$page(1) is not named $page"
done

# titlesmith-cli(1) is the whole --help: every command and every option, and
# the exit codes.
cli=$root/usr/bin/titlesmith-cli
"$cli" --help >"$work/help.txt" || fail "titlesmith-cli --help failed"
page=$work/titlesmith-cli.txt
commands=$(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' "$work/help.txt")
[ -n "$commands" ] || fail "no commands found in titlesmith-cli --help"
for command in $commands; do
  grep -qE "(^|[^a-z-])$command( |$)" "$page" || fail "titlesmith-cli(1) does not describe the command $command"
done
options=$(grep -oE -- '--[a-z][a-z0-9-]*' "$work/help.txt" | LC_ALL=C sort -u)
[ "$(echo "$options" | wc -l)" -ge 10 ] || fail "too few options found in --help: $options"
for option in $options --version; do
  grep -qF -- "$option" "$page" || fail "titlesmith-cli(1) does not mention $option"
done
grep -qE '^EXIT STATUS' "$page" || fail "titlesmith-cli(1) has no EXIT STATUS section"
# Each command's exit codes as its --help gives them, word for word (the
# page is read without hyphenation or justification, spaces squeezed).
flat() { tr -s ' \n\t' '   '; }
page_flat=$(flat <"$page")
sentences=0
while read -r sentence; do
  sentences=$((sentences + 1))
  grep -qF -- "$sentence" <<<"$page_flat" || fail "titlesmith-cli(1) lacks: $sentence"
done < <(flat <"$work/help.txt" | grep -oE 'Exit [^.]*\.')
[ "$sentences" -ge 4 ] || fail "only $sentences exit code sentences found in --help"

# One version: the program's, the package's changelog, the manual page's.
version=$("$cli" --version) || fail "titlesmith-cli --version failed"
case "$version" in
  "titlesmith-cli (Titlesmith) $program_version"|"titlesmith-cli (Titlesmith) $program_version "*) ;;
  *) fail "titlesmith-cli --version says '$version', the program's version is $program_version" ;;
esac
top=$(head -n1 "$changelog")
[ "$top" != "${top#titlesmith ($package_version) }" ] || fail "the changelog's latest entry is '$top', the package is $package_version"
gzip -dc "$root/usr/share/doc/titlesmith/changelog.Debian.gz" | cmp -s - "$changelog" || fail "the installed changelog is not the project's"
tail -n 2 "$page" | grep -qF "$program_version" || fail "titlesmith-cli(1) does not name version $program_version in its footer"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: installed files, desktop entries, AppStream data and manual pages"
