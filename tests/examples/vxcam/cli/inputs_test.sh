#!/usr/bin/env bash
# inputs_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: what other writers make, and inputs that
# are no picture or are beyond a bound.
source "$(dirname "$0")/common.sh"

# Other writers' colours, progressions and endings. A file that lacks only its end marker is read
# whole; one cut short is not.
for kind in rgb cmyk progressive; do expect 0 "Wrote $kind-out.jpg" copy $kind.jpg -o $kind-out.jpg; done
head -c -2 in.jpg >unended.jpg
expect 0 'Wrote unended-out.jpg' copy unended.jpg -o unended-out.jpg
cmp unended-out.jpg once.jpg
head -c -2 progressive.jpg >unended.jpg
"${vxcam[@]}" copy unended.jpg -o unended-out.jpg >/dev/null
cmp unended-out.jpg progressive-out.jpg

# Inputs that are no picture.
mkdir folder.jpg
expect 1 'cannot read folder.jpg: Is a directory' copy folder.jpg -o bad.jpg
mkfifo endless.jpg
yes >endless.jpg &
writer=$!
expect 1 'cannot read endless.jpg: Not a JPEG file' copy endless.jpg -o bad.jpg
# A stream of unknown size is read no further than the largest file: this one is a JPEG header, and
# then comments that end only a little past that bound.
mkfifo comments.jpg
python3 -c '
import sys
comments = (b"\xff\xfe\xff\xff" + bytes(65533)) * 16
sys.stdout.buffer.write(b"\xff\xd8")
for _ in range(1250000000 // len(comments) + 2): sys.stdout.buffer.write(comments)
' >comments.jpg 2>/dev/null &
writer=$!
expect 1 'cannot read comments.jpg: larger than 1250000000 bytes' copy comments.jpg -o bad.jpg
# A file is held to the same rule, whatever its size: a picture followed by a hole past that bound
# is taken from a file as through a pipe, since what follows its end marker is not read, and such
# comments in a file (each a hole but for its marker and length) are refused.
cp once.jpg holed.jpg && truncate -s 1250000001 holed.jpg
expect 0 'Wrote from_file.jpg' copy holed.jpg -o from_file.jpg
expect 0 'Wrote from_pipe.jpg' copy - -o from_pipe.jpg < <(cat holed.jpg 2>/dev/null)
cmp from_file.jpg from_pipe.jpg
python3 -c '
with open("long_comments.jpg", "wb") as file:
    file.write(b"\xff\xd8")
    for _ in range(1250000000 // 65537 + 2):
        file.write(b"\xff\xfe\xff\xff")
        file.seek(65533, 1)
    file.truncate()
'
expect 1 'cannot read long_comments.jpg: larger than 1250000000 bytes' copy long_comments.jpg -o bad.jpg
rm holed.jpg long_comments.jpg

# Pictures beyond a bound, and enlargements beyond the library's, refused before the work.
"${flat_jpeg[@]}" 1 64 128 thin.jpg
expect 1 'cannot read thin.jpg: it is 1x64, where a picture is at least 2x2 pixels' copy thin.jpg -o bad.jpg
python3 -c '
import sys
picture = bytearray(open("grey.jpg", "rb").read())
at = picture.index(b"\xff\xc0") + 5
picture[at:at + 4] = (10002).to_bytes(2, "big") + (20000).to_bytes(2, "big")
open("vast.jpg", "wb").write(picture)
'
expect 1 'cannot read vast.jpg: it is 20000x10002: more than the 200 million pixels that are read' \
  copy vast.jpg -o bad.jpg
expect 1 'cannot read scans.jpg: it has more than 100 scans, where cameras and encoders write about 10' \
  hdr scans.jpg none.jpg -o bad.jpg
"${flat_jpeg[@]}" 16376 1000 128 wide.jpg
expect 1 'wide.jpg (16376x1000) at 4x would be 65504x4000, wider than a JPEG can be: 65,500 pixels' \
  burst --upscale 4 wide.jpg none.jpg -o bad.jpg
"${flat_jpeg[@]}" 64 2 128 low.jpg
expect 1 'low.jpg (64x2) is smaller than the library merges: 4 pixels a side' burst low.jpg none.jpg -o bad.jpg
# A burst's picture loses at least 3 rows and columns and is scaled back by one factor, which the
# shorter side sets, so the longer side loses as large a share: past 5 % the frames are refused.
# SIZE STATUS TEXT
while read -r size status text; do
  "${flat_jpeg[@]}" ${size%x*} ${size#*x} 128 frame.jpg
  out=bad.jpg
  [ "$status" = 1 ] || out=merged.jpg
  expect "$status" "$text" burst frame.jpg frame.jpg -o $out
done <<'CASES'
1000x4 1 frame.jpg (1000x4) is too thin to merge: the burst's picture would leave out 75 % of its width, where vxcam takes frames of at least 60 pixels a side, which lose at most 5 %
1000x10 1 frame.jpg (1000x10) is too thin to merge: the burst's picture would leave out 30 % of its width
58x1000 1 frame.jpg (58x1000) is too thin to merge: the burst's picture would leave out 5.17 % of its height
1000x60 0 Wrote merged.jpg
4000x64 0 Wrote merged.jpg
1000x800 0 Wrote merged.jpg
CASES
"${flat_jpeg[@]}" 8192 8194 128 large.jpg
expect 1 'large.jpg (8192x8194) at 4x would be 32768x32776, larger than the library merges: 1,073,741,823 pixels' \
  burst --upscale 4 large.jpg none.jpg -o bad.jpg
# Each bound at its edge. An odd side is read one shorter, so that 3 pixels are under the 4 that
# the merge needs; an enlargement to a side of exactly 65,500 is made, so vxcam reads on, and one
# to 2^30 pixels, one past the library's bound, is not.
# (expect takes a failure for one line, where the odd side is named in a line of its own.)
for size in 3x3 64x3 3x64; do
  "${flat_jpeg[@]}" ${size%x*} ${size#*x} 128 tiny.jpg
  status=0
  "${vxcam[@]}" burst tiny.jpg none.jpg -o bad.jpg >said 2>&1 || status=$?
  if [ $status != 1 ] || compgen -G 'bad.jpg*' >/dev/null ||
    ! grep -q '^vxcam: tiny.jpg ([0-9x]*) is smaller than the library merges: 4 pixels a side$' said; then
    echo "vxcam burst of $size pictures: status $status, and: $(cat said)"
    exit 1
  fi
done
"${flat_jpeg[@]}" 32750 60 128 widest.jpg
expect 1 'cannot read none.jpg' burst --upscale 2 widest.jpg none.jpg -o bad.jpg
"${flat_jpeg[@]}" 8192 8192 128 square.jpg
expect 1 'square.jpg (8192x8192) at 4x would be 32768x32768, larger than the library merges: 1,073,741,823 pixels' \
  burst --upscale 4 square.jpg none.jpg -o bad.jpg
# A burst whose frames the service would not hold, or too thin, is refused from the first one's
# header, before any is decoded: here a header that says 10000x8334, or 10000x8332, over the data
# of grey.jpg, which is read only once a burst of that size is taken. Eight frames of 12000x9000, a
# phone's, hold more. A side one under the least is refused as thin; an odd one is read one shorter.
# SIZE COUNT TEXT
while read -r size count text; do
  python3 -c '
import sys
picture = bytearray(open("grey.jpg", "rb").read())
at = picture.index(b"\xff\xc0") + 5
width, height = map(int, sys.argv[1].split("x"))
picture[at:at + 4] = height.to_bytes(2, "big") + width.to_bytes(2, "big")
open("held.jpg", "wb").write(picture)
' "$size"
  expect 1 "$text" burst $(printf 'held.jpg %.0s' $(seq "$count")) -o bad.jpg
done <<'CASES'
10000x8334 10 10 frames of 10000x8334 hold 1,250,100,000 bytes, more than the 1,250,000,000 that the service takes in one job
10000x8332 10 cannot read held.jpg: Corrupt JPEG data
12000x9000 8 8 frames of 12000x9000 hold 1,296,000,000 bytes, more than the 1,250,000,000 that the service takes in one job
12000x9000 7 cannot read held.jpg: Corrupt JPEG data
1000x59 2 held.jpg (1000x58) is too thin to merge: the burst's picture would leave out 5.17 % of its width
1000x60 2 cannot read held.jpg: Corrupt JPEG data
CASES
