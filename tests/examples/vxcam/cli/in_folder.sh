#!/usr/bin/env bash
# in_folder.sh PART ARGUMENT...: runs PART with its arguments in a new folder under TMPDIR, which is
# the part's TMPDIR, and removes the folder once the part has ended, however it ended. ctest ends a
# part that passes its time limit by SIGKILL to the part and to every process that it started, which
# no trap outlives: so a remover outside that tree waits until none of the part's processes is left
# holding the pipe that each inherits, and then removes the folder.
set -euo pipefail

# remove FOLDER: removes FOLDER and all below it, however deep, where a part may have left a folder
# append-only or immutable, or one that its owner may not enter or change.
remove() {
  [ -e "$1" ] || return 0
  rm -rf -- "$1" 2>/dev/null && return
  find "$1" -depth \( -type d -o -type f \) -execdir chattr -a -i -- {} + 2>/dev/null || true
  chmod -R u+rwx -- "$1" 2>/dev/null || true
  rm -rf -- "$1"
}

folder=$(mktemp -d "${TMPDIR:-/tmp}/vxcam_test.XXXXXX")
# Other users, as which some parts run vxcam, reach the part's own folder through this one.
chmod 711 "$folder"
# The remover reads until the pipe has no writer left, with nothing of ctest's open. The part starts
# only once the remover has left this tree: its first process, waited for here, ends as soon as it
# has started it.
exec {part_runs}> >(exec setsid --fork bash -c "$(declare -f remove)"'
  cat >/dev/null
  remove "$0"' "$folder" >/dev/null 2>&1)
wait $!
status=0
TMPDIR=$folder "$@" || status=$?
exec {part_runs}>&-
remove "$folder"
exit $status
