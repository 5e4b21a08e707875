#!/usr/bin/env bash
# example_host_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: it writes a whole file, or says
# in one line why not; its status says which, and where the file went.
set -euo pipefail
# A command that fails names its line. Each run of vxcam has a time limit of its own, past which
# it is ended and named, where a hang would show only as the test's own timeout; the program alone
# is what a signal is sent to.
trap 'echo "line $LINENO failed, with status $?: $BASH_COMMAND" >&2' ERR
program=("${@:4}" "$1")
vxcam=(timeout --verbose -k 10 100 "${program[@]}")
flat_jpeg=("${@:4}" "$2")
recode_jpeg=("${@:4}" "$3")
folder=$(mktemp -d)
trap 'rm -rf "$folder"; [ -z "${writer-}" ] || kill "$writer" 2>/dev/null || true' EXIT
cd "$folder"
cp /usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg in.jpg
head -c 20000 in.jpg >cut.jpg
"${flat_jpeg[@]}" 63 63 128 small.jpg
"${flat_jpeg[@]}" 640 480 128 grey.jpg
"${flat_jpeg[@]}" 63 63 128 upside_down.jpg 3
"${flat_jpeg[@]}" 63 62 128 sideways.jpg 6
for kind in rgb cmyk progressive scans; do "${recode_jpeg[@]}" in.jpg $kind.jpg $kind; done
"${recode_jpeg[@]}" in.jpg mono.jpg grey

# expect STATUS TEXT ARGUMENT...: vxcam ends with STATUS and says TEXT, in one line beside those
# that name the edges an odd size loses. When it fails, that is its one line, and it writes no
# bad.jpg, nor leaves a draft. With run='on_terminal DESCRIPTORS', those are a terminal.
expect() {
  local status=0
  ${run-} "${vxcam[@]}" "${@:3}" >said 2>&1 || status=$?
  if [ "$status" != "$1" ] || ! grep -qF -- "$2" said ||
    [ "$(grep -cv ' is [0-9]*x[0-9]*: its .* left out' said)" != 1 ] || { [ "$1" = 1 ] && {
    [ "$(grep -c '^vxcam: ' said)" != 1 ] || compgen -G 'bad.jpg*' || compgen -G '.vxcam.*'
  }; }; then
    echo "vxcam ${*:3}: expected status $1 and \"$2\", got $status and: $(cat said)"
    exit 1
  fi
}
# to_file HOW FILE COMMAND...: runs COMMAND with its standard output sent to FILE as the shell's >
# or >> sends it; for >, after the shell has written there what `ahead` holds.
to_file() {
  if [ "$1" = '>>' ]; then "${@:3}" >>"$2"; else { cat ahead && "${@:3}"; } >"$2"; fi
}
# on_terminal DESCRIPTORS COMMAND...: runs COMMAND with the descriptors listed (as 0,1) on a new
# terminal, and what it writes there on this one's standard output. A program that waits on the
# terminal, as one that reads it would, is ended after 10 s, and that said.
on_terminal() {
  python3 -c '
import os, pty, select, subprocess, sys, time
names = {0: "stdin", 1: "stdout", 2: "stderr"}
leader, terminal = pty.openpty()
given = {names[int(d)]: terminal for d in sys.argv[1].split(",")}
child = subprocess.Popen(sys.argv[2:], **given)
os.close(terminal)
deadline = time.monotonic() + 10
while child.poll() is None and time.monotonic() < deadline:
    if select.select([leader], [], [], 0.05)[0]:
        try:
            sys.stdout.buffer.write(os.read(leader, 65536))
        except OSError:  # the terminal has no writer left
            pass
while select.select([leader], [], [], 0)[0]:
    try:
        sys.stdout.buffer.write(os.read(leader, 65536))
    except OSError:
        break
if child.poll() is None:
    child.kill()
    print("waited 10 s on a terminal, as", sys.argv[1], "of:", *sys.argv[2:])
    sys.exit(124)
sys.exit(child.returncode)
' "$@"
}

