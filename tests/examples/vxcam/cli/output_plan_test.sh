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
# Without a null device, as where /dev is a folder of one's own, standard error is still taken off
# the output's file, so that the library's log stays out of the picture.
if unshare -m true 2>/dev/null; then
  for out in - out.jpg; do
    rm -f out.jpg
    unshare -m sh -c 'mount -t tmpfs none /dev && exec "$@"' sh env VXCAM_VERBOSE=1 \
      "${vxcam[@]}" copy small.jpg -o $out >out.jpg 2>&1 && cmp -s out.jpg small-out.jpg ||
      { echo "vxcam copy small.jpg -o $out >out.jpg 2>&1 without /dev/null: $(head -c 300 out.jpg)"; exit 1; }
  done
fi
# Nor is a file on another filesystem standard output's because its inode has the same number:
# here the first file made on each of two new ones.
if unshare -m true 2>/dev/null; then
  mkdir -p one two
  unshare -m sh -c 'mount -t tmpfs none one && mount -t tmpfs none two && : >one/x.jpg &&
    : >two/y.jpg && [ "$(stat -c %i one/x.jpg)" = "$(stat -c %i two/y.jpg)" ] || exit 0
    "$@" copy in.jpg -o two/y.jpg >one/x.jpg 2>said && cmp -s two/y.jpg once.jpg &&
      grep -q "^Wrote two/y.jpg (" one/x.jpg' sh "${vxcam[@]}" ||
    { echo "vxcam copy in.jpg -o two/y.jpg >one/x.jpg, of one inode number: $(cat said)"; exit 1; }
fi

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

# A name of a descriptor is written through that descriptor where it stands, as - is through
# standard output, by any of its names and whatever file it has open: one that >> opened is
# appended to. One closed is refused.
# OUT DESCRIPTOR
while read -r out descriptor; do
  printf 'kept\n' >log.jpg
  status=0
  eval '"${vxcam[@]}" copy in.jpg -o "$out" >said 2>&1' "$descriptor>>log.jpg" || status=$?
  [ $status = 0 ] && grep -qF "Wrote $out (" said && { printf 'kept\n' && cat once.jpg; } | cmp -s - log.jpg ||
    { echo "vxcam copy in.jpg -o $out $descriptor>>log.jpg: status $status, $(cat said)"; exit 1; }
done <<'CASES'
/dev/stdout 1
/dev/fd/1 1
/dev/stderr 2
/dev/fd/3 3
/proc/self/fd/3 3
CASES
expect 1 'cannot write /dev/fd/7: Bad file descriptor' copy in.jpg -o /dev/fd/7
# Nor does reading standard input move where it is written, where the output is input's own open
# file: the picture goes where the shell's <> left the file, at its start, and not after what was
# read of it. (The old picture is the shorter, so the new one is all that the file then holds.)
# OUT REDIRECTIONS
while read -r out redirections; do
  cp in.jpg both.jpg
  status=0
  eval '"${vxcam[@]}" copy - -o "$out"' "${redirections//_/ }" || status=$?
  [ $status = 0 ] && cmp -s both.jpg once.jpg ||
    { echo "vxcam copy - -o $out $redirections: status $status, $(stat -c %s both.jpg) bytes, $(cat said)"; exit 1; }
done <<'CASES'
/dev/stdin 0<>both.jpg_>said_2>&1
/dev/fd/0 0<>both.jpg_>said_2>&1
/proc/self/fd/0 0<>both.jpg_>said_2>&1
- 0<>both.jpg_1>&0_2>said
CASES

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

# A file that a standard stream has open only for reading is no stream to write through: it is
# replaced as any file is, and where that stream is standard output, the line that says so is what
# cannot be written.
# DESCRIPTOR STATUS TEXT
while read -r descriptor status text; do
  cp grey.jpg read.jpg
  reading() { eval '"$@"' "$descriptor<read.jpg"; }
  run=reading expect "$status" "$text" copy in.jpg -o read.jpg
  cmp read.jpg once.jpg
