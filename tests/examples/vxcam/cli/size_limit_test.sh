#!/usr/bin/env bash
# size_limit_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: the limit on a file's size, known
# before a byte is written, and files past 2 GiB.
source "$(dirname "$0")/common.sh"

# A limit on a file's size (ulimit -f; here the soft one, which is the one that holds) is known
# before a byte is written: a picture past it is refused in a line that names the limit, and the old
# file is left as it was, with no draft beside it; one that reaches the limit exactly is written. So
# is standard output where it is a regular file, counted from where it stands there: at its end for
# >>, past what the shell wrote first for >. A device has no such limit.
# LIMIT (KB) OUT AHEAD STATUS: OUT is old.jpg, a device, or - sent by > or >> to old.jpg or the file
# named after them; AHEAD is what old.jpg held (for >, what the shell wrote first): a file, nothing
# (-), or as many bytes as leave the picture room to the limit exactly (room) or one byte short of
# it (room-1)
size=$(stat -c %s once.jpg)
while read -r limit out ahead status; do
  case $ahead in
    -) : >ahead ;;
    room) head -c $((limit * 1024 - size)) /dev/zero >ahead ;;
    room-1) head -c $((limit * 1024 - size + 1)) /dev/zero >ahead ;;
    *) cp "$ahead" ahead ;;
  esac
  rm -f old.jpg
  [ "$ahead" = - ] || [ "$out" = '>' ] || cp ahead old.jpg
  from=
  [[ $out != '>'* || ! -s ahead ]] || from=" from byte $(stat -c %s ahead)"
  name=$out to=$out via= how=${out%%[!>]*} file=${out#"$how"}
  [ -z "$how" ] || name='standard output' to=- via="to_file $how ${file:-old.jpg}"
  text="Wrote $name ($size bytes)"
  [ "$status" = 0 ] ||
    text="cannot write $name: File too large: $size bytes$from would pass the limit of $((limit * 1024)) bytes on a file's size"
  (ulimit -S -f "$limit" && run=$via expect "$status" "$text" copy in.jpg -o "$to")
  [ "$status" != 0 ] || cat once.jpg >>ahead
  case $out in
    *dev*) [ ! -e old.jpg ] ;;
    old.jpg) if [ "$ahead" = - ]; then [ ! -e old.jpg ]; else cmp -s old.jpg ahead; fi ;;
    *) cmp -s old.jpg ahead ;;
  esac || { echo "vxcam copy in.jpg -o $out under ulimit -f $limit, after $ahead, left old.jpg wrong"; exit 1; }
done <<'CASES'
1 old.jpg - 1
1 old.jpg grey.jpg 1
1 > - 1
140 >> cut.jpg 1
140 >> room 0
140 > room-1 1
1 /dev/null - 0
1 >/dev/null - 0
CASES

# A file past 2 GiB, where offsets would not fit in 32 bits, is read, appended to as standard output,
# weighed against the limit on a file's size from its end, and replaced as any other.
big=$((2200 << 20)) once=$(stat -c %s once.jpg)
if (ulimit -f unlimited) 2>/dev/null && truncate -s $big big.jpg 2>/dev/null; then
  status=0
  (ulimit -f $(((big + once / 2) >> 10)) && exec "${vxcam[@]}" copy in.jpg -o - >>big.jpg 2>said) ||
    status=$?
  if [ $status != 1 ] || ! grep -q 'File too large' said || [ "$(stat -c %s big.jpg)" != $big ]; then
    echo "vxcam copy -o - >>big.jpg past ulimit -f: status $status, $(stat -c %s big.jpg) bytes: $(cat said)"
    exit 1
  fi
  (ulimit -f unlimited && exec "${vxcam[@]}" copy in.jpg -o - >>big.jpg 2>said) ||
    { echo "vxcam copy -o - >>big.jpg: $(cat said)"; exit 1; }
  [ "$(stat -c %s big.jpg)" = $((big + once)) ] && tail -c $once big.jpg | cmp - once.jpg
  (ulimit -f unlimited && expect 0 'Wrote big.jpg' copy in.jpg -o big.jpg)
  cmp big.jpg once.jpg
  # A picture followed by a hole that ends past 2 GiB.
  truncate -s $big big.jpg
  (ulimit -f unlimited && expect 0 'Wrote read.jpg' copy big.jpg -o read.jpg)
  "${vxcam[@]}" copy once.jpg -o twice.jpg >/dev/null
  cmp read.jpg twice.jpg
  rm big.jpg
else
  echo "skipped a file past 2 GiB: this file system or ulimit -f does not let one be made"
fi
