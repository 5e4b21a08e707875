#!/usr/bin/env bash
# closed_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: standard streams that the caller left
# closed.
source "$(dirname "$0")/common.sh"

# A standard stream that the caller left closed is given to none of the files that vxcam opens, so
# that no line of vxcam's, nor the library's log (asked for here), lands in the picture: a run that
# fails leaves the old file as it was, and one that writes leaves its picture alone in the file,
# new or replaced, through a draft or in place. One whose line is lost to a closed standard output
# fails, as to a full one.
# A file of another user in a folder that the user may not write is written in place.
in_place=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && getent group nogroup users >/dev/null; then
  chmod 755 "$folder"
  mkdir shut
  in_place=(setpriv --reuid=nobody --regid=nogroup --groups=users)
fi
# CLOSED OUT STATUS WRITTEN COMMAND (its words joined by commas) SAID (on the streams left open; -
# for nothing). OUT is new.jpg, old.jpg, which holds grey.jpg, in_place, another user's old.jpg, or
# a device (WRITTEN -), which a closed stream does not stand for; a name of the closed stream, as
# /dev/stderr, opens nothing.
while read -r closed out status written command said; do
  as=()
  case $out in
    new.jpg) rm -f new.jpg ;;
    old.jpg) cp grey.jpg old.jpg ;;
    in_place)
      [ ${#in_place[@]} != 0 ] || continue
      out=shut/old.jpg as=("${in_place[@]}")
      cp grey.jpg $out
      chown nobody:nogroup $out
      ;;
  esac
  [ $written = not ] || "${vxcam[@]}" ${command//,/ } -o reference.jpg >/dev/null 2>&1 || [ $? = 2 ]
  status_now=0
  VXCAM_VERBOSE=1 closing "$closed" "${as[@]}" "${vxcam[@]}" ${command//,/ } -o $out >said 2>&1 </dev/null ||
    status_now=$?
  case $written in
    -) ;;
    not) if [ $out = new.jpg ]; then [ ! -e new.jpg ]; else cmp -s $out grey.jpg; fi ;;
    whole) cmp -s $out reference.jpg ;;
  esac && [ $status_now = $status ] && if [ "$said" = - ]; then [ ! -s said ]; else grep -qF -- "$said" said; fi &&
    [ -z "$(compgen -G '.vxcam.*'; compgen -G 'shut/.vxcam.*')" ] || {
    echo "vxcam ${command//,/ } -o $out, with $closed closed: status $status_now, and: $(cat said)"
    exit 1
  }
done <<'CASES'
2 old.jpg 1 not copy,none.jpg -
2 in_place 1 not copy,none.jpg -
0,1,2 old.jpg 1 not copy,none.jpg -
0 old.jpg 1 not copy,- vxcam: cannot read standard input: Bad file descriptor
2 new.jpg 0 whole copy,small.jpg Wrote new.jpg (
2 old.jpg 0 whole copy,small.jpg Wrote old.jpg (
2 in_place 0 whole copy,small.jpg Wrote shut/old.jpg (
2 old.jpg 2 whole hdr,small.jpg,small.jpg Wrote old.jpg (
2 old.jpg 0 whole burst,in.jpg,once.jpg Wrote old.jpg (
2 old.jpg 2 whole beautify,grey.jpg Wrote old.jpg (
1,2 new.jpg 1 whole copy,small.jpg -
0,1,2 old.jpg 1 whole copy,small.jpg -
0,1,2 in_place 1 whole copy,small.jpg -
1 old.jpg 1 whole copy,small.jpg vxcam: wrote old.jpg, but cannot say so: Bad file descriptor
2 /dev/null 0 - copy,small.jpg Wrote /dev/null (
2 /dev/stderr 1 - copy,small.jpg -
CASES

# Standard input closed is held too, so that the output's folder, opened as the output is made
# ready, does not take its place and is not read as the picture.
mkdir beside
expect 1 'cannot read standard input: Bad file descriptor' copy - -o beside/bad.jpg <&-
# Without /proc, a closed standard stream is held by /dev/null, so that the old file, opened as the
# output is made ready, does not take its place: the library's log, which goes there, does not land
# in it. (Sanitizers and emulators need /proc themselves.)
if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]] && [ "$(id -u)" = 0 ] &&
  unshare -m sh -c 'mount -t tmpfs none /proc' 2>/dev/null; then
  cp grey.jpg unseen.jpg && ln -f unseen.jpg seen.jpg
  status=0
  unshare -m sh -c 'mount -t tmpfs none /proc && exec "$@"' - env VXCAM_VERBOSE=1 \
    "${vxcam[@]}" copy in.jpg -o unseen.jpg >said 2>&- || status=$?
  if [ $status != 0 ] || ! cmp -s unseen.jpg once.jpg || ! cmp -s seen.jpg grey.jpg; then
    echo "without /proc, with standard error closed: status $status, the old file" \
      "$(cmp -s seen.jpg grey.jpg && echo whole || echo changed), and: $(cat said)"
    exit 1
  fi
else
  echo "skipped a closed standard stream without /proc: that needs root, a mount namespace, and a" \
    "build that runs without a sanitizer or an emulator"
fi
