#!/bin/sh
# without_lame.sh COMMAND [ARG...]: runs the command as on a machine where
# LAME (libmp3lame.so.0) was never installed: the library is emptied for the
# command alone (tests/support/without_file.sh), so the dynamic loader finds
# it but cannot load it; the rest of the system is untouched. Needs the
# superuser, or user namespaces for "unshare -r".
set -eu
lib=$(ldconfig -p | awk '/libmp3lame\.so\.0 /{print $NF; exit}')
if [ -z "$lib" ]; then
  exec "$@"  # not installed at all: the command runs as it is
fi
exec "$(dirname "$0")/../../support/without_file.sh" "$lib" "$@"
