#!/usr/bin/env bash
# outputs_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: outputs that are refused before the
# job, that are not regular files, that are the standard streams, or that are full.
source "$(dirname "$0")/common.sh"

# An output that cannot be written is found before any input is read, so that no job is spent on it:
# none.jpg, which is not there, is never looked for. Without a controlling terminal, /dev/tty is a
# terminal that is not there.
mkdir folder.jpg
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' socket.jpg
while read -r out step text; do
  expect 1 "cannot ${step//_/ } $out: $text" copy none.jpg -o "$out"
done <<'CASES'
none/bad.jpg create No such file or directory
folder.jpg open Is a directory
socket.jpg open No such device or address
CASES
# Nor is a file of the kernel's interface written, which takes a write as a command and keeps
# nothing of a picture (/proc/self/comm would keep 15 bytes as vxcam's name), wherever it is mounted.
expect 1 "cannot write /proc/self/comm: it is a file of the kernel's" copy none.jpg -o /proc/self/comm
run='setsid -w' expect 1 'cannot open /dev/tty: No such device or address' copy none.jpg -o /dev/tty
# Nor is a job spent where there are not descriptors enough for the output (the folder and the
# draft, past those that vxcam is given); where the job then fails, as there is none left for the
# input, its draft is removed. (A leak checker, which needs a descriptor at the end, is left out.)
if [ $# = 3 ]; then
  given=$(python3 -c 'import os; print(os.open("/dev/null", os.O_RDONLY))')
  run="prlimit --nofile=$((given + 1)) -- env LSAN_OPTIONS=detect_leaks=0" \
    expect 1 'cannot create bad.jpg: Too many open files' copy none.jpg -o bad.jpg
  run="prlimit --nofile=$((given + 2)) -- env LSAN_OPTIONS=detect_leaks=0" \
    expect 1 'cannot read in.jpg: Too many open files' copy in.jpg -o bad.jpg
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
"${vxcam[@]}" copy once.jpg -o twice.jpg >/dev/null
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
# An option's value is what it says.
expect 0 'Wrote -h' copy in.jpg -o -h
cmp -- -h once.jpg
if [ "$(id -u)" = 0 ] && mknod null c 1 3 && mknod full c 1 7 && printf x >null; then
  "${vxcam[@]}" copy in.jpg -o null
  expect 1 'error writing full: No space left on device' copy in.jpg -o full
  [ -c null ]
  [ -c full ]
fi
