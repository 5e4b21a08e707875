#!/usr/bin/env bash
# stdin_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: standard input, and -- before the inputs.
source "$(dirname "$0")/common.sh"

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
  python3 -c 'import fcntl, os, select, struct, sys, termios, time
picture = open(sys.argv[1], "rb").read()
gone = select.poll()
gone.register(1, 0)  # which hears only that the reader has gone, leaving the rest unread
pipe, this = os.readlink("/proc/self/fd/1"), str(os.getpid())
def queued():
    return struct.unpack("i", fcntl.ioctl(1, termios.FIONREAD, b"\0" * 4))[0]
def others():  # the other processes that have the pipe open
    for process in filter(str.isdigit, os.listdir("/proc")):
        try:
            if process != this and any(os.readlink(f"/proc/{process}/fd/{descriptor}") == pipe
                                       for descriptor in os.listdir(f"/proc/{process}/fd")):
                yield process
        except OSError:  # it has ended, or closed the descriptor
            pass
# Whether a thread of it waits in the kernel for a descriptor to be ready: in poll, select or
# epoll, by whichever of their functions the build of the kernel names (do_sys_poll, do_select,
# ep_poll, or poll_schedule_timeout.constprop.0 where that is not inlined).
def waiting(process):
    try:
        return any(any(word in open(f"/proc/{process}/task/{thread}/wchan").read()
                       for word in ("poll", "select"))
                   for thread in os.listdir(f"/proc/{process}/task"))
    except OSError:
        return False
for at in range(0, len(picture), 16384):
    # Each piece comes once the reader has taken the last and waits, having found the pipe empty.
    deadline = time.monotonic() + 60
    while queued() or not any(map(waiting, others())):
        if gone.poll(5):
            sys.exit("the reader left with a piece unread")
        if time.monotonic() > deadline:
            sys.exit("the reader has not waited for the next piece within 60 s")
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
# Nor is a picture read from the pipe that vxcam's own standard output or error writes into, where
# vxcam would wait for itself for ever.
for input in /dev/stdout /dev/stderr /proc/self/fd/2; do
  { "${vxcam[@]}" copy $input -o bad.jpg 2>&1 || echo "status $?"; } | cat >said
  if [ "$(cat said)" != "vxcam: $input is the pipe that vxcam's own standard output writes into;"\
" give vxcam a file or another program's output"$'\n'"status 1" ] || [ -e bad.jpg ]; then
    echo "vxcam copy $input -o bad.jpg 2>&1 | cat: $(cat said)"
    exit 1
  fi
done
# So is a FIFO that either stream writes into, named or as standard input (where that is standard
# error, the line goes into it too); but not a file that one of them appends to, which is read as
# any file.
mkfifo own
status=0
"${vxcam[@]}" copy own -o bad.jpg 2<>own || status=$?
[ $status = 1 ] && [ ! -e bad.jpg ] || { echo "vxcam copy own -o bad.jpg 2<>own: status $status"; exit 1; }
status=0
"${vxcam[@]}" copy - -o - <>own >&0 2>said || status=$?
[ $status = 1 ] && [ "$(cat said)" = "vxcam: standard input is the pipe that vxcam's own standard"\
" output writes into; give vxcam a file or another program's output" ] ||
  { echo "vxcam copy - -o - <>own >&0: status $status, and: $(cat said)"; exit 1; }
# And so is one that the output, named as a descriptor that writes into it, is.
# INPUT OUTPUT NAMED
while read -r input output named; do
  status=0
  if [ "$input" = - ]; then
    "${vxcam[@]}" copy - -o "$output" 3<>own <&3 2>said || status=$?
  else
    "${vxcam[@]}" copy "$input" -o "$output" 3<>own 2>said || status=$?
  fi
  [ $status = 1 ] && [ "$(cat said)" = "vxcam: $named is the pipe that vxcam's own output writes"\
" into; give vxcam a file or another program's output" ] ||
    { echo "vxcam copy $input -o $output 3<>own: status $status, and: $(cat said)"; exit 1; }
done <<'CASES'
own /dev/fd/3 own
own /proc/self/fd/3 own
- /dev/fd/3 standard input
CASES
cp in.jpg appended.jpg
"${vxcam[@]}" copy appended.jpg -o out.jpg >>appended.jpg 2>said && cmp out.jpg once.jpg ||
  { echo "vxcam copy appended.jpg -o out.jpg >>appended.jpg: $(cat said)"; exit 1; }
# Nor is a FIFO of another file system that has the inode number of one that standard output
# writes into: here the first file made on each of two new ones. The FIFO's writer, which waits to
# open it until a reader does, is ended with the run, whether vxcam opened the FIFO or not.
if unshare -m true 2>/dev/null; then
  mkdir -p one two
  unshare -m sh -c 'mount -t tmpfs none one && mount -t tmpfs none two && mkfifo one/in two/out &&
    [ "$(stat -c %i one/in)" = "$(stat -c %i two/out)" ] || exit 0
    cat in.jpg >one/in & writer=$!
    status=0
    "$@" copy one/in -o out.jpg 1<>two/out 2>said || status=$?
    kill $writer 2>/dev/null
    wait $writer
    exit $status' sh "${vxcam[@]}" &&
    cmp out.jpg once.jpg ||
    { echo "vxcam copy one/in -o out.jpg 1<>two/out, of one inode number: $(cat said)"; exit 1; }
fi
