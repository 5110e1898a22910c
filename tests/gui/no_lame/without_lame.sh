#!/bin/sh
# without_lame.sh COMMAND [ARG...]: runs the command as on a machine where
# LAME (libmp3lame.so.0) was never installed. In a mount namespace of its own
# an empty file is bound over the library, so the dynamic loader finds it but
# cannot load it; the rest of the system is untouched. Needs the superuser, or
# user namespaces for "unshare -r".
set -eu
lib=$(ldconfig -p | awk '/libmp3lame\.so\.0 /{print $NF; exit}')
if [ -z "$lib" ]; then
  exec "$@"  # not installed at all: the command runs as it is
fi
real=$(readlink -f "$lib")
if [ "$(id -u)" = 0 ]; then unshare="unshare -m"; else unshare="unshare -rm"; fi
exec $unshare --propagation private sh -c '
  set -eu
  empty=$(mktemp)
  mount --bind "$empty" "$1"
  rm -f "$empty"
  shift
  exec "$@"' sh "$real" "$@"