done <<'CASES'
1 1 wrote read.jpg, but cannot say so: Bad file descriptor
2 0 Wrote read.jpg (
CASES

# A reader that leaves fails the run, as a full disk does, where SIGPIPE would end it unsaid: the
# picture sent to it, as standard output or through a FIFO whose reader leaves once the pipe is
# full, is not "cut short", which is for files; nor is a line lost so.
run=to_gone expect 1 'error writing standard output: Broken pipe' copy in.jpg -o -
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
expect 1 'error writing gone.fifo: Broken pipe' copy in.jpg -o gone.fifo
wait $writer
writer=

# "Cut short" is for files: a character device that takes a part of the picture (here 64 KiB, as
# strace has it) and then fails ends the run as standard output's does, with 1, named or as
# standard output. A block device keeps what it took, over what it held, and the line says so,
# with 3: here a loop device that has no file, which takes nothing, and the last of them, which
# losetup gives none while another is free.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  to_full() { "$@" >/dev/full; }
  partly='strace -f -qq -o /dev/null -P /dev/full -e trace=write -e inject=write:retval=65536:when=1
    env LSAN_OPTIONS=detect_leaks=0'
  run=$partly expect 1 'error writing /dev/full: No space left on device' copy in.jpg -o /dev/full
  run="to_full $partly" expect 1 'error writing standard output: No space left on device' \
    copy in.jpg -o -
  loop=$(compgen -G '/dev/loop[0-9]*' | sort -V | tail -1 || true)
  if [ "$(id -u)" = 0 ] && [ -n "$loop" ] && command -v losetup >/dev/null &&
    ! losetup "$loop" >/dev/null 2>&1 && mknod block b "$((16#$(stat -c %t "$loop")))" \
    "$((16#$(stat -c %T "$loop")))" 2>/dev/null; then
    to_block() { "$@" >block; }
    partly="strace -f -qq -o /dev/null -P $PWD/block -e trace=write
      -e inject=write:retval=65536:when=1 env LSAN_OPTIONS=detect_leaks=0"
    held='No space left on device; its first 65536 bytes are of the new content, and the rest is what it held'
    run=$partly expect 3 "error writing block: $held" copy in.jpg -o block
    run="to_block $partly" expect 3 "error writing standard output: $held" copy in.jpg -o -
  fi
fi

# Where standard output's file cannot be looked at, as a network's filesystem may fail it for a
# moment (strace fails the look that follows the output's own, here), it may be the output's, and
# vxcam's line goes to standard error instead.
# OUT REDIRECTION
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  while read -r out redirection; do
    rm -f looked.jpg
    status=0
    eval 'strace -f -qq -o /dev/null -P "$PWD/looked.jpg" -e trace=fstat,newfstatat \
      -e inject=fstat,newfstatat:error=EIO:when=2 env LSAN_OPTIONS=detect_leaks=0 \
      "${vxcam[@]}" copy in.jpg -o $out 2>said' "$redirection" looked.jpg || status=$?
    [ $status = 0 ] && cmp -s looked.jpg once.jpg && grep -q '^Wrote ' said || {
      echo "vxcam copy in.jpg -o $out $redirection looked.jpg, its look at standard output failed:" \
        "status $status, $(stat -c %s looked.jpg) bytes, and said: $(cat said)"
      exit 1
    }
  done <<'CASES'
- >
- >>
/dev/stdout >
CASES
fi

# A draft is flushed to its disk before it takes the old file's name, so that a power cut leaves
# the one picture or the other, on a filesystem that may write the rename first: where the flush
# fails, as strace has it here, the old file is kept.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  cp grey.jpg flushed.jpg
  run='strace -f -qq -o /dev/null -e trace=fsync,fdatasync -e inject=fsync,fdatasync:error=EIO
    env LSAN_OPTIONS=detect_leaks=0' expect 1 'error writing flushed.jpg: Input/output error' \
    copy in.jpg -o flushed.jpg
  cmp flushed.jpg grey.jpg
fi

# The limit on a file's size is counted from where standard output stands: at byte 0 of a longer
# file opened by <>, which keeps what lies past the picture, the picture fits a limit below the
# file's length.
head -c 200000 /dev/zero >longer.jpg
(ulimit -S -f 140 && "${vxcam[@]}" copy in.jpg -o - 1<>longer.jpg 2>said) &&
  [ "$(stat -c %s longer.jpg)" = 200000 ] && cmp -s -n "$(stat -c %s once.jpg)" longer.jpg once.jpg ||
  { echo "vxcam copy in.jpg -o - 1<>longer.jpg under ulimit -f 140: $(cat said)"; exit 1; }

# A file that may not be cut, as a memfd sealed against shrinking that is longer than the picture,
# is found before it is touched, where it would be left with the whole picture and the old rest
# behind it.
python3 -c 'import fcntl, os, subprocess, sys
old = os.urandom(300000)
sealed = os.memfd_create("old", os.MFD_ALLOW_SEALING)
os.write(sealed, old)
fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
out = f"/proc/{os.getpid()}/fd/{sealed}"
run = subprocess.run(sys.argv[1:] + ["copy", "in.jpg", "-o", out], capture_output=True, text=True)
if (run.returncode != 1 or run.stderr != f"vxcam: cannot truncate {out}: Operation not permitted\n"
        or os.pread(sealed, 400000, 0) != old):
    sys.exit(f"vxcam copy in.jpg -o {out}, sealed against shrinking: status {run.returncode}, "
             f"and said {run.stdout}{run.stderr}")
' "${vxcam[@]}"

# A reader's lease on a file that is replaced, and so not written, is not broken nor waited for.
cp grey.jpg leased.jpg
python3 -c 'import fcntl, os, signal, subprocess, sys
signal.signal(signal.SIGIO, signal.SIG_IGN)
held = os.open("leased.jpg", os.O_RDONLY)
fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_RDLCK)
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
said = run.stdout.readline()
if not said.startswith(b"Wrote leased.jpg ("):
    run.kill()
    sys.exit(f"vxcam, with leased.jpg leased to a reader, said: {said}")
