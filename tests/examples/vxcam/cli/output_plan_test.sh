#!/usr/bin/env bash
# output_plan_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: how an output is chosen to be
# written, through a stream, a draft or in place, and what each leaves: where vxcam's own lines go
# beside it, a descriptor's file, readers that leave, locks and leases, signals as it is written in
# place, and the flags and owner that a replaced file keeps.
source "$(dirname "$0")/common.sh"

# to_gone COMMAND...: runs COMMAND with its standard output a pipe whose reader has left, and
# SIGPIPE as a shell leaves it; errors_to_gone, with its standard error so.
gone_as() {
  python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
reader, writer = os.pipe()
os.close(reader)
os.dup2(writer, int(sys.argv[1]))
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}
to_gone() { gone_as 1 "$@"; }
errors_to_gone() { gone_as 2 "$@"; }

# The output is never where vxcam says what it does. Where it is standard error's file, named or
# as the shell opened it, vxcam's notes (here of an odd size), its failures and the library's log
# (asked for here) go to standard output; where it is the file of both streams, nowhere. The null
# device keeps nothing, so what is sent there stays there.
# OUT REDIRECTIONS INPUT STATUS SAID (what standard output shows; - for nothing)
"${vxcam[@]}" copy small.jpg -o small-out.jpg >/dev/null 2>&1
while read -r out redirections input status text; do
  rm -f out.jpg
  : >said
  status_now=0
  eval 'VXCAM_VERBOSE=1 "${vxcam[@]}" copy "$input" -o "$out"' "${redirections//_/ }" ||
    status_now=$?
  if [ $status_now = 0 ]; then cmp -s out.jpg small-out.jpg; else [ ! -s out.jpg ]; fi &&
    [ $status_now = "$status" ] && if [ "$text" = - ]; then [ ! -s said ]; else
      grep -qF -- "$text" said && { [ $status != 0 ] || grep -q '^I/VXCAMERA' said; }
    fi || {
    echo "vxcam copy $input -o $out $redirections: status $status_now, out.jpg of" \
      "$(stat -c %s out.jpg 2>/dev/null || echo no) bytes, and said: $(cat said)"
    exit 1
  }
