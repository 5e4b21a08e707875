#!/usr/bin/env bash
# killed_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: a run that is killed, which leaves the
# old file whole or the new picture whole.
source "$(dirname "$0")/common.sh"

# A run that is killed, as the system's out-of-memory killer kills it, leaves the old file whole and
# no draft: the new picture takes a name only once it is whole, to be renamed over the old file at
# once. A kill between the two, which a busy machine may stretch, can leave only the whole picture.
# A burst of ten frames is killed as its main thread, which alone writes the file, enters each call
# that names the folder or a file in it, and so before and after each step by which the folder
# changes: strace, which follows that thread alone, finds the calls in a run of its own, and sends
# the kill in the next ones. Like the interruptions, without an emulator.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  mkdir killed
  frames=()
  for level in 40 60 80 100 120 140 160 180 200 220; do
    "${flat_jpeg[@]}" 640 480 $level frame$level.jpg
    frames+=(frame$level.jpg)
  done
  "${vxcam[@]}" burst "${frames[@]}" -o killed/whole.jpg >/dev/null
  # traced STRACE_OPTION...: a run of the burst onto killed/old.jpg under strace, in a time limit.
  traced() {
    cp grey.jpg killed/old.jpg
    timeout --verbose -k 10 100 strace -qq "$@" env LSAN_OPTIONS=detect_leaks=0 "${program[@]}" \
      burst "${frames[@]}" -o killed/old.jpg >/dev/null 2>&1
  }
  traced -y -o probe
  # CALL NTH: each call that names the folder, and which of the thread's calls of that name it is,
  # counted from 1.
  awk -v folder="$folder/killed" '
    { call = substr($0, 1, index($0, "(") - 1); nth[call]++ }
    call != "execve" && (index($0, folder "/") || index($0, folder ">") || index($0, "\"killed/")) {
      print call, nth[call]
    }' probe >calls
  grep -q '^renameat' calls
  while read -r call nth; do
    status=0
    traced -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$nth" || status=$?
    left=$(compgen -G 'killed/.vxcam.*' || true)
    if [ $status != $((128 + $(kill -l KILL))) ] ||
      { [ -n "$left" ] && ! cmp -s "$left" killed/whole.jpg; } ||
      ! { cmp -s killed/old.jpg grey.jpg || cmp -s killed/old.jpg killed/whole.jpg; }; then
      echo "vxcam burst killed as it entered its call $nth of $call: status $status, and it left" \
        "${left:-no draft} ($(wc -c <"${left:-/dev/null}") bytes)" \
        "beside $(stat -c %s killed/old.jpg) bytes of old.jpg"
      exit 1
    fi
    rm -f $left
  done <calls
else
  echo "skipped runs that are killed: they need strace, and no emulator"
fi