help=$("${vxcam[@]}" --help)
[[ $help == *'vxcam copy'* && $help == *'of more, only the darkest and the brightest'* ]]
[[ $help == *'hdr and burst take up to 10 pictures'* ]]
# A command's help is its own part of the whole, and what every command does, without the others'.
# COMMAND OPTION OWN (lines of the command's own help, in their order, between *s) OTHER (a line of
# another's)
while read -r command option own other; do
  own=${own//_/ } other=${other//_/ }
  said=$("${vxcam[@]}" $command $option)
  if [[ $said != *"vxcam $command "*$own*'Exit status: 0'* || $said == *"$other"* ]] ||
    grep -vxFf <(echo "$help") <(echo "$said") >/dev/null; then
    echo "vxcam $command $option: $said"
    exit 1
  fi
done <<'CASES'
copy --help encode_it_again hdr_and_burst
hdr -h darkest_and_the_brightest*hdr_and_burst_take_up_to_10 A_burst_merges
burst --help hdr_and_burst_take_up_to_10*A_burst_merges_at_most vxcam_copy
beautify -h --level,_0_to_8 hdr_and_burst
CASES
[[ $("${vxcam[@]}" copy in.jpg -o once.jpg 2>&1) == 'Wrote once.jpg'*' ms.' ]]
"${vxcam[@]}" copy once.jpg -o twice.jpg

# What was done, and what was written instead.
expect 0 'Wrote merged.jpg' burst --upscale 2 in.jpg once.jpg -o merged.jpg
expect 0 'Wrote face.jpg' beautify in.jpg -o face.jpg
expect 0 'Wrote merged.jpg' hdr in.jpg once.jpg -o merged.jpg
expect 2 'Wrote h.jpg (' hdr small.jpg small.jpg -o h.jpg
# The first picture's colour profile, of RGB in two chunks, comes out in the result of every command,
# right behind its JFIF segment.
python3 -c '
picture = open("in.jpg", "rb").read()
chunks = [b"ICC_PROFILE\0" + bytes([n, 2]) + bytes(i * n % 251 for i in range(size))
          for n, size in ((1, 65519), (2, 3000))]
chunks[0] = chunks[0][:14 + 16] + b"RGB " + chunks[0][14 + 20:]  # the colours it is for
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
expect 0 'small.jpg is 63x63: its rightmost column and bottom row are left out, so it is read as 62x62' \
  copy small.jpg -o even.jpg
expect 0 'upside_down.jpg is 63x63: its leftmost column and top row are left out' \
  copy upside_down.jpg -o even.jpg
expect 0 'sideways.jpg is 62x63: its bottom row is left out, so' copy sideways.jpg -o even.jpg
# Other writers' colours, progressions and endings. A file that lacks only its end marker is read
# whole; one cut short is not.
for kind in rgb cmyk progressive; do expect 0 "Wrote $kind-out.jpg" copy $kind.jpg -o $kind-out.jpg; done
head -c -2 in.jpg >unended.jpg
expect 0 'Wrote unended-out.jpg' copy unended.jpg -o unended-out.jpg
cmp unended-out.jpg once.jpg
head -c -2 progressive.jpg >unended.jpg
"${vxcam[@]}" copy unended.jpg -o unended-out.jpg >/dev/null
cmp unended-out.jpg progressive-out.jpg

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

read -ra sensors < <("${vxcam[@]}" --help | sed -n 's/.*--sensor is one of \(.*\)\.$/\1/p' | tr -d ,)
[ ${#sensors[@]} -gt 1 ]
for sensor in "${sensors[@]}"; do
  expect 2 'no face was retouched' beautify --sensor "$sensor" --level 4 grey.jpg -o b.jpg
done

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
  python3 -c '
import sys
picture = bytearray(open("in.jpg", "rb").read())
picture[int(sys.argv[1])] ^= 0x10
open("damaged.jpg", "wb").write(picture)
' "$at"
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
# An output that cannot be written is found before any input is read, so that no job is spent on it:
# none.jpg, which is not there, is never looked for. Without a controlling terminal, /dev/tty is a
# terminal that is not there.
mkdir folder.jpg
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' socket.jpg
while read -r out text; do
  expect 1 "cannot write $out: $text" copy none.jpg -o "$out"
done <<'CASES'
none/bad.jpg No such file or directory
folder.jpg Is a directory
socket.jpg No such device or address
CASES
run='setsid -w' expect 1 'cannot write /dev/tty: No such device or address' copy none.jpg -o /dev/tty
# Nor is a job spent where there are not descriptors enough for the output (the folder and the
# draft, past those that vxcam is given); where the job then fails, as there is none left for the
# input, its draft is removed. (A leak checker, which needs a descriptor at the end, is left out.)
if [ $# = 3 ]; then
  given=$(python3 -c 'import os; print(os.open("/dev/null", os.O_RDONLY))')
  run="prlimit --nofile=$((given + 1)) -- env LSAN_OPTIONS=detect_leaks=0" \
    expect 1 'cannot write bad.jpg: Too many open files' copy none.jpg -o bad.jpg
  run="prlimit --nofile=$((given + 2)) -- env LSAN_OPTIONS=detect_leaks=0" \
    expect 1 'cannot read in.jpg: Too many open files' copy in.jpg -o bad.jpg
fi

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
named 1 'cannot write none\n/bad.jpg: No such' copy in.jpg -o $'none\n/bad.jpg'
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
chunk = b"ICC_PROFILE\0\1\1" + bytes(16) + b"RGB " + bytes(200)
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
# After --, every word is an input; - as an input is standard input, read once, and not a terminal.
cp in.jpg ./-x.jpg
expect 0 'Wrote dashed.jpg' copy -o dashed.jpg -- -x.jpg
cmp dashed.jpg once.jpg
expect 1 'cannot read --help: No such file' copy -o bad.jpg -- --help
expect 1 'usage' copy -- in.jpg -o bad.jpg
expect 0 'Wrote stdin.jpg' copy - -o stdin.jpg <in.jpg
cmp stdin.jpg once.jpg
"${vxcam[@]}" copy - -o - <in.jpg 2>/dev/null | cmp - once.jpg
# A standard stream that a parent left non-blocking is waited for, where it has nothing yet or no
# room: a writer that gives the picture in pieces, each only once the last has been read, and a
# reader that takes nothing until the pipe is full, get it whole.
# nonblocking DESCRIPTOR COMMAND...: runs COMMAND with DESCRIPTOR's pipe set non-blocking.
nonblocking() {
  python3 -c 'import fcntl, os, sys
descriptor = int(sys.argv[1])
fcntl.fcntl(descriptor, fcntl.F_SETFL, fcntl.fcntl(descriptor, fcntl.F_GETFL) | os.O_NONBLOCK)
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}
in_pieces() {
  python3 -c 'import fcntl, select, struct, sys, termios, time
picture = open(sys.argv[1], "rb").read()
gone = select.poll()
gone.register(1, 0)  # which hears only that the reader has gone, leaving the rest unread
def queued():
    return struct.unpack("i", fcntl.ioctl(1, termios.FIONREAD, b"\0" * 4))[0]
for at in range(0, len(picture), 16384):
    while queued():
        if gone.poll(1):
            sys.exit("the reader left with a piece unread")
    time.sleep(0.01)  # so that the reader has found the pipe empty
    sys.stdout.buffer.write(picture[at:at + 16384])
    sys.stdout.flush()' "$1"
}
once_full() {
  python3 -c 'import fcntl, select, struct, sys, termios
capacity = fcntl.fcntl(0, fcntl.F_GETPIPE_SZ)
hangup = select.poll()
hangup.register(0, 0)  # which hears only that the writer has gone
while struct.unpack("i", fcntl.ioctl(0, termios.FIONREAD, b"\0" * 4))[0] < capacity:
    if hangup.poll(1):
        break
sys.stdout.buffer.write(sys.stdin.buffer.read())'
}
in_pieces in.jpg | run='nonblocking 0' expect 0 'Wrote trickled.jpg' copy - -o trickled.jpg
cmp trickled.jpg once.jpg
{ nonblocking 1 "${vxcam[@]}" copy in.jpg -o - 2>said || echo "vxcam copy in.jpg -o -: $(cat said)" >&2; } |
  once_full >drained.jpg
cmp drained.jpg once.jpg
# Read from where it stands, as a shell leaves it, where reopening it read from the file's start.
cat small.jpg in.jpg >two.jpg
{
  dd bs="$(stat -c %s small.jpg)" count=1 of=/dev/null 2>/dev/null
  expect 0 'Wrote second.jpg' copy - -o second.jpg
} <two.jpg
cmp second.jpg once.jpg
expect 1 'cannot read standard input: ' copy - -o bad.jpg </dev/null
expect 1 '- is given twice; standard input is read once' hdr - - -o bad.jpg <in.jpg
# Each is asked of its own stream: standard input at a terminal is refused, and a picture sent in
# from a file read, whatever standard output is.
run='on_terminal 0' expect 1 'standard input is a terminal; give vxcam a file' copy - -o bad.jpg
run='on_terminal 1,2' expect 0 'Wrote stdin.jpg' copy - -o stdin.jpg <in.jpg
cmp stdin.jpg once.jpg

# Inputs that are no picture.
expect 1 'cannot read folder.jpg: Is a directory' copy folder.jpg -o bad.jpg
truncate -s 1250000001 huge.jpg
expect 1 'cannot read huge.jpg: larger than 1250000000 bytes' copy huge.jpg -o bad.jpg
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
# Where there is no memory for a picture, as it is read or for the result, vxcam says so in its one
# line (sanitizers and emulators take more address space than these limits). Two frames of
# large.jpg fit in the second, but not the merge beside them.
if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]]; then
  (ulimit -v 60000 &&
    expect 1 'cannot read large.jpg: there is not enough memory for its 8192x8194 picture' \
      copy large.jpg -o bad.jpg)
  (ulimit -v 260000 && expect 1 'there is not enough memory for the job' hdr large.jpg large.jpg -o bad.jpg)
  # And where the library has not memory enough, for its threads, for a job beside the frame, or
  # for the HDR engine beside the frames that it merges.
  (ulimit -v 50000 && expect 1 'there is not enough memory to start the service' copy in.jpg -o bad.jpg)
  (ulimit -v 300000 && expect 1 'there is not enough memory for the job' copy large.jpg -o bad.jpg)
  (ulimit -v 800000 &&
    expect 2 'it shows large.jpg as it came; there was not enough memory for the merge.' \
      hdr large.jpg large.jpg -o h.jpg)
  # Where memory runs out as the header is read, in a profile of 255 chunks of 64 KB, the picture's
  # size is not yet known.
  python3 -c '
picture = open("in.jpg", "rb").read()
chunks = [b"ICC_PROFILE\0" + bytes([n, 255]) + bytes(65519) for n in range(1, 256)]
profile = b"".join(b"\xff\xe2" + (len(c) + 2).to_bytes(2, "big") + c for c in chunks)
at = 4 + int.from_bytes(picture[4:6], "big")
open("vast_profile.jpg", "wb").write(picture[:at] + profile + picture[at:])
'
  (ulimit -v 20000 &&
    expect 1 'cannot read vast_profile.jpg: there is not enough memory to read it' \
      copy vast_profile.jpg -o bad.jpg)
  # One allocation that fails alone, as failing_malloc.so fails it: the decoder's first record, as
  # it is made; the copy of the stream that the encoder lends, of once.jpg's size; and the service's
  # record of the job, which refuses the job, under a limit at which the library's threads (of 8 MB
  # stacks, and no arena each) could not all start beside it.
  failing="env LD_PRELOAD=$(dirname "$2")/failing_malloc.so MALLOC_ARENA_MAX=1 FAILING_MALLOC"
  run="$failing=codec" expect 1 'cannot read in.jpg: there is not enough memory to read it' \
    copy in.jpg -o bad.jpg
  run="$failing=$(stat -c %s once.jpg)" expect 1 'there is not enough memory for the job' \
    copy in.jpg -o bad.jpg
  (ulimit -s 8192 -v 82000 && run="$failing=job" expect 1 'there is not enough memory for the job' \
    copy in.jpg -o bad.jpg)
  # Whatever runs short, each run that fails names memory, from 30 MB up to the least limit at
  # which the command does its work. A step of 1.5 MB meets each stretch of limits in which one of
  # the library's threads or blocks is what runs short; the last step is gone over again in steps
  # of 16 KB, where only the smallest blocks, the last to be asked for, run short. The commands are
  # swept at once.
  # sweep NUMBER COMMAND...
  sweep() {
    local limit status step=1500 end=400000
    for ((limit = 30000; limit <= end; limit += step)); do
      status=0
      # A run that a lost request would leave waiting for good is ended, and named.
      (ulimit -v $limit && exec timeout 60 "${vxcam[@]}" "${@:2}" -o "swept$1.jpg") >"swept$1" 2>&1 ||
        status=$?
      if [ $status = 124 ]; then
        echo "vxcam ${*:2} under ulimit -v $limit has not ended within 60 s"
        return 1
      elif [ $status = 0 ] && [ $step = 1500 ]; then
        [ $limit -gt 30000 ] || return 0
        end=$limit step=16 limit=$((limit - 1500))
      elif [ $status -gt 2 ] || { [ $status != 0 ] && ! grep -q 'not enough memory' "swept$1"; }; then
        echo "vxcam ${*:2} under ulimit -v $limit: status $status, and: $(cat "swept$1")"
        return 1
      fi
    done
    [ $step = 16 ] || { echo "vxcam ${*:2} fails under ulimit -v $end"; return 1; }
  }
  # Larger pictures leave less room for the modules and their threads.
  for scale in 2 3; do
    for picture in in gain0.6 gain1.3; do
      "${recode_jpeg[@]}" $picture.jpg "$picture-x$scale.jpg" scale:$scale
    done
  done
  sweepers=()
  # COMMAND INPUTS...
  while read -r row; do
    sweep ${#sweepers[@]} $row &
    sweepers+=($!)
  done <<'CASES'
copy in-x3.jpg
hdr gain0.6-x3.jpg gain1.3-x3.jpg
burst in-x3.jpg gain1.3-x3.jpg
burst --upscale 2 in.jpg once.jpg
burst --upscale 3 in.jpg gain1.3.jpg
beautify in-x2.jpg
CASES
  for sweeper in "${sweepers[@]}"; do wait "$sweeper"; done
fi

# Outputs that are not regular files are written in place, or through the link, and stay what
# they are; standard output is "-".
"${vxcam[@]}" copy in.jpg -o - 2>/dev/null >stdout.jpg
cmp stdout.jpg once.jpg
mkfifo out.fifo
timeout 20 cat out.fifo >from_fifo.jpg &
if ! timeout 20 "${vxcam[@]}" copy in.jpg -o out.fifo >/dev/null || ! wait $!; then
  echo "vxcam copy in.jpg -o out.fifo: nothing came through the FIFO within 20 s"
  exit 1
fi
cmp from_fifo.jpg once.jpg
[ -p out.fifo ]
ln -s twice.jpg linked.jpg
"${vxcam[@]}" copy in.jpg -o linked.jpg
cmp twice.jpg once.jpg
[ -L linked.jpg ]
# A link to a pipe is written through, and one to a terminal refused as standard output is; vxcam
# then says what it wrote on stderr.
ln -s /proc/self/fd/1 stdout.lnk
"${vxcam[@]}" copy in.jpg -o stdout.lnk 2>/dev/null | cat >piped.jpg
cmp piped.jpg once.jpg
run='on_terminal 1' expect 1 'stdout.lnk is a terminal; send it to a file or a program' copy in.jpg -o stdout.lnk
# Nor has a file that was removed a name, as standard output, or another descriptor that vxcam is
# given, may be such a file: it too is written through the link.
# OUT STANDARD_OUTPUT (the removed file is descriptor 3)
while read -r out standard_output; do
  exec 3>unnamed.jpg 4<unnamed.jpg
  rm unnamed.jpg
  "${vxcam[@]}" copy in.jpg -o $out 2>said >&"$standard_output" ||
    { echo "vxcam copy in.jpg -o $out, to a removed file: $(cat said)"; exit 1; }
  cmp - once.jpg <&4
  exec 3>&- 4<&-
done <<'CASES'
stdout.lnk 3
/proc/self/fd/3 2
CASES
# A name of the file that standard output or standard error has open is written through it, as "-"
# is, so that a shell's > and >> keep their meaning; a new file renamed over it would take the place
# of all that it held, and leave the runs after it writing to a file that was removed.
# copy_to OUT DESCRIPTOR: writes to OUT with what this shell's standard output has open as
# DESCRIPTOR 1 or 2 of vxcam, and the other descriptor to nothing.
copy_to() {
  if [ "$2" = 1 ]; then "${vxcam[@]}" copy in.jpg -o "$1" 2>/dev/null; else
    "${vxcam[@]}" copy in.jpg -o "$1" 2>&1 >/dev/null
  fi
}
ln -s /proc/self/fd/2 stderr.lnk
for named in /dev/stdout:1 /proc/self/fd/1:1 stdout.lnk:1 /dev/stderr:2 /proc/self/fd/2:2 stderr.lnk:2; do
  out=${named%:*}
  for _ in 1 2; do copy_to "$out" "${named##*:}"; done >all.jpg
  echo kept >appended.jpg
  copy_to "$out" "${named##*:}" >>appended.jpg
  if ! cat once.jpg once.jpg | cmp -s - all.jpg ||
    ! { echo kept && cat once.jpg; } | cmp -s - appended.jpg; then
    echo "vxcam copy in.jpg -o $out, twice to > and once to >>:" \
      "$(wc -c <all.jpg) and $(wc -c <appended.jpg) bytes"
    exit 1
  fi
done
# A run whose line is lost, to a full disk, fails, as cp -v fails there, though the picture is
# written; where standard output is full it says so on standard error.
# OUT COMMAND... (the other stream goes to said)
while read -r out command; do
  "${vxcam[@]}" $command -o full-kept.jpg >/dev/null 2>&1 || [ $? = 2 ]
  status=0
  if [ "$out" = - ]; then
    "${vxcam[@]}" $command -o - 2>/dev/full >full-out.jpg || status=$?
    : >said
  else
    "${vxcam[@]}" $command -o full-out.jpg >/dev/full 2>said || status=$?
  fi
  if [ $status != 1 ] || ! cmp -s full-out.jpg full-kept.jpg || { [ "$out" != - ] &&
    ! grep -qx 'vxcam: wrote full-out.jpg, but cannot say so: No space left on device' said; }; then
    echo "vxcam $command -o $out, its line to /dev/full: status $status, and: $(cat said)"
    exit 1
  fi
  rm full-out.jpg
done <<'CASES'
file copy in.jpg
file hdr small.jpg small.jpg
- copy in.jpg
CASES
# Nor is help that cannot be printed taken for printed.
for asked in --help 'copy --help' 'burst -h'; do
  status=0
  "${vxcam[@]}" $asked >/dev/full 2>said || status=$?
  if [ $status != 1 ] || ! grep -qx 'vxcam: cannot print the help: No space left on device' said; then
    echo "vxcam $asked, to /dev/full: status $status, and: $(cat said)"
    exit 1
  fi
done
# A standard stream that the caller left closed is given to none of the files that vxcam opens, so
# that no line of vxcam's, nor the library's log (asked for here), lands in the picture: a run that
# fails leaves the old file as it was, and one that writes leaves its picture alone in the file,
# new or replaced, through a draft or in place. One whose line is lost to a closed standard output
# fails, as to a full one.
# closing DESCRIPTORS COMMAND...: runs COMMAND with the descriptors listed (as 0,1) closed.
closing() {
  python3 -c 'import os, sys
for descriptor in sys.argv[1].split(","):
    os.close(int(descriptor))
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}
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
# An option's value is what it says.
expect 0 'Wrote -h' copy in.jpg -o -h
cmp -- -h once.jpg
if [ "$(id -u)" = 0 ] && mknod null c 1 3 && mknod full c 1 7 && printf x >null; then
  "${vxcam[@]}" copy in.jpg -o null
  expect 1 'cannot write full: No space left on device' copy in.jpg -o full
  [ -c null ]
  [ -c full ]
fi

# A regular file is replaced by a draft of its own, made beside it under a short hidden name, and
# keeps its permissions; a new one gets those of the umask. Nothing else is taken for a draft.
echo kept >kept
ln -s kept beside_link.jpg.tmp
cp kept beside_file.jpg.tmp
mkdir beside_folder.jpg.tmp
long=$(printf 'l%.0s' {1..250}).jpg
for out in beside_link.jpg beside_file.jpg beside_folder.jpg "$long"; do
  expect 0 "Wrote $out" copy in.jpg -o "$out"
  cmp "$out" once.jpg
done
[ "$(cat kept beside_file.jpg.tmp)" = $'kept\nkept' ]
[ -d beside_folder.jpg.tmp ]
[ -z "$(compgen -G '.vxcam.*')" ]
# Nor does the draft need a longer path than the file: a path of 4,094 bytes, seventeen folders
# deep, is written, new and then over itself.
deep=$(printf "%0250d/" {1..16})
deep=${deep}$(printf 'd%.0s' {1..72})/a.jpg
mkdir -p "${deep%/*}"
[ ${#deep} = 4094 ]
for _ in new old; do
  expect 0 "Wrote $deep" copy in.jpg -o "$deep"
  cmp "$deep" once.jpg
  [ -z "$(compgen -G "${deep%/*}/.vxcam.*")" ]
done
# A path past the system's limit cannot be looked at, so what it names is not known: the link or
# the file that may be there is left as it is, and the path is refused as the system refuses it.
(cd "${deep%/*}" && ln -s a.jpg past_limit.jpg && cp "$folder/kept" own.jpg && chmod 600 own.jpg)
for out in past_limit.jpg own.jpg; do
  expect 1 "cannot write ${deep%/*}/$out: File name too long" copy in.jpg -o "${deep%/*}/$out"
done
(cd "${deep%/*}" && [ -L past_limit.jpg ] && [ "$(stat -c %a own.jpg)" = 600 ] &&
  cmp -s own.jpg "$folder/kept" && [ -z "$(compgen -G '.vxcam.*')" ]) ||
  { echo "vxcam wrote over what a path past the system's limit names"; exit 1; }
chmod 600 beside_file.jpg
"${vxcam[@]}" copy in.jpg -o beside_file.jpg >/dev/null
(umask 022 && "${vxcam[@]}" copy in.jpg -o public.jpg >/dev/null)
[ "$(stat -c %a beside_file.jpg public.jpg)" = $'600\n644' ]
# Nor does a file need /proc: where it hides the umask (status), a new file is made as the umask
# says; where it shows no descriptors (fd), through which a file without a name is given one, the
# draft is named as it is written, and a new file and a replaced one come out whole.
if [ "$(id -u)" = 0 ] && : >no_status && mkdir no_descriptors &&
  unshare -m mount --bind no_status /proc/self/status 2>/dev/null; then
  # ENTRY HIDDEN_BY OUT
  while read -r entry hidden_by out; do
    rm -f unseen.jpg
    [ "$out" = new ] || { cp grey.jpg unseen.jpg && chmod 640 unseen.jpg && ln -f unseen.jpg seen.jpg; }
    status=0
    (umask 022 && unshare -m sh -c 'mount --bind "$0" /proc/$$/"$1" && shift && exec "$@"' \
      "$hidden_by" "$entry" "${vxcam[@]}" copy in.jpg -o unseen.jpg) >said 2>&1 || status=$?
    if [ $status != 0 ] || ! cmp -s unseen.jpg once.jpg || compgen -G '.vxcam.*' >/dev/null ||
      [ "$(stat -c %a unseen.jpg)" != "$([ "$out" = new ] && echo 644 || echo 640)" ] ||
      { [ "$out" = old ] && ! cmp -s seen.jpg grey.jpg; }; then
      echo "without /proc/self/$entry, a $out file under umask 022: status $status," \
        "mode $(stat -c %a unseen.jpg), and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
status no_status new
fd no_descriptors new
fd no_descriptors old
CASES
else
  echo "skipped a /proc that hides what vxcam would read there: that needs root and a mount namespace"
fi
# A replaced file keeps its extended attributes, its access list among them, and so lets no one do
# more or less with it than before; one without a list gets none from its folder's default list. A
# new file is made as a shell's > makes it, which in a folder with a default list grants what the
# list grants, whatever the umask. (A filesystem may take no attributes: tmpfs may take no user.*.)
if command -v setfacl >/dev/null && command -v setfattr >/dev/null && : >probe &&
  setfattr -n user.probe -v 1 probe 2>/dev/null && setfacl -m u:nobody:r probe 2>/dev/null; then
  attributes() { getfacl -p "$1" && getfattr -d -m - -e hex "$1"; }
  mkdir listed
  setfacl -d -m u:nobody:rw,g::r listed
  cp grey.jpg listed.jpg
  setfacl -m g::r,u:nobody:rw,m::rw listed.jpg
  setfattr -n user.origin -v camera listed.jpg
  cp grey.jpg listed/unlisted.jpg
  setfacl -b listed/unlisted.jpg
  chmod 640 listed/unlisted.jpg
  for out in listed.jpg listed/unlisted.jpg; do
    before=$(attributes "$out")
    ln -f "$out" kept_link
    expect 0 "Wrote $out" copy in.jpg -o "$out"
    cmp "$out" once.jpg
    cmp kept_link grey.jpg
    if [ "$(attributes "$out")" != "$before" ]; then
      echo "vxcam copy in.jpg -o $out: its attributes were"$'\n'"$before"$'\n'"and became"
      attributes "$out"
      exit 1
    fi
  done
  for mask in 077 022; do
    (umask $mask && cat once.jpg >listed/by_shell.jpg && "${vxcam[@]}" copy in.jpg -o listed/new.jpg >/dev/null)
    [ "$(cd listed && attributes by_shell.jpg)" = "$(cd listed && attributes new.jpg | sed s/new.jpg/by_shell.jpg/)" ] ||
      { echo "under umask $mask, a new file in a folder with a default list became:"; getfacl listed/*.jpg; exit 1; }
    rm listed/by_shell.jpg listed/new.jpg
  done
else
  echo "skipped attributes and access lists: they need setfacl and setfattr, and a filesystem that takes them"
fi
ln -s nothing.jpg dangling.jpg
expect 1 'cannot write dangling.jpg: it is a link to nothing' copy in.jpg -o dangling.jpg
[ ! -e nothing.jpg ]

# Other people's files, as an ordinary user writes them. One that may not be written is refused,
# as cp refuses it. One is replaced whole (a hard link keeps the old content) where the draft can
# be made beside it and take its owner, group and attributes; else it is written in place. Either
# way it keeps its owner, group, permissions and attributes (here one of security.*, which only
# root may set).
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
  getent group nogroup users >/dev/null; then
  as_user() { setpriv --reuid=nobody --regid=nogroup --groups=users "$@"; }
  as_root() { "$@"; }
  chmod 755 "$folder"
  mkdir own theirs sticky
  chown nobody:nogroup own
  chmod 1777 sticky
  # A filesystem may refuse a change of mode or a rename, or ignore a change of owner or of mode and
  # report success, as user-space ones may be mounted to: strace makes the calls so, where it can.
  if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
    # faking CALL:RESULT COMMAND...
    faking() {
      strace -f -qq -o /dev/null -e trace="${1%%:*}" -e inject="$1" \
        env LSAN_OPTIONS=detect_leaks=0 "${@:2}"
    }
    ignoring_chown() { faking fchown:retval=0 "$@"; }
    ignoring_chmod() { faking fchmod:retval=0 "$@"; }
    refusing_chmod() { faking fchmod:error=EPERM "$@"; }
    refusing_rename() { faking /^rename:error=EPERM "$@"; }
  fi
  # And a folder may be append-only, which lets a draft be named in it but neither renamed over the
  # old file nor removed, or immutable, which takes no draft at all; it is so only while the writer
  # runs there.
  if chattr +a theirs 2>/dev/null && chattr -a theirs; then
    # in_folder_kept ATTRIBUTE COMMAND...
    in_folder_kept() {
      chattr "+$1" . && {
        "${@:2}"
        local status=$?
        chattr "-$1" . && return $status
      }
    }
    in_append_only() { in_folder_kept a "$@"; }
    in_immutable() { in_folder_kept i "$@"; }
  fi
  # WRITER FOLDER OWNER:GROUP MODE ATTRIBUTE STATUS WRITTEN TEXT
  while read -r writer place owner mode attribute status written text; do
    declare -F "$writer" >/dev/null ||
      { echo "skipped $writer: that needs strace and no emulator, or chattr"; continue; }
    file=$place/out.jpg
    cp grey.jpg "$file"
    chown "$owner" "$file"
    chmod "$mode" "$file"
    if [ "$attribute" != - ]; then
      setfattr -n "${attribute%=*}" -v "${attribute#*=}" "$file" 2>/dev/null || {
        echo "skipped $writer writing a file of $attribute: the filesystem takes no such attribute"
        continue
      }
    fi
    attributes=$(getfattr -d -m - "$file" 2>&1 || true)
    ln -f "$file" "$place/link"
    (cd "$place" && run=$writer expect "$status" "$text" copy "$folder/in.jpg" -o out.jpg)
    case $written in
      whole) cmp -s "$file" once.jpg && cmp -s "$place/link" grey.jpg ;;
      in_place) cmp -s "$file" once.jpg && cmp -s "$place/link" once.jpg ;;
      not) cmp -s "$file" grey.jpg ;;
    esac || { echo "$writer wrote $file of $owner $mode: not as expected ($written)"; exit 1; }
    became=$(stat -c '%U:%G %a' "$file")
    if [ "$became" != "$owner $mode" ] || [ "$(getfattr -d -m - "$file" 2>&1 || true)" != "$attributes" ] ||
      compgen -G "$place/.vxcam.*" >/dev/null; then
      echo "$writer wrote $file of $owner $mode: it became $became, beside" "$place"/.vxcam.*
      exit 1
    fi
  done <<'CASES'
as_user own nobody:nogroup 444 - 1 not cannot write out.jpg: Permission denied
as_user own nobody:users 640 - 0 whole Wrote out.jpg
as_user own nobody:users 640 user.origin=camera 0 whole Wrote out.jpg
as_user own nobody:users 640 security.origin=camera 0 in_place Wrote out.jpg
as_user own root:users 664 - 0 in_place Wrote out.jpg
as_user theirs nobody:nogroup 644 - 0 in_place Wrote out.jpg
as_user sticky root:root 666 - 0 in_place Wrote out.jpg
as_root own nobody:nogroup 600 security.origin=camera 0 whole Wrote out.jpg
ignoring_chown own nobody:nogroup 644 - 0 in_place Wrote out.jpg
ignoring_chown own root:nogroup 644 - 0 in_place Wrote out.jpg
ignoring_chmod own root:root 644 - 0 in_place Wrote out.jpg
refusing_chmod own root:root 644 - 0 in_place Wrote out.jpg
refusing_rename own root:root 644 - 0 in_place Wrote out.jpg
in_append_only own nobody:users 640 - 0 in_place Wrote out.jpg
in_immutable own nobody:users 640 - 0 in_place Wrote out.jpg
CASES
  # A file to be written in place is opened before the job but cut only as it is written, so a run
  # whose picture cannot be read leaves it as it was.
  cp grey.jpg theirs/out.jpg
  chown nobody:nogroup theirs/out.jpg
  (cd theirs && run=as_user expect 1 'cannot read' copy "$folder/damaged.jpg" -o out.jpg)
  cmp -s theirs/out.jpg grey.jpg || { echo "a failed run cut theirs/out.jpg, written in place"; exit 1; }
  # Runs that race into one file in place leave the whole picture of one of them: each holds the
  # file from before it is cut until its last byte is written. The pictures are of ten lengths, and
  # the file holds one longer than any of them before; the runs start from the darkest and the
  # brightest in turn, so that each may write over a shorter or a longer one, and that the rest of a
  # longer one left behind, or one cut as another is written, shows. Where strace can, it holds up
  # each write to the file, so that the runs overlap there (and a leak checker, which cannot work
  # under strace, is left out).
  slowly=()
  if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
    slowly=(strace -f -qq -o /dev/null -P theirs/race.jpg -e trace=write
      -e inject=write:delay_enter=20000 env LSAN_OPTIONS=detect_leaks=0)
  fi
  for gain in 0.5 0.6 0.7 0.8 0.9 1.1 1.2 1.3 1.4 1.5; do
    "${recode_jpeg[@]}" in.jpg "race$gain.jpg" "gain:$gain"
    "${vxcam[@]}" copy "race$gain.jpg" -o "raced$gain.jpg" >/dev/null
  done
  [ "$(stat -c %s raced*.jpg | sort -u | wc -l)" = 10 ]
  "${recode_jpeg[@]}" in.jpg theirs/race.jpg scale:2
  [ "$(stat -c %s theirs/race.jpg)" -gt "$(stat -c %s raced*.jpg | sort -n | tail -1)" ]
  chown nobody:nogroup theirs/race.jpg
  racers=()
  for picture in race0.5.jpg race1.5.jpg race0.6.jpg race1.4.jpg race0.7.jpg race1.3.jpg \
    race0.8.jpg race1.2.jpg race0.9.jpg race1.1.jpg; do
    as_user "${slowly[@]}" "${vxcam[@]}" copy "$picture" -o theirs/race.jpg >"said.$picture" 2>&1 &
    racers+=($!)
  done
  for racer in "${racers[@]}"; do
    wait "$racer" || { echo "a run racing into one file failed:" "$(cat said.race*)"; exit 1; }
  done
  for picture in raced*.jpg none; do
    [ "$picture" != none ] || { echo "ten runs racing into one file left none of their pictures"; exit 1; }
    ! cmp -s theirs/race.jpg "$picture" || break
  done
  # A file written in place that another program holds locked is waited for, and vxcam says so at
  # once; a signal still ends the wait, and leaves the file as it was. (An emulator starts slower,
  # and ThreadSanitizer holds a signal until the program's next call that it watches, which a wait
  # for a lock is not.)
  [ $# = 3 ] && soon=1 || soon=20
  [ $# = 3 ] && [[ $(ldd "$1") != *libtsan* ]] && endings='TERM release' || endings=release
  cp grey.jpg theirs/locked.jpg
  chown nobody:nogroup theirs/locked.jpg
  mkfifo said.fifo
  exec {held}<theirs/locked.jpg
  flock "$held"
  for ending in $endings; do
    (cd theirs && exec setpriv --reuid=nobody --regid=nogroup --groups=users \
      "${vxcam[@]}" copy "$folder/in.jpg" -o locked.jpg) >said.fifo 2>&1 &
    waiter=$!
    exec {said}<said.fifo
    line=
    if ! read -r -t $soon -u "$said" line ||
      [ "$line" != 'vxcam: waiting for another program to release locked.jpg' ] ||
      ! cmp -s theirs/locked.jpg grey.jpg; then
      echo "vxcam copy in.jpg -o locked.jpg, which another program holds: in $soon s it said \"$line\""
      exit 1
    fi
    status=0
    if [ $ending = TERM ]; then
      kill -TERM $waiter
      wait $waiter || status=$?
      written=grey.jpg
      [ $status = $((128 + $(kill -l TERM))) ]
    else
      flock -u "$held"
      wait $waiter || status=$?
      written=once.jpg
      read -r -u "$said" line
      [[ $status = 0 && $line == 'Wrote locked.jpg ('* ]]
    fi || { echo "vxcam waiting for locked.jpg, then $ending: status $status, and said \"$line\""; exit 1; }
    exec {said}<&-
    cmp -s theirs/locked.jpg $written ||
      { echo "vxcam waiting for locked.jpg, then $ending: it does not hold $written"; exit 1; }
  done
  exec {held}<&-
  # Room for the new picture is set aside before a file written in place is cut, so a full disk
  # refuses the run and leaves the old picture; with room, the same run writes it. Where the file
  # system sets no room aside (as strace has it here), and where standard output is a file on the
  # full disk, what fits is written, and the line says that it is left cut short. The disk has
  # room for a part of the picture, or none at all (full), which leaves standard output as it was.
  # ROOM STATUS TEXT
  strace_runs=
  if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then strace_runs=yes; fi
  if mkdir tight && unshare -m true 2>/dev/null; then
    unshare -m bash -euo pipefail -c '
      strace_runs=$0
      mount -t tmpfs -o size=256k,mode=755 tight tight
      mkdir tight/theirs
      cat /dev/zero >tight/filler 2>/dev/null || true
      truncate -s -16K tight/filler
      run() {
        (cd tight/theirs && exec setpriv --reuid=nobody --regid=nogroup --groups=users "$@")
      }
      while read -r room status text; do
        [ $room != unset ] || [ -n "$strace_runs" ] || continue
        cp grey.jpg tight/theirs/out.jpg
        chown nobody:nogroup tight/theirs/out.jpg
        [ $room != made ] || rm tight/filler
        if [ $room = full ]; then rm -f tight/theirs/std.jpg && { cat /dev/zero >>tight/filler 2>/dev/null || true; }; fi
        said=0 written=tight/theirs/out.jpg
        case $room in
          unset) run strace -f -qq -o /dev/null -e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP \
            env LSAN_OPTIONS=detect_leaks=0 "$@" copy ../../in.jpg -o out.jpg >said 2>&1 || said=$? ;;
          standard | full) written=tight/theirs/std.jpg
            run "$@" copy ../../in.jpg -o - >$written 2>said || said=$? ;;
          *) run "$@" copy ../../in.jpg -o out.jpg >said 2>&1 || said=$? ;;
        esac
        size=$(stat -c %s $written)
        case $room in
          none) cmp -s $written grey.jpg ;;
          full) [ $size = 0 ] ;;
          unset | standard) [ $size -gt 0 ] && [ $size -lt $(stat -c %s once.jpg) ] && cmp -s -n $size $written once.jpg ;;
          made) cmp -s $written once.jpg ;;
        esac && [ $said = $status ] && [[ $(cat said) == "$text"* ]] ||
          { echo "vxcam copy in.jpg in place, with room $room: status $said, said $(cat said), wrote $size bytes"; exit 1; }
      done <<CASES
none 1 vxcam: cannot write out.jpg: No space left on device
unset 3 vxcam: cannot write out.jpg: No space left on device; it is left cut short
standard 3 vxcam: cannot write standard output: No space left on device; it is left cut short
full 1 vxcam: cannot write standard output: No space left on device
made 0 Wrote out.jpg (
CASES
    ' "$strace_runs" "${vxcam[@]}"
  else
    echo "skipped a full disk: that needs a mount namespace"
  fi
  # Nor is it cut where the new picture would pass the limit on a file's size.
  cp grey.jpg theirs/out.jpg
  chown nobody:nogroup theirs/out.jpg
  (ulimit -f 1 && cd theirs &&
    run=as_user expect 1 'cannot write out.jpg: File too large: ' copy "$folder/in.jpg" -o out.jpg)
  cmp -s theirs/out.jpg grey.jpg || { echo "vxcam cut theirs/out.jpg, past ulimit -f 1"; exit 1; }
else
  echo "skipped the files of other users: that needs root, setpriv and the groups nogroup and users"
fi
# A file with another bound over it, as a container's files are, cannot be replaced by a rename: it
# is written in place, as a shell's > writes it.
if [ "$(id -u)" = 0 ] && : >bound.jpg && unshare -m mount --bind grey.jpg bound.jpg 2>/dev/null; then
  cp grey.jpg mounted.jpg
  bound() { unshare -m sh -c 'mount --bind mounted.jpg bound.jpg && exec "$@"' sh "$@"; }
  run=bound expect 0 'Wrote bound.jpg' copy in.jpg -o bound.jpg
  cmp mounted.jpg once.jpg
  [ ! -s bound.jpg ]
else
  echo "skipped a file bound over by a mount: that needs root and a mount namespace"
fi

# A run that a signal ends removes its draft and ends by the signal, the old file as it was: each
# signal whose default action ends a program, as a user, a caller, a timer, a limit of CPU time, a
# reader that left or a failed check sends it. strace delivers the signal as the complete draft is
# about to be renamed over the file, or as the draft is made, before the program has it as its own;
# and, where the folder makes no file without a name, as the named draft is renamed, or written,
# where only the handler can remove it. One that comes as the draft is linked under its hidden name
# is held until the draft is renamed over the file, and so leaves the new picture whole.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  # A sanitizer's handlers of the faults are left out, so that the program's own are tried.
  faults=handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0
  mkdir -p drafts no_descriptors
  # WHEN SIGNAL...: where strace sends them (the draft is all that is opened through the folder's
  # descriptor). As it is written, /proc shows no descriptors, so that there is no file without a
  # name to be had.
  while read -r when signals; do
    for signal in $signals; do
      cp grey.jpg drafts/old.jpg
      number=$(kill -l "$signal")
      within=()
      kept=grey.jpg
      case $when in
        renamed) at=(-e trace=/^rename -e inject=/^rename:error=EINTR:signal="$number") ;;
        made) at=(-P drafts -e trace=openat -e inject=openat:signal="$number") ;;
        named) at=(-P drafts -e trace=openat,/^rename -e inject=openat:error=EOPNOTSUPP:when=1
          -e inject=/^rename:error=EINTR:signal="$number") ;;
        linked) at=(-e trace=linkat -e inject=linkat:signal="$number") kept=once.jpg ;;
        written) at=(-e trace=fchmod -e inject=fchmod:signal="$number")
          within=(unshare -m sh -c 'mount --bind "$0" /proc/$$/fd && exec "$@"' no_descriptors) ;;
      esac
      if [ ${#within[@]} != 0 ] && { [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; }; then
        echo "skipped SIG$signal as the draft is $when: that needs root and a mount namespace"
        continue
      fi
      status=0
      # The subshell waits for it, so that it, and not this shell, tells of the signal.
      (ulimit -c 0 && strace -f -qq -o /dev/null "${at[@]}" "${within[@]}" env --default-signal \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$faults" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}$faults" \
        TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}$faults" \
        "${vxcam[@]}" copy in.jpg -o drafts/old.jpg || exit) >/dev/null 2>&1 || status=$?
      if [ $status != $((128 + number)) ] || ! cmp -s drafts/old.jpg $kept ||
        compgen -G 'drafts/.vxcam.*' >/dev/null; then
        echo "vxcam copy in.jpg -o drafts/old.jpg, sent SIG$signal as the draft is $when:" \
          "status $status, and left:" drafts/.vxcam.*
        exit 1
      fi
    done
  done <<'CASES'
renamed INT TERM HUP QUIT USR1 USR2 ALRM XCPU VTALRM PROF PIPE ABRT SEGV BUS ILL FPE TRAP SYS RTMIN RTMAX
made TERM SEGV
named TERM SEGV
linked TERM SEGV
written TERM SEGV
CASES
  # Where the folder makes no file without a name, as strace tells vxcam here with each error that
  # a kernel gives for it, the draft is named, but made only as the picture is written, and made
  # for no one else to read before it takes the old file's permissions: a new file and a replaced
  # one come out whole, and a folder that takes no file is found before any picture is read.
  for refusal in EOPNOTSUPP EISDIR EINVAL; do
    nameless="strace -f -qq -P $PWD/drafts -e trace=openat -e inject=openat:error=$refusal:when=1"
    without_leaks='env LSAN_OPTIONS=detect_leaks=0'
    cp grey.jpg drafts/old.jpg
    chmod 600 drafts/old.jpg
    ln -f drafts/old.jpg drafts/link
    rm -f drafts/new.jpg
    for out in old new; do
      run="$nameless -o drafts.trace $without_leaks" expect 0 "Wrote drafts/$out.jpg" \
        copy in.jpg -o drafts/$out.jpg
      cmp drafts/$out.jpg once.jpg
      made=$(sed -n 's/.*"\.vxcam\.[^"]*", .*O_CREAT.*, \(0[0-7]*\)) = [0-9]*$/\1/p' drafts.trace)
      if [ "$out" = old ] && [ "$made" != 0600 ]; then
        echo "the named draft of drafts/old.jpg, of mode 600, was made of mode ${made:-unknown}"
        exit 1
      fi
    done
    cmp drafts/link grey.jpg
    [ "$(stat -c %a drafts/old.jpg)" = 600 ]
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && getent group nogroup users >/dev/null; then
      run="setpriv --reuid=nobody --regid=nogroup --groups=users $nameless -o /dev/null $without_leaks" \
        expect 1 'cannot write drafts/other.jpg: Permission denied' copy none.jpg -o drafts/other.jpg
    fi
  done
  # A named draft that is not written whole, or whose close reports a failure, is removed, and the
  # old file kept. strace finds the call in a run of its own, and fails it in the next one; runs
  # make the same calls in turn on their main thread.
  # nth CALL TEXT: which of the calls CALL that the main thread of the run in probe made first shows
  # TEXT, counted from 1
  nth() {
    local main
    main=$(head -1 probe | cut -d' ' -f1)
    grep "^$main " probe | grep -F " $1(" | grep -n -m1 -F -- "$2" | cut -d: -f1
  }
  traced=(timeout --verbose 100 strace -f -qq -y -e trace=openat,write,close)
  probe() {
    cp grey.jpg drafts/old.jpg
    "${traced[@]}" -o probe "$@" env LSAN_OPTIONS=detect_leaks=0 "${program[@]}" \
      copy in.jpg -o drafts/old.jpg >/dev/null 2>&1
  }
  probe
  unnamed=(-e inject=openat:error=EOPNOTSUPP:when="$(nth openat O_TMPFILE)")
  # CALL ERROR TEXT
  while read -r call error text; do
    probe "${unnamed[@]}"
    cp grey.jpg drafts/old.jpg
    status=0
    "${traced[@]}" -o /dev/null "${unnamed[@]}" -e inject="$call:error=$error:when=$(nth "$call" /.vxcam.)" \
      env LSAN_OPTIONS=detect_leaks=0 "${program[@]}" copy in.jpg -o drafts/old.jpg >said 2>&1 || status=$?
    if [ $status != 1 ] || [ "$(cat said)" != "vxcam: cannot write drafts/old.jpg: $text" ] ||
      ! cmp -s drafts/old.jpg grey.jpg || compgen -G 'drafts/.vxcam.*' >/dev/null; then
      echo "vxcam copy in.jpg -o drafts/old.jpg, its named draft's $call failed: status $status, and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
write ENOSPC No space left on device
close EIO Input/output error
CASES
  # One that the caller ignores stays ignored, and the file is written; so does SIGXFSZ, which
  # vxcam ignores itself, so that a write past a limit on a file's size fails, and is said, rather
  # than ending it. (These runs end by themselves, where a leak checker, which cannot work under
  # strace, would look for leaks.)
  # SIGNAL HOW_THE_CALLER_LEAVES_IT
  while read -r signal left; do
    cp grey.jpg old.jpg
    if ! strace -f -qq -o /dev/null -e trace=/^rename -e inject=/^rename:signal="$signal" \
      env "$left" LSAN_OPTIONS=detect_leaks=0 "${vxcam[@]}" copy in.jpg -o old.jpg >said 2>&1 ||
      ! cmp -s old.jpg once.jpg; then
      echo "vxcam copy in.jpg -o old.jpg, sent SIG$signal ($left): $(cat said)"
      exit 1
    fi
  done <<'CASES'
USR1 --ignore-signal=USR1
XFSZ --default-signal=XFSZ
CASES
else
  echo "skipped interruptions: they need strace, and no emulator"
fi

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

"${flat_jpeg[@]}" 512 344 128 lower.jpg
expect 1 'lower.jpg (512x344) is not the size of in.jpg (512x600)' hdr in.jpg lower.jpg -o bad.jpg

export VXCAM_DEVICE_ROOT=$folder/device
expect 1 'cannot start' copy in.jpg -o bad.jpg
cp -r "$(dirname "$1")/device" .
echo 2 >device/sys/class/power_supply/battery/capacity
expect 1 'refused the job' copy in.jpg -o bad.jpg
