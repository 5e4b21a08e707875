#!/usr/bin/env bash
# profiles_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: the first picture's colour profile,
# which travels into the result where it is whole and fits.
source "$(dirname "$0")/common.sh"

# The first picture's colour profile, of RGB in two chunks, comes out in the result of every command,
# right behind its JFIF segment.
python3 -c '
picture = open("in.jpg", "rb").read()
chunks = [b"ICC_PROFILE\0" + bytes([n, 2]) + bytes(i * n % 251 for i in range(size))
          for n, size in ((1, 65519), (2, 3000))]
# Its length, and the colours it is for.
chunks[0] = chunks[0][:14] + (65519 + 3000).to_bytes(4, "big") + chunks[0][18:14 + 16] + b"RGB " + \
    chunks[0][14 + 20:]
profile = b"".join(b"\xff\xe2" + (len(c) + 2).to_bytes(2, "big") + c for c in chunks)
at = 4 + int.from_bytes(picture[4:6], "big")
open("profiled.jpg", "wb").write(picture[:at] + profile + picture[at:])
open("profile", "wb").write(profile)
'
# COMMAND INPUTS...
while read -r command inputs; do
  expect 0 'Wrote profiled-out.jpg' $command $inputs -o profiled-out.jpg
  python3 -c '
import sys
result, profile = open("profiled-out.jpg", "rb").read(), open("profile", "rb").read()
at = 4 + int.from_bytes(result[4:6], "big")
sys.exit(result.count(b"ICC_PROFILE") != 2 or not result.startswith(profile, at))
' || { echo "vxcam $command $inputs: the colour profile is not behind the JFIF segment"; exit 1; }
done <<'CASES'
copy profiled.jpg
hdr profiled.jpg once.jpg
burst profiled.jpg once.jpg
beautify profiled.jpg
CASES
"${vxcam[@]}" hdr once.jpg profiled.jpg -o merged.jpg >/dev/null
if grep -q ICC_PROFILE merged.jpg; then echo "vxcam hdr gave a later picture's profile"; exit 1; fi
# A profile travels only where it is whole and fits the picture written, which is RGB, and the
# input's own colours, which a profile for RGB describes only where they are RGB or YCbCr: its
# chunks, in any order in the file, come out numbered 1 to N in turn. Chunks that do not make one
# profile, a profile of other colours, or one for RGB on a grey or CMYK file, give none, and the
# line says why. A chunk marked "after:" stands after the picture, and one marked "cut:" there too,
# where the file, which lacks its end marker, ends inside it.
# COMMAND INPUT SPACE CHUNKS ([after:|cut:]NUMBER/COUNT,...) TEXT; hdr merges the input with once.jpg
while read -r command input space chunks text; do
  python3 -c '
import sys
picture, space, chunks = open(sys.argv[1], "rb").read(), sys.argv[2].ljust(4).encode(), sys.argv[3]
# A profile of 3,000 bytes, of which the header names the colour space; chunk n is its nth third.
profile = bytearray(i * 7 % 251 for i in range(3000))
profile[0:4] = len(profile).to_bytes(4, "big")
profile[16:20] = space
def chunk(number, count):
    share = profile[(number - 1) * 1000:number * 1000]
    return b"ICC_PROFILE\0" + bytes([number, count]) + share
def segments(pairs):
    return b"".join(b"\xff\xe2" + (len(c) + 2).to_bytes(2, "big") + c
                    for c in (chunk(*map(int, p.split(":")[-1].split("/"))) for p in pairs))
at = 4 + int.from_bytes(picture[4:6], "big")
placed = chunks.split(",")
after = [p for p in placed if ":" in p]
ending = segments(after)[:-500] if any(p.startswith("cut:") for p in after) else segments(after) + picture[-2:]
open("chunked.jpg", "wb").write(picture[:at] + segments([p for p in placed if ":" not in p]) +
                                picture[at:-2] + ending)
open("profile", "wb").write(segments(["1/3", "2/3", "3/3"]))
' "$input" "$space" "$chunks"
  others=()
  [ "$command" = copy ] || others=(once.jpg)
  expect 0 "$text" $command chunked.jpg "${others[@]}" -o chunked-out.jpg
  python3 -c '
import sys
result, profile, whole = open("chunked-out.jpg", "rb").read(), open("profile", "rb").read(), sys.argv[1] == "Wrote"
at = 4 + int.from_bytes(result[4:6], "big")
sys.exit(result.count(b"ICC_PROFILE") != (3 if whole else 0) or whole and not result.startswith(profile, at))
' "$text" || { echo "vxcam $command of $input with chunks $chunks of $space: $(cat said)"; exit 1; }
done <<'CASES'
copy in.jpg RGB 1/3,2/3,3/3 Wrote
copy in.jpg RGB 2/3,1/3,3/3 Wrote
hdr in.jpg RGB 3/3,1/3,2/3 Wrote
copy cmyk.jpg CMYK 1/3,2/3,3/3 without chunked.jpg's colour profile (it is for CMYK colours, not the RGB of the picture);
hdr mono.jpg GRAY 1/3,2/3,3/3 without chunked.jpg's colour profile (it is for GRAY colours, not the RGB of the picture);
copy mono.jpg RGB 1/3,2/3,3/3 without chunked.jpg's colour profile (it is for RGB colours, but the file's own are grey);
hdr cmyk.jpg RGB 1/3,2/3,3/3 without chunked.jpg's colour profile (it is for RGB colours, but the file's own are CMYK);
copy in.jpg RGB 1/3,after:3/3,after:2/3 Wrote
copy in.jpg RGB 1/3,2/3,cut:3/3 (its chunks do not make one: chunk 3 of 3 is cut short)
copy in.jpg RGB 1/3,2/3,2/3,3/3 (its chunks do not make one: chunk 2 of 3 comes twice)
hdr in.jpg RGB 1/3,3/3 (its chunks do not make one: chunk 2 of 3 is missing)
copy in.jpg RGB 1/3,2/4,3/3 (its chunks do not make one: one says that there are 3, another 4)
CASES
