# Sourced by the Windows build's scripts (install-windows-deps,
# build-windows-qt): fetching Debian source packages with apt-get source.
#
# Fetching them needs a deb-src line for the Debian archive this machine
# already installs from: add_source_lines adds one (in a file of its own,
# /etc/apt/sources.list.d/titlesmith-windows-src.sources) only when no deb-src
# line is there yet. Expects SUDO ("" or "sudo") and sets updated=yes once
# apt-get update has run.

updated="${updated:-no}"

add_source_lines() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  local out=/etc/apt/sources.list.d/titlesmith-windows-src.sources tmp
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Only the stanzas of Debian's own archives.
    awk 'BEGIN { RS=""; ORS="\n\n" } /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb +[^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      while read -r _ uri suite comps; do
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$comps"
      done >>"$tmp"
  fi
  if [ ! -s "$tmp" ]; then rm -f "$tmp"; echo "no Debian archive found for deb-src" >&2; return 1; fi
  $SUDO install -m 644 "$tmp" "$out"
  rm -f "$tmp"
  updated=no
}

# fetch_source DIR PACKAGE[=VERSION]: unpacks the source package into
# DIR/PACKAGE-*/ (nothing to do when one is there).
fetch_source() {
  local dir="$1" spec="$2" name="${2%%=*}"
  mkdir -p "$dir"
  if compgen -G "$dir/$name-[0-9]*/" >/dev/null; then return 0; fi
  add_source_lines || return 1
  if [ "$updated" = no ]; then $SUDO apt-get update -q; updated=yes; fi
  (cd "$dir" && apt-get source -q "$spec")
}
