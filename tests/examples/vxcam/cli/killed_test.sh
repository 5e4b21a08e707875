#!/usr/bin/env bash
# killed_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: a run that is killed, which leaves the
# old file whole or the new picture whole.
source "$(dirname "$0")/common.sh"

# A run that is killed, as the system's out-of-memory killer kills it, leaves the old file whole and
# no draft: the new picture takes a name only once it is whole, to be renamed over the old file at
# once. A kill between the two, which a busy machine may stretch, can leave only the whole picture.
# Each of ten bursts of ten large frames is killed at a moment drawn from the length of one run;
# like the interruptions, without an emulator.
if [ $# = 3 ]; then
  mkdir killed
  frames=()
  for level in 40 60 80 100 120 140 160 180 200 220; do
    [ -e frame$level.jpg ] || "${flat_jpeg[@]}" 3000 2000 $level frame$level.jpg
    frames+=(frame$level.jpg)
  done
  started=${EPOCHREALTIME/./}
  "${vxcam[@]}" burst "${frames[@]}" -o killed/whole.jpg >/dev/null
  took=$((${EPOCHREALTIME/./} - started))
  for _ in {1..10}; do
    cp grey.jpg killed/old.jpg
    "${program[@]}" burst "${frames[@]}" -o killed/old.jpg >/dev/null 2>&1 &
    at=$(((RANDOM << 15 | RANDOM) % took))
    sleep "$((at / 1000000)).$(printf %06d $((at % 1000000)))"
    kill -KILL $! 2>/dev/null || true
    { wait $!; } 2>/dev/null || true
    left=$(compgen -G 'killed/.vxcam.*' || true)
    if [ -n "$left" ] && ! cmp -s "$left" killed/whole.jpg ||
      ! { cmp -s killed/old.jpg grey.jpg || cmp -s killed/old.jpg killed/whole.jpg; }; then
      echo "vxcam burst killed $at us into a run of $took us left ${left:-no draft}" \
        "($(wc -c <"${left:-/dev/null}") bytes) beside $(stat -c %s killed/old.jpg) bytes of old.jpg"
      exit 1
    fi
    rm -f $left
  done
fi