if run.wait() != 0 or fcntl.fcntl(held, fcntl.F_GETLEASE) != fcntl.F_RDLCK:
    sys.exit(f"vxcam, with leased.jpg leased to a reader: status {run.returncode}, lease broken")
' "${vxcam[@]}" copy in.jpg -o leased.jpg
cmp leased.jpg once.jpg
# A file that has no name, reached through a link, is written in place, and a lease that another
# program holds on it is said before it is waited for, as it is for any file written in place.
cp grey.jpg removed.jpg
python3 -c 'import fcntl, os, signal, subprocess, sys
held = os.open("removed.jpg", os.O_RDONLY)
os.unlink("removed.jpg")
signal.signal(signal.SIGIO, lambda *_: fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_UNLCK))
fcntl.fcntl(held, fcntl.F_SETLEASE, fcntl.F_WRLCK)
out = f"/proc/{os.getpid()}/fd/{held}"
run = subprocess.run(sys.argv[1:] + ["-o", out], capture_output=True, text=True)
said = run.stdout + run.stderr
if (run.returncode != 0 or run.stderr != f"vxcam: waiting for another program to release {out}\n"
        or os.pread(held, 1 << 20, 0) != open("once.jpg", "rb").read()):
    sys.exit(f"vxcam -o {out}, leased: status {run.returncode}, and said {said}")
' "${vxcam[@]}" copy in.jpg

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

