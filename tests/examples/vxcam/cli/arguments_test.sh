#!/usr/bin/env bash
# arguments_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: words that vxcam refuses, and
# pictures that it cannot read.
source "$(dirname "$0")/common.sh"

expect 1 'no command'
expect 1 'unknown command' frob
expect 1 'usage' copy in.jpg
expect 1 'too many pictures: copy takes one; usage' copy in.jpg in.jpg -o bad.jpg
expect 1 'too many pictures: burst takes at most 10; usage' burst {,,,,,,,,,,}in.jpg -o bad.jpg
expect 1 'unknown option --level' copy --level 3 in.jpg -o bad.jpg
expect 1 '-o is given twice' copy in.jpg -o bad.jpg -o bad.jpg
expect 1 '--level is given twice' beautify --level 1 --level 2 in.jpg -o bad.jpg
run='on_terminal 1' expect 1 'standard output is a terminal' copy in.jpg -o -
expect 1 'unknown sensor imx289; --sensor is one of imx298, ' beautify --sensor imx289 in.jpg -o bad.jpg
expect 1 'sensor ov8858 has 5 levels, counted from 0' beautify --sensor ov8858 --level 5 in.jpg -o bad.jpg
expect 1 'cannot read none.jpg' copy none.jpg -o bad.jpg
expect 1 'cannot read cut.jpg: it is cut short' copy cut.jpg -o bad.jpg
# A picture with one byte of its data changed is refused by every command: damage that the decoder
# finds only at the end marker, and a code that no table holds, of which the decoder says nothing
# when it is given the file in large pieces.
while read -r at text; do
  damaged "$at"
  for command in copy 'hdr in.jpg' burst beautify; do
    expect 1 "$text" $command damaged.jpg -o bad.jpg
    grep -qF 'cannot read damaged.jpg: Corrupt JPEG data: ' said || {
      echo "vxcam $command damaged.jpg: $(cat said)"
      exit 1
    }
  done
# How many bytes lie before the marker depends on how far the decoder had read ahead, which differs
# between its builds for the two machines.
done <<'CASES'
30006 extraneous bytes before marker 0xd9
19490 bad Huffman code
CASES
