#!/usr/bin/env bash
# merges_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: a merge that fails, and says why; the
# frames that hdr keeps of many, and the memory that it holds for them; and pictures of different
# sizes, which are not merged.
source "$(dirname "$0")/common.sh"

# A merge that fails says why where vxcam can tell: here the size, which flat pictures of 64 pixels
# a side have, though they cannot be merged either.
expect 2 'but the merge failed: it shows small.jpg as it came; HDR merges pictures of at least 64 pixels a side.' \
  hdr small.jpg small.jpg -o h.jpg
"${flat_jpeg[@]}" 64 64 128 least.jpg
expect 2 'but the merge failed: it shows least.jpg as it came.' hdr least.jpg least.jpg -o h.jpg
expect 2 'but the merge failed' hdr grey.jpg grey.jpg -o h.jpg
# The library's log is shown only when asked for, with a true value.
VXCAM_VERBOSE=1 "${vxcam[@]}" hdr small.jpg small.jpg -o h.jpg >said 2>&1 || [ $? = 2 ]
grep -q '^E/VXCAMERA_HDR: ' said
VXCAM_VERBOSE=0 expect 2 'but the merge failed' hdr small.jpg small.jpg -o h.jpg
expect 2 'but no face was retouched: it shows the input as it came' beautify grey.jpg -o b.jpg

# hdr keeps only the darkest and the brightest frame, and merges them as it did of all the frames.
for gain in 0.6 0.8 1.3; do "${recode_jpeg[@]}" in.jpg "gain$gain.jpg" "gain:$gain"; done
"${vxcam[@]}" hdr gain0.6.jpg gain1.3.jpg -o pair.jpg >/dev/null
expect 0 'Wrote four.jpg' hdr gain0.8.jpg gain1.3.jpg gain0.6.jpg in.jpg -o four.jpg
cmp four.jpg pair.jpg
"${flat_jpeg[@]}" 640 480 60 dark.jpg
"${flat_jpeg[@]}" 640 480 200 light.jpg
expect 2 'but the merge failed: it shows dark.jpg as it came' hdr grey.jpg dark.jpg light.jpg -o h.jpg
# Of frames of one brightness, the first is kept as the darkest, as the module takes it.
cp grey.jpg grey_again.jpg
cp grey.jpg grey_once_more.jpg
for last in grey_once_more.jpg light.jpg; do
  expect 2 'but the merge failed: it shows grey.jpg as it came' hdr grey.jpg grey_again.jpg $last -o h.jpg
done
# Of ten frames it holds about as much as of two, where holding all would take eight frames more.
# (ldd's output is read whole: a grep -q that quits at its match would end ldd by SIGPIPE, which
# pipefail takes for "not found".)
if [ $# = 3 ] && [[ $(ldd "$1") != *libasan* ]]; then
  for level in 40 60 80 100 120 140 160 180 200 220; do
    "${flat_jpeg[@]}" 3000 2000 $level frame$level.jpg
  done
  peak() {
    /usr/bin/time -f %M -o peak "${vxcam[@]}" hdr "$@" -o peak.jpg >/dev/null 2>&1 || true
    tail -1 peak
  }
  two=$(peak frame40.jpg frame220.jpg)
  ten=$(peak frame*.jpg)
  frame=$((3000 * 2000 * 3 / 2 / 1024))
  if [ "$ten" -gt $((two + 2 * frame)) ]; then
    echo "hdr of ten frames peaks at $ten kB, of two at $two kB"
    exit 1
  fi
fi

"${flat_jpeg[@]}" 512 344 128 lower.jpg
expect 1 'lower.jpg (512x344) is not the size of in.jpg (512x600)' hdr in.jpg lower.jpg -o bad.jpg