done <<'CASES'
/dev/stderr >said_2>out.jpg small.jpg 0 small.jpg is 63x63: its rightmost column
/dev/stderr >said_2>out.jpg small.jpg 0 Wrote /dev/stderr (
out.jpg >said_2>out.jpg small.jpg 0 Wrote out.jpg (
/proc/self/fd/2 >said_2>out.jpg none.jpg 1 vxcam: cannot read none.jpg
- >out.jpg_2>&1 small.jpg 0 -
/dev/stderr >out.jpg_2>&1 small.jpg 0 -
out.jpg >out.jpg_2>&1 small.jpg 0 -
/dev/null >said_2>/dev/null none.jpg 1 -
CASES

# A name under /proc/self/fd or /dev/fd is the file that the descriptor has open, not the text
# that its link reads as: of a file that was removed, that is its old name and " (deleted)", here
# the name of another file, which is left as it was.
echo unrelated >'unnamed.jpg (deleted)'
for out in /proc/self/fd/3 /dev/fd/3; do
  exec 3>unnamed.jpg 4<unnamed.jpg
  rm unnamed.jpg
  expect 0 "Wrote $out (" copy in.jpg -o $out
  cmp - once.jpg <&4
  exec 3>&- 4<&-
  [ "$(cat 'unnamed.jpg (deleted)')" = unrelated ] ||
    { echo "vxcam copy in.jpg -o $out wrote the file of its link's text"; exit 1; }
done

# A standard output that cannot be written, closed as vxcam started, is refused at once, by any of
# its names: none.jpg, which is not there, is never looked for.
for out in - /dev/stdout /proc/self/fd/1; do
  status=0
  closing 1 "${vxcam[@]}" copy none.jpg -o $out 2>said || status=$?
  name=$out
  [ "$out" != - ] || name='standard output'
  [ $status = 1 ] && [ "$(cat said)" = "vxcam: cannot write $name: Bad file descriptor" ] ||
    { echo "vxcam copy none.jpg -o $out, with standard output closed: status $status, and: $(cat said)"; exit 1; }
done

# A reader that leaves fails the run, as a full disk does, where SIGPIPE would end it unsaid: the
# picture sent to it, as standard output or through a FIFO whose reader leaves once the pipe is
# full, is not "cut short", which is for files; nor is a line lost so.
run=to_gone expect 1 'cannot write standard output: Broken pipe' copy in.jpg -o -
run=to_gone expect 1 'wrote gone.jpg, but cannot say so: Broken pipe' copy in.jpg -o gone.jpg
cmp gone.jpg once.jpg
# A note, here of an odd size, or the library's log to a standard error whose reader has left is
# lost there, and the job goes on: its line, to standard output, and its status say what it wrote.
run=errors_to_gone expect 0 'Wrote gone.jpg' copy small.jpg -o gone.jpg
cmp gone.jpg small-out.jpg
for command in 'copy small.jpg' 'beautify in.jpg' 'burst in.jpg once.jpg'; do
  VXCAM_VERBOSE=1 run=errors_to_gone expect 0 'Wrote gone.jpg' $command -o gone.jpg
done
mkfifo gone.fifo
python3 -c 'import fcntl, os, termios, struct, select
pipe = os.open("gone.fifo", os.O_RDONLY)
capacity = fcntl.fcntl(pipe, fcntl.F_GETPIPE_SZ)
hangup = select.poll()
hangup.register(pipe, 0)
while struct.unpack("i", fcntl.ioctl(pipe, termios.FIONREAD, b"\0" * 4))[0] < capacity:
    if hangup.poll(1):
        break' &
writer=$!
expect 1 'cannot write gone.fifo: Broken pipe' copy in.jpg -o gone.fifo
wait $writer
writer=

# "Cut short" is for files: a device that takes a part of the picture (here 64 KiB, as strace has
# it) and then fails ends the run as standard output's does, with 1, named or as standard output.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  to_full() { "$@" >/dev/full; }
  partly='strace -f -qq -o /dev/null -P /dev/full -e trace=write -e inject=write:retval=65536:when=1
    env LSAN_OPTIONS=detect_leaks=0'
  run=$partly expect 1 'cannot write /dev/full: No space left on device' copy in.jpg -o /dev/full
  run="to_full $partly" expect 1 'cannot write standard output: No space left on device' \
    copy in.jpg -o -
fi

# The limit on a file's size is counted from where standard output stands: at byte 0 of a longer
# file opened by <>, which keeps what lies past the picture, the picture fits a limit below the
# file's length.
head -c 200000 /dev/zero >longer.jpg
(ulimit -S -f 140 && "${vxcam[@]}" copy in.jpg -o - 1<>longer.jpg 2>said) &&
  [ "$(stat -c %s longer.jpg)" = 200000 ] && cmp -s -n "$(stat -c %s once.jpg)" longer.jpg once.jpg ||
  { echo "vxcam copy in.jpg -o - 1<>longer.jpg under ulimit -f 140: $(cat said)"; exit 1; }

# What follows needs root, to keep names in a folder, set flags and own files, and, for strace,
# no emulator.
if [ "$(id -u)" != 0 ] || ! mkdir kept_names || ! chattr +a kept_names 2>/dev/null ||
  ! chattr -a kept_names; then
  echo "skipped files written in place and flags: they need root, and chattr on this filesystem"
  exit 0
fi
# in_kept_names COMMAND...: runs COMMAND while kept_names is append-only, where a file is written
# in place.
in_kept_names() {
  chattr +a kept_names && {
    local status=0
    "$@" || status=$?
    chattr -a kept_names && return $status
  }
}

# A file written in place that another program holds with a POSIX record lock (lockf), or a lease
# on, is waited for, and vxcam says so at once, as it does for flock; once released, the picture is
# written whole.
[ $# = 3 ] && soon=5 || soon=30
for held_by in lockf lease; do
  cp grey.jpg kept_names/held.jpg
  in_kept_names python3 -c '
import fcntl, os, select, signal, subprocess, sys
held_by, soon, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
signal.signal(signal.SIGIO, signal.SIG_IGN)  # which tells that the lease is to be broken
held = os.open("kept_names/held.jpg", os.O_RDWR if held_by == "lockf" else os.O_RDONLY)
if held_by == "lockf":
    fcntl.lockf(held, fcntl.LOCK_EX)
else:
    fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_RDLCK)
run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
said = run.stdout.readline() if select.select([run.stdout], [], [], soon)[0] else b""
if said != b"vxcam: waiting for another program to release kept_names/held.jpg\n":
    run.kill()
    sys.exit(f"vxcam, with kept_names/held.jpg held by {held_by}, said in {soon} s: {said}")
if held_by == "lockf":
    fcntl.lockf(held, fcntl.LOCK_UN)
else:
    fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_UNLCK)
said = run.stdout.read()
if run.wait() != 0 or not said.startswith(b"Wrote kept_names/held.jpg ("):
    sys.exit(f"vxcam, after {held_by} released kept_names/held.jpg: status {run.returncode}, {said}")
' $held_by $soon "${vxcam[@]}" copy in.jpg -o kept_names/held.jpg
  cmp kept_names/held.jpg once.jpg
done

# A replaced file keeps the flags that chattr sets of how it is kept (here synchronous writes, no
# dump and no access times), as one written in place does.
cp grey.jpg flagged.jpg
if chattr +S +d +A flagged.jpg 2>/dev/null; then
  ln -f flagged.jpg flagged.link
  flags=$(lsattr -d flagged.jpg | cut -d' ' -f1)
  expect 0 'Wrote flagged.jpg (' copy in.jpg -o flagged.jpg
  cmp flagged.jpg once.jpg
  cmp flagged.link grey.jpg
  [ "$(lsattr -d flagged.jpg | cut -d' ' -f1)" = "$flags" ] ||
    { echo "vxcam replaced flagged.jpg of $flags with one of $(lsattr -d flagged.jpg)"; exit 1; }
else
  echo "skipped a file's flags: the filesystem takes none of +S, +d and +A"
fi

if [ $# != 3 ] || ! command -v strace >/dev/null || ! strace -qq -o /dev/null true; then
  echo "skipped signals as a file is written in place, and a folder without files without a name:" \
    "they need strace, and no emulator"
  exit 0
fi
# A signal that ends vxcam as it writes a file in place cuts the file to what was written, where it
# would leave the old file's tail behind the new picture: strace sends it as the file is about to
# be cut to the picture's length, once the whole picture is written. One that comes before the
# first byte leaves the old file whole. (kill -9, which no handler sees, leaves the new head over
# the old tail, as the help says.) The old file is longer than the picture.
# WHEN KEPT SIGNAL...
head -c 300000 /dev/urandom >longer.jpg
while read -r when kept signals; do
  for signal in $signals; do
    cp longer.jpg kept_names/old.jpg
    number=$(kill -l "$signal")
    status=0
    # The subshell waits for it, so that it, and not this shell, tells of the signal.
    (ulimit -c 0 && in_kept_names strace -f -qq -o /dev/null -P kept_names/old.jpg -e trace="$when" \
      -e inject="$when:error=EINTR:signal=$number:when=1" env --default-signal \
      LSAN_OPTIONS=detect_leaks=0 "${vxcam[@]}" copy in.jpg -o kept_names/old.jpg || exit) \
      >/dev/null 2>&1 || status=$?
    if [ $status != $((128 + number)) ] || ! cmp -s kept_names/old.jpg $kept; then
      echo "vxcam copy in.jpg -o kept_names/old.jpg in place, sent SIG$signal at its $when:" \
        "status $status, and $(stat -c %s kept_names/old.jpg) bytes left"
      exit 1
    fi
  done
done <<'CASES'
ftruncate once.jpg INT TERM HUP
write longer.jpg TERM
CASES

# Where the folder makes no file without a name, as strace tells vxcam here, a new file in a folder
# that keeps its names is made as a shell's > makes it, where a draft could not be renamed there nor
# removed; and a file that cannot be renamed over, as one with another bound over it, is written in
# place. No hidden draft is left.
nameless="strace -f -qq -o /dev/null -P $folder/kept_names -e trace=openat
  -e inject=openat:error=EOPNOTSUPP:when=1 env LSAN_OPTIONS=detect_leaks=0"
rm -f kept_names/new.jpg
(umask 022 && run="in_kept_names $nameless" expect 0 'Wrote kept_names/new.jpg (' \
  copy in.jpg -o kept_names/new.jpg)
cmp kept_names/new.jpg once.jpg
[ "$(stat -c %a kept_names/new.jpg)" = 644 ] && [ -z "$(compgen -G 'kept_names/.vxcam.*')" ] ||
  { echo "vxcam made kept_names/new.jpg of mode $(stat -c %a kept_names/new.jpg), beside:" kept_names/.vxcam.*; exit 1; }
if : >kept_names/bound.jpg && unshare -m mount --bind grey.jpg kept_names/bound.jpg 2>/dev/null; then
  cp grey.jpg mounted.jpg
  bound() { unshare -m sh -c 'mount --bind mounted.jpg kept_names/bound.jpg && exec "$@"' sh "$@"; }
  run="bound $nameless" expect 0 'Wrote kept_names/bound.jpg (' copy in.jpg -o kept_names/bound.jpg
  cmp mounted.jpg once.jpg
  [ ! -s kept_names/bound.jpg ] && [ -z "$(compgen -G 'kept_names/.vxcam.*')" ]
else
  echo "skipped a file bound over by a mount: that needs a mount namespace"
fi

# On a filesystem that ignores a change of owner and reports success, as strace has it here, a file
# whose owner alone differs from the draft's (the group being root's, as the draft's is) is written
# in place, and keeps its owner.
if getent passwd nobody >/dev/null; then
  cp grey.jpg owned.jpg
  chown nobody:root owned.jpg
  ln -f owned.jpg owned.link
  run='strace -f -qq -o /dev/null -e trace=fchown -e inject=fchown:retval=0 env LSAN_OPTIONS=detect_leaks=0' \
    expect 0 'Wrote owned.jpg (' copy in.jpg -o owned.jpg
  cmp owned.link once.jpg
  [ "$(stat -c %U:%G owned.jpg)" = nobody:root ] ||
    { echo "vxcam gave owned.jpg, of nobody:root, to $(stat -c %U:%G owned.jpg)"; exit 1; }
fi
