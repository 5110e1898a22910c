#!/bin/sh
# without_file.sh FILE COMMAND [ARG...]: runs the command with FILE turned
# into an empty file, as if it were broken or missing, in a mount namespace
# of its own (an empty file bound over it); the rest of the system is
# untouched. Needs the superuser, or user namespaces for "unshare -r".
set -eu
file=$(readlink -f "$1")
shift
if [ "$(id -u)" = 0 ]; then unshare="unshare -m"; else unshare="unshare -rm"; fi
exec $unshare --propagation private sh -c '
  set -eu
  empty=$(mktemp)
  mount --bind "$empty" "$1"
  rm -f "$empty"
  shift
  exec "$@"' sh "$file" "$@"
