#!/usr/bin/env bash
# names_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: names, which stay on their line and reach
# the terminal escaped.
source "$(dirname "$0")/common.sh"

# A name stays on its line, and nothing in it reaches the terminal: vxcam prints control characters,
# backslashes and bytes that are not UTF-8 escaped, wherever it names a file or repeats a word.
cp small.jpg $'odd\nname.jpg'
"${flat_jpeg[@]}" 64 2 128 $'thin\e.jpg'
named() {
  expect "$@"
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' said; then
    echo "vxcam ${*:3}: printed a control character in: $(cat -v said)"
    exit 1
  fi
}
named 1 'cannot read x\nvxcam: Wrote fake.jpg: No such file or directory' \
  copy $'x\nvxcam: Wrote fake.jpg' -o bad.jpg
named 1 'cannot read a\x1B[31mred\x07\xFF.jpg: No such' copy $'a\e[31mred\a\xff.jpg' -o bad.jpg
named 1 'cannot create none\n/bad.jpg: No such' copy in.jpg -o $'none\n/bad.jpg'
named 0 'Wrote é\t\\out\xC2\x9B.jpg (' copy in.jpg -o $'é\t\\out\xc2\x9b.jpg'
cmp $'é\t\\out\xc2\x9b.jpg' once.jpg
named 0 'odd\nname.jpg is 63x63: its rightmost column and bottom row are left out' \
  copy $'odd\nname.jpg' -o even.jpg
named 2 'it shows odd\nname.jpg as it came' hdr $'odd\nname.jpg' small.jpg -o h.jpg
named 1 'thin\x1B.jpg (64x2) is smaller than the library merges' burst $'thin\e.jpg' none.jpg -o bad.jpg
named 1 'unknown option --\x1B[2J; usage' copy $'--\e[2J' in.jpg -o bad.jpg
named 1 'unknown command \x1B]0;x\x07; see' $'\e]0;x\a' in.jpg -o bad.jpg
named 1 'unknown sensor \x1B[1m;' beautify --sensor $'\e[1m' in.jpg -o bad.jpg
python3 -c '
import sys
picture = open("mono.jpg", "rb").read()
chunk = b"ICC_PROFILE\0\1\1" + (220).to_bytes(4, "big") + bytes(12) + b"RGB " + bytes(200)
at = 4 + int.from_bytes(picture[4:6], "big")
segment = b"\xff\xe2" + (len(chunk) + 2).to_bytes(2, "big") + chunk
open(sys.argv[1], "wb").write(picture[:at] + segment + picture[at:])
' $'grey\e.jpg'
named 0 "without grey\\x1B.jpg's colour profile (it is" copy $'grey\e.jpg' -o even.jpg
# Each byte of a name that is not part of a well-formed UTF-8 character is escaped alone, as is each
# byte of a character that would show the line around it in another order or break it (the
# bidirectional controls, and the line and paragraph separators), and any other character is printed
# as it came ("as is"), such as U+4202E, whose low sixteen bits are those of U+202E.
# BYTES PRINTED
while read -r bytes printed; do
  name=$(printf '%b.jpg' "$bytes")
  [ "$printed" != 'as is' ] || printed=$name
  named 1 "cannot read $printed: No such" copy "$name" -o bad.jpg
done <<'CASES'
a\x1fb a\x1Fb.jpg
\x20~ as is
a\x7fb a\x7Fb.jpg
\xc2\x9f \xC2\x9F.jpg
\xc2\xa0 as is
\xc1\xbf \xC1\xBF.jpg
\xe0\x9f\xbf \xE0\x9F\xBF.jpg
\xe0\xa0\x80 as is
\xed\x9f\xbf as is
\xed\xa0\x80 \xED\xA0\x80.jpg
\xed\xbf\xbf \xED\xBF\xBF.jpg
\xf0\x8f\xbf\xbf \xF0\x8F\xBF\xBF.jpg
\xf0\x9f\x98\x80 as is
\xf4\x8f\xbf\xbf as is
\xf4\x90\x80\x80 \xF4\x90\x80\x80.jpg
\xf5\x80\x80\x80 \xF5\x80\x80\x80.jpg
\xc3A \xC3A.jpg
\xe2\x82A \xE2\x82A.jpg
\xf0\x9f\x98A \xF0\x9F\x98A.jpg
\xe2\x82\xac as is
a\xe2\x80\xaegpj.exe a\xE2\x80\xAEgpj.exe.jpg
\xe2\x80\xa8\xe2\x80\xa9 \xE2\x80\xA8\xE2\x80\xA9.jpg
\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9 \xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9.jpg
\xe2\x80\x8e\xd8\x9c \xE2\x80\x8E\xD8\x9C.jpg
\xc2\x80\xe2\x80\x8f \xC2\x80\xE2\x80\x8F.jpg
\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa as is
\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90 as is
\xf1\x82\x80\xae as is
CASES
