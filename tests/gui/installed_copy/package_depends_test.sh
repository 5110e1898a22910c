#!/usr/bin/env bash
# The Debian package brings what the windows load at run time and that no
# library dependency names (dpkg-shlibdeps cannot see them): the Japanese
# Gothic font the program's font falls back to, and Qt's Japanese
# translation of its own texts. Each file, as this machine has it, belongs to
# a package that the package's Depends names. The window icons are PNG
# pictures inside the programs: the package does not ask for Qt's SVG plugin.
#
# usage: package_depends_test.sh BUILD_DIR
set -uo pipefail
build=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

config=$build/CPackConfig.cmake
[ -f "$config" ] || { echo "FAIL: no $config" >&2; exit 1; }
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$config")
echo "Depends (beside the libraries): $depends"

# The package that owns a file, by dpkg's own record.
owner() { dpkg -S "$(readlink -f "$1")" 2>/dev/null | head -n1 | sed 's/:.*//; s/,.*//'; }
depends_on() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }

font=$(fc-match -f '%{file}' 'IPAPGothic')
case "$font" in
  *ipag*|*IPAG*|*ipa*) ;;
  *) fail "IPAPGothic is not on this machine (fc-match gives '$font')" ;;
esac
font_package=$(owner "$font")
[ -n "$font_package" ] || fail "no package owns $font"
depends_on "$font_package" || fail "the package does not depend on $font_package, which brings the Japanese font $font"

translation=/usr/share/qt6/translations/qtbase_ja.qm
translation_package=""
if [ -f "$translation" ]; then
  translation_package=$(owner "$translation")
  [ -n "$translation_package" ] || fail "no package owns $translation"
  depends_on "$translation_package" ||
    fail "the package does not depend on $translation_package, which brings Qt's Japanese texts $translation"
else
  fail "Qt's Japanese translation $translation is not on this machine"
fi
depends_on libqt6svg6 && fail "the package depends on libqt6svg6, which no program of it loads"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "PASS: the package depends on $font_package and $translation_package"