# A writable file bound over a name in a folder of a read-only filesystem is written in place, as
# cat > writes it, where that folder takes no draft.
if unshare -m true 2>/dev/null; then
  mkdir read_only
  cp grey.jpg writable.jpg
  on_read_only() {
    unshare -m sh -c 'mount -t tmpfs tmpfs read_only && : >read_only/bound.jpg &&
      mount -o remount,ro read_only && mount --bind writable.jpg read_only/bound.jpg && exec "$@"' \
      sh "$@"
  }
  run=on_read_only expect 0 'Wrote read_only/bound.jpg (' copy in.jpg -o read_only/bound.jpg
  cmp writable.jpg once.jpg
else
  echo "skipped a file bound over a name on a read-only filesystem: that needs a mount namespace"
fi

# A new file in a folder that keeps its names, whose name another program takes once vxcam has
# opened its output, as it waits for its input: where the folder gives files without a name, the
# draft cannot take that name, and is refused with none left under a hidden one; where it gives
# none (here, with /proc hidden), the file is written in place, as a shell's > writes it.
# (Sanitizers and emulators need /proc themselves.)
# NAMELESS STATUS TEXT
mkfifo meanwhile
while read -r nameless status text; do
  rm -f kept_names/new.jpg
  hide_proc=
  if [ "$nameless" = no ]; then
    if [ $# != 3 ] || [[ $(ldd "$1") == *lib[at]san* ]]; then
      echo "skipped a name taken meanwhile without nameless files: that needs a build that runs" \
        "without a sanitizer or an emulator"
      continue
    fi
    hide_proc='mount -t tmpfs none /proc &&'
  fi
  in_kept_names unshare -m bash -c "$hide_proc"'
    "$@" copy meanwhile -o kept_names/new.jpg >said 2>&1 & run=$!
    exec 3>meanwhile
    echo other >kept_names/new.jpg
    cat in.jpg >&3
    exec 3>&-
    wait $run' bash "${vxcam[@]}" && status_now=0 || status_now=$?
  [ $status_now = "$status" ] && grep -qF -- "$text" said && ! compgen -G 'kept_names/.vxcam.*' &&
    if [ "$status" = 0 ]; then cmp -s kept_names/new.jpg once.jpg; else
      [ "$(cat kept_names/new.jpg)" = other ]; fi ||
    { echo "vxcam copy into kept_names/new.jpg, taken meanwhile, nameless files $nameless: status" \
      "$status_now, $(ls -a kept_names), and: $(cat said)"; exit 1; }
done <<'CASES'
yes 1 cannot create kept_names/new.jpg: File exists
no 0 Wrote kept_names/new.jpg (
CASES
chattr -a kept_names && rm -f kept_names/new.jpg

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

# Where another program holds both of its locks, and lets flock's go once vxcam waits for it, vxcam
# says once that it waits, though it then waits for the record lock too, as /proc/locks shows
# before that is let go.
cp grey.jpg kept_names/held.jpg
in_kept_names python3 -c '
import fcntl, os, select, subprocess, sys, time
path, command = "kept_names/held.jpg", sys.argv[1:]
inode = os.stat(path).st_ino
recorded = os.open(path, os.O_RDWR)
fcntl.lockf(recorded, fcntl.LOCK_EX)
flocked = os.open(path, os.O_RDONLY)
fcntl.flock(flocked, fcntl.LOCK_EX)
run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
said = run.stdout.readline()
if said != b"vxcam: waiting for another program to release kept_names/held.jpg\n":
    run.kill()
    sys.exit(f"vxcam, with kept_names/held.jpg locked: {said}")
fcntl.flock(flocked, fcntl.LOCK_UN)
def waits_for_record_lock():
    with open("/proc/locks") as locks:
        return any("->" in line and ("POSIX" in line or "OFDLCK" in line) and f":{inode} " in line
                   for line in locks)
deadline = time.monotonic() + 60
while not waits_for_record_lock():
    if run.poll() is not None or time.monotonic() > deadline:
        run.kill()
        sys.exit("vxcam did not wait for the record lock of kept_names/held.jpg")
    select.select([], [], [], 0.01)
os.close(recorded)
said = run.stdout.read()
if run.wait() != 0 or not said.startswith(b"Wrote kept_names/held.jpg ("):
    sys.exit(f"vxcam, once kept_names/held.jpg was let go: status {run.returncode}, {said}")
' "${vxcam[@]}" copy in.jpg -o kept_names/held.jpg
cmp kept_names/held.jpg once.jpg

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
  # Nor does it keep one that its folder gives the files made in it, as the draft is, where the
  # old file lacks it.
  mkdir no_dump
  cp grey.jpg no_dump/plain.jpg
  chattr +d no_dump && chattr -d no_dump/plain.jpg
  flags=$(lsattr -d no_dump/plain.jpg | cut -d' ' -f1)
  expect 0 'Wrote no_dump/plain.jpg (' copy in.jpg -o no_dump/plain.jpg
  [ "$(lsattr -d no_dump/plain.jpg | cut -d' ' -f1)" = "$flags" ] ||
    { echo "vxcam replaced no_dump/plain.jpg with one of $(lsattr -d no_dump/plain.jpg)"; exit 1; }
  # Where the file system takes the flags and keeps none, the draft cannot be as the old file is,
  # and the file is written in place, its flags kept. (Sanitizers would refuse to be preloaded
  # after, and an emulator would preload it into itself.)
  if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]]; then
    flags=$(lsattr -d flagged.jpg | cut -d' ' -f1)
    inode=$(stat -c %i flagged.jpg)
    cp grey.jpg flagged.jpg
    shim="env LD_PRELOAD=$(dirname "$2")/file_flags.so FILE_FLAGS"
    run="$shim=ignored" expect 0 'Wrote flagged.jpg (' copy in.jpg -o flagged.jpg
    cmp flagged.jpg once.jpg
    [ "$(lsattr -d flagged.jpg | cut -d' ' -f1)" = "$flags" ] && [ "$(stat -c %i flagged.jpg)" = "$inode" ] ||
      { echo "vxcam, given flags that are not kept, replaced flagged.jpg: $(lsattr -d flagged.jpg)"; exit 1; }
    # And a file without copy on write (+C), as on a file system that has it, is replaced by one
    # without, which the shim records by its inode as vxcam, and not the program that limits its
    # time, ends.
    cp grey.jpg no_cow.jpg
    "${vxcam[@]:0:5}" $shim=nocow:"$(stat -c %i no_cow.jpg)":given "${program[@]}" \
      copy in.jpg -o no_cow.jpg >said 2>&1 && cmp -s no_cow.jpg once.jpg &&
      grep -qx "$(stat -c %i no_cow.jpg)" given ||
      { echo "vxcam replaced no_cow.jpg, which has no copy on write, with one that has it: $(cat said)"; exit 1; }
  fi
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

