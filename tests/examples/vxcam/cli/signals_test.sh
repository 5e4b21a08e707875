#!/usr/bin/env bash
# signals_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: a run that a signal ends, which removes
# its draft and leaves the old file.
source "$(dirname "$0")/common.sh"

# A run that a signal ends removes its draft and ends by the signal, the old file as it was: each
# signal whose default action ends a program, as a user, a caller, a timer, a limit of CPU time, a
# reader that left or a failed check sends it. strace delivers the signal as the complete draft is
# about to be renamed over the file, or as the draft is made, before the program has it as its own;
# and, where the folder makes no file without a name, as the named draft is renamed, or written,
# where only the handler can remove it, or flushed to its disk. One that comes as the draft is linked under its hidden name
# is held until the draft is renamed over the file, and so leaves the new picture whole, as does
# one that comes as it is renamed; the line then says that the file holds the new picture.
if [ $# = 3 ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  # A sanitizer's handlers of the faults are left out, so that the program's own are tried.
  faults=handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0
  mkdir -p drafts no_descriptors
  # WHEN SIGNAL...: where strace sends them (the draft is all that is opened through the folder's
  # descriptor). As it is written, or flushed, /proc shows vxcam no descriptors, so that there is no
  # file without a name to be had: vxcam runs then as the process whose descriptors are hidden, and
  # not under timeout, which would run it as another.
  while read -r when signals; do
    for signal in $signals; do
      cp grey.jpg drafts/old.jpg
      number=$(kill -l "$signal")
      within=()
      runner=("${vxcam[@]}")
      kept=grey.jpg
      case $when in
        renamed) at=(-e trace=/^rename -e inject=/^rename:error=EINTR:signal="$number") ;;
        made) at=(-P drafts -e trace=openat -e inject=openat:signal="$number") ;;
        named) at=(-P drafts -e trace=openat,/^rename -e inject=openat:error=EOPNOTSUPP:when=1
          -e inject=/^rename:error=EINTR:signal="$number") ;;
        linked) at=(-e trace=linkat -e inject=linkat:signal="$number") kept=once.jpg ;;
        replaced) at=(-e trace=/^rename -e inject=/^rename:signal="$number") kept=once.jpg ;;
        written) at=(-e trace=fchmod -e inject=fchmod:signal="$number")
          within=(unshare -m sh -c 'mount --bind "$0" /proc/$$/fd && exec "$@"' no_descriptors)
          runner=("${program[@]}") ;;
        flushed) at=(-e trace=fsync -e inject=fsync:signal="$number")
          within=(unshare -m sh -c 'mount --bind "$0" /proc/$$/fd && exec "$@"' no_descriptors)
          runner=("${program[@]}") ;;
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
        "${runner[@]}" copy in.jpg -o drafts/old.jpg || exit) >said 2>&1 || status=$?
      # Whether the line, where there is one, says that the file holds the new picture.
      new=no
      ! grep -qF '; it holds the new content' said || new=yes
      if [ $status != $((128 + number)) ] || ! cmp -s drafts/old.jpg $kept ||
        compgen -G 'drafts/.vxcam.*' >/dev/null || [ $new != "$([ $kept = once.jpg ] && echo yes || echo no)" ]; then
        echo "vxcam copy in.jpg -o drafts/old.jpg, sent SIG$signal as the draft is $when:" \
          "status $status, said: $(cat said), and left:" drafts/.vxcam.*
        exit 1
      fi
    done
  done <<'CASES'
renamed INT TERM HUP QUIT USR1 USR2 ALRM XCPU VTALRM PROF PIPE ABRT SEGV BUS ILL FPE TRAP SYS RTMIN RTMAX
made TERM SEGV
named TERM SEGV
linked TERM SEGV
replaced INT TERM HUP QUIT SEGV
written TERM SEGV
flushed TERM SEGV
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
        expect 1 'cannot stat drafts/other.jpg: Permission denied' copy none.jpg -o drafts/other.jpg
    fi
  done
  # A named draft that is not written whole, or not flushed to its disk, or whose close reports a
  # failure, is removed, and the old file kept. strace finds the call in a run of its own, and fails it in the next one; runs
  # make the same calls in turn on their main thread.
  # nth CALL TEXT: which of the calls CALL that the main thread of the run in probe made first shows
  # TEXT, counted from 1
  nth() {
    local main
    main=$(head -1 probe | cut -d' ' -f1)
    grep "^$main " probe | grep -F " $1(" | grep -n -m1 -F -- "$2" | cut -d: -f1
  }
  traced=(timeout --verbose 100 strace -f -qq -y -e trace=openat,write,fsync,close,unlinkat)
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
    if [ $status != 1 ] || [ "$(cat said)" != "vxcam: error writing drafts/old.jpg: $text" ] ||
      ! cmp -s drafts/old.jpg grey.jpg || compgen -G 'drafts/.vxcam.*' >/dev/null; then
      echo "vxcam copy in.jpg -o drafts/old.jpg, its named draft's $call failed: status $status, and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
write ENOSPC No space left on device
fsync EIO Input/output error
close EIO Input/output error
CASES
  # Where the folder will not remove the draft that failed, as a filesystem of one's own may not,
  # the line names it, beside the old file as it was.
  probe "${unnamed[@]}"
  cp grey.jpg drafts/old.jpg
  status=0
  "${traced[@]}" -o /dev/null "${unnamed[@]}" -e inject=unlinkat:error=EPERM \
    -e inject="write:error=ENOSPC:when=$(nth write /.vxcam.)" env LSAN_OPTIONS=detect_leaks=0 \
    "${program[@]}" copy in.jpg -o drafts/old.jpg >said 2>&1 || status=$?
  left=$(compgen -G 'drafts/.vxcam.*' || true)
  if [ $status != 1 ] || [ "$(cat said)" != "vxcam: error writing drafts/old.jpg: No space left on device; cannot remove its draft ${left#drafts/} beside it: Operation not permitted" ] ||
    ! cmp -s drafts/old.jpg grey.jpg; then
    echo "vxcam copy in.jpg -o drafts/old.jpg, its draft not removed: status $status, and: $(cat said)"
    exit 1
  fi
  rm -f drafts/.vxcam.*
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
# A signal that ends a run as it writes into a pipe, named or as standard output, says that a part
# of the picture has gone to the pipe's reader. The reader takes a byte and then waits, holding the
# pipe open: the picture is larger than a pipe holds, so the run is within its write as the signal
# comes. Where the signal comes between the return of the write that the reader took from and its
# count, the run knows of no byte gone yet, and says that the pipe may hold a part. Without an
# emulator, which the signal would reach first.
if [ $# = 3 ]; then
  mkfifo slow
  for output in slow -; do
    if [ $output = - ]; then
      "${program[@]}" copy in.jpg -o - >slow 2>said &
    else
      "${program[@]}" copy in.jpg -o slow 2>said &
    fi
    writer=$!
    exec 4<slow
    timeout 100 head -c 1 <&4 >/dev/null
    kill -TERM $writer
    status=0
    wait $writer || status=$?
    writer=
    exec 4<&-
    if [ $status != $((128 + $(kill -l TERM))) ] ||
      ! grep -qE '; (a part of the new content has gone to its reader|it may hold a part of the new content)$' said; then
      echo "vxcam copy in.jpg -o $output into a pipe read slowly, sent SIGTERM: status $status," \
        "and: $(cat said)"
      exit 1
    fi
  done
fi