# A file written in place whose cut or close fails once (as strace has it) is whole where its
# length is the picture's, and said as written; where the old file was longer and cannot be cut,
# the line says that its rest lies behind the whole picture.
# CALL OLD STATUS TEXT
while read -r call old status text; do
  cp $old kept_names/cut.jpg
  run="in_kept_names strace -f -qq -o /dev/null -P $folder/kept_names/cut.jpg -e trace=$call
    -e inject=$call:error=EIO:when=1 env LSAN_OPTIONS=detect_leaks=0" \
    expect "$status" "$text" copy in.jpg -o kept_names/cut.jpg
  cmp -s -n "$(stat -c %s once.jpg)" kept_names/cut.jpg once.jpg ||
    { echo "vxcam copy in.jpg -o kept_names/cut.jpg, its $call failed: not the picture"; exit 1; }
done <<'CASES'
ftruncate grey.jpg 0 Wrote kept_names/cut.jpg (
close grey.jpg 0 Wrote kept_names/cut.jpg (
close longer.jpg 0 Wrote kept_names/cut.jpg (
ftruncate longer.jpg 3 cannot truncate kept_names/cut.jpg: Input/output error; it holds the whole new content, and after it the rest of what it held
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
# On a full disk (as strace has it), that new file, which the folder will not let be removed, is
# left empty, and the line says so: a file was made.
run="in_kept_names strace -f -qq -o /dev/null -P $folder/kept_names -P $folder/kept_names/empty.jpg
  -e trace=openat,fallocate -e inject=openat:error=EOPNOTSUPP:when=1
  -e inject=fallocate:error=ENOSPC env LSAN_OPTIONS=detect_leaks=0" expect 3 \
  'cannot allocate room for kept_names/empty.jpg: No space left on device; it is left empty' \
  copy in.jpg -o kept_names/empty.jpg
[ -f kept_names/empty.jpg ] && [ ! -s kept_names/empty.jpg ]
# Such a new file is held to the limit on a file's size before it is made, as any output is.
(ulimit -S -f 100 && run="in_kept_names $nameless" expect 1 \
  'cannot write kept_names/limited.jpg: File too large: ' copy in.jpg -o kept_names/limited.jpg)
[ ! -e kept_names/limited.jpg ]
# Where the folder makes files without a name, a new file there is made whole from one, and not
# written in place: a failure to set room aside, which only a write in place meets, leaves it be.
run="in_kept_names strace -f -qq -o /dev/null -e trace=fallocate -e inject=fallocate:error=ENOSPC
  env LSAN_OPTIONS=detect_leaks=0" expect 0 'Wrote kept_names/unnamed.jpg (' \
  copy in.jpg -o kept_names/unnamed.jpg
cmp kept_names/unnamed.jpg once.jpg
# On a full disk, a draft that cannot be written whole leaves the old file as it was; and a file
# written in place that fills the disk part way, its filesystem setting no room aside (as strace
# has it), holds what was written of the picture and nothing of the old file behind it: here one
# longer than the picture, and sparse, so that writing over it takes room, bound over a name in a
# read-only folder, so that it is written in place.
if unshare -m true 2>/dev/null; then
  mkdir tight tight_folder
  unshare -m bash -euo pipefail -c '
    mount -t tmpfs -o size=64k none tight && mount -t tmpfs none tight_folder
    cp grey.jpg tight/old.jpg && truncate -s 300000 tight/sparse.jpg && : >tight_folder/bound.jpg
    mount -o remount,ro tight_folder && mount --bind tight/sparse.jpg tight_folder/bound.jpg
    status=0
    "$@" copy in.jpg -o tight/old.jpg >said 2>&1 || status=$?
    [ $status = 1 ] && [ "$(cat said)" = "vxcam: error writing tight/old.jpg: No space left on device" ] &&
      cmp -s tight/old.jpg grey.jpg ||
      { echo "vxcam copy in.jpg -o tight/old.jpg on a full disk: status $status, and: $(cat said)"; exit 1; }
    status=0
    strace -f -qq -o /dev/null -e trace=fallocate -e inject=fallocate:error=EOPNOTSUPP \
      env LSAN_OPTIONS=detect_leaks=0 "$@" copy in.jpg -o tight_folder/bound.jpg >said 2>&1 || status=$?
    size=$(stat -c %s tight/sparse.jpg)
    [ $status = 3 ] && [ "$(cat said)" = "vxcam: error writing tight_folder/bound.jpg: No space left on device; it is left cut short" ] &&
      [ "$size" -gt 0 ] && [ "$size" -lt "$(stat -c %s once.jpg)" ] && cmp -s -n "$size" tight/sparse.jpg once.jpg ||
      { echo "vxcam copy in.jpg in place on a full disk: status $status, $size bytes, and: $(cat said)"; exit 1; }
  ' sh "${vxcam[@]}"
fi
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
