#!/usr/bin/env bash
# reports_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: what vxcam says where the filesystem
# reports a failure of a step that it did, or fails to flush what it wrote, and what a file written
# in place is told to hold.
source "$(dirname "$0")/common.sh"

# false_reports.so makes a call that succeeded report an error, as FALSE_REPORT=CALL:ERROR asks,
# for a descriptor whose path ends with FALSE_REPORT_FILE where that is set. A sanitizer's runtime
# is preloaded before it, as it must come first (an emulator would preload it into itself).
if [ $# != 3 ]; then
  echo "skipped: false reports need a build that runs without an emulator"
  exit 0
fi
sanitizer=$(ldd "$1" | awk '/lib[at]san/ { print $3 }')
shim="${sanitizer:+$sanitizer }$(dirname "$2")/false_reports.so"
# reported CALL:ERROR FILE: a run prefix under which vxcam alone has CALL report ERROR.
reported() { echo "env FALSE_REPORT=$1 FALSE_REPORT_FILE=$2 LD_PRELOAD=${shim// /:}"; }
reporting() {
  timeout --verbose -k 10 100 env FALSE_REPORT="$1" FALSE_REPORT_FILE="$2" LD_PRELOAD="$shim" \
    "${program[@]}" "${@:3}"
}

# A rename or a link that was done, though it reported a failure, is said as done: the new picture
# has the name, and no draft is left under a hidden one. That holds where the file system keeps no
# inode numbers too (changing), where the draft's name gone and the name's bytes show it.
cp grey.jpg old.jpg
for inodes in kept changing; do
  for report in renameat:ENOENT renameat:EIO renameat:ESTALE linkat:EEXIST linkat:EIO; do
    for out in old.jpg new.jpg; do
      [ "$out" = old.jpg ] && cp grey.jpg old.jpg || rm -f new.jpg
      status=0
      FALSE_REPORT_INODES=$inodes reporting "$report" "" copy in.jpg -o "$out" >said 2>&1 ||
        status=$?
      if [ $status != 0 ] || ! grep -qF "Wrote $out (" said || ! cmp -s "$out" once.jpg ||
        compgen -G '.vxcam.*' >/dev/null; then
        echo "vxcam copy in.jpg -o $out, its $report reported though done, inode numbers $inodes:" \
          "status $status, $(compgen -G '.vxcam.*' | wc -l) drafts left, and: $(cat said)"
        exit 1
      fi
    done
  done
done
# Where the file system hid the old file before a rename that it then failed, the name holds
# nothing: the draft, the one copy of the new picture, is kept, and the line says where (status 3).
mkdir hiding
cp grey.jpg hiding/r.jpg
status=0
FALSE_REPORT_HIDES=1 reporting renameat:EIO "" copy in.jpg -o hiding/r.jpg >said 2>&1 || status=$?
draft=$(compgen -G 'hiding/.vxcam.*' || true)
[ $status = 3 ] && [ -n "$draft" ] && cmp -s "$draft" once.jpg && [ "$(cat said)" = "vxcam:"\
" cannot rename a draft over hiding/r.jpg: Input/output error; the new content is kept in $draft" ] ||
  { echo "vxcam copy in.jpg -o hiding/r.jpg, hidden and its rename failed: status $status," \
    "drafts ${draft:-none}, and: $(cat said)"; exit 1; }

# The folder is flushed once the draft has its name, so that the name is on the disk too; where that
# flush fails, the picture is there, but the line says what a power cut may leave.
mkdir flushing
for out in old new; do
  [ $out = new ] || cp grey.jpg flushing/$out.jpg
  case $out in
    old) after='after a power cut it may hold the old' ;;
    new) after='after a power cut it may be gone' ;;
  esac
  run="$(reported fsync:EIO /flushing)" expect 3 \
    "cannot flush the folder of flushing/$out.jpg: Input/output error; it shows the new content, but $after" \
    copy in.jpg -o flushing/$out.jpg
  cmp flushing/$out.jpg once.jpg
done

# A file system that cannot flush a file or a folder (EINVAL, or EROFS of a folder on a read-only
# one) has nothing to fail: the picture is written, and said so.
# CALL:ERROR FILE OUT
while read -r report file out; do
  cp grey.jpg flushing/old.jpg
  status=0
  if [ "$out" = - ]; then
    reporting "$report" "$file" copy in.jpg -o - >streamed.jpg 2>said || status=$?
    cmp -s streamed.jpg once.jpg || status="$status, not the picture,"
  else
    reporting "$report" "$file" copy in.jpg -o "$out" >said 2>&1 || status=$?
    cmp -s "$out" once.jpg || status="$status, not the picture,"
  fi
  [ "$status" = 0 ] && grep -qF "Wrote $([ "$out" = - ] && echo standard output || echo "$out") (" said ||
    { echo "vxcam copy in.jpg -o $out, its $report: status $status and: $(cat said)"; exit 1; }
done <<'CASES'
fsync:EINVAL /flushing flushing/old.jpg
fsync:EROFS /flushing flushing/old.jpg
fdatasync:EINVAL /streamed.jpg -
CASES
# A write into standard output's file that took every byte, though it reported a failure, shows the
# whole picture, which may not be on its disk.
"${vxcam[@]}" copy grey.jpg -o grey_once.jpg >/dev/null
status=0
reporting write:EIO /streamed.jpg copy grey.jpg -o - >streamed.jpg 2>said || status=$?
[ $status = 3 ] && cmp -s streamed.jpg grey_once.jpg && [ "$(cat said)" = "vxcam: error writing"\
" standard output: Input/output error; it shows the new content, but its disk may hold only a part"\
" of it over what it held" ] ||
  { echo "vxcam copy grey.jpg -o - >streamed.jpg, its write reported failed: status $status, and: $(cat said)"; exit 1; }

# A block device written in place is flushed to its disk and its close checked, and what a write
# that reported a failure took is read back from it: here a loop device on a file of the part's,
# which differs from the picture in every byte, so that what it took shows exactly.
python3 -c 'import sys
picture = open("once.jpg", "rb").read()
sys.stdout.buffer.write(bytes(b ^ 0xFF for b in picture) + bytes((1 << 20) - len(picture)))' >disk
if [ "$(id -u)" = 0 ] && command -v losetup >/dev/null &&
  device=$(losetup --find --show disk 2>/dev/null); then
  trap 'losetup -d "$device"; rm -rf "$folder"' EXIT
  # CALL:ERROR LINE
  while read -r report line; do
    run="$(reported "$report" "$device")" expect 3 "$line" copy in.jpg -o "$device"
  done <<CASES
fdatasync:EIO cannot flush $device: Input/output error; it shows the new content, but its disk may hold only a part of it over what it held
close:EIO error closing $device: Input/output error; it shows the new content, but its disk may hold only a part of it over what it held
write:EIO error writing $device: Input/output error; its first 65536 bytes are of the new content, and the rest is what it held
CASES
  losetup -d "$device"
  trap 'rm -rf "$folder"' EXIT
fi

# A named draft, as where /proc shows no descriptors through which one without a name would be
# named, is flushed to its disk before it is renamed: where that flush fails, the old file is left,
# and no draft. (vxcam runs as the process whose descriptors are hidden.)
if [ "$(id -u)" = 0 ] && mkdir no_descriptors && unshare -m true 2>/dev/null; then
  cp grey.jpg flushing/old.jpg
  status=0
  unshare -m sh -c 'mount --bind "$0" /proc/$$/fd && exec "$@"' no_descriptors \
    env FALSE_REPORT=fsync:EIO LD_PRELOAD="${shim// /:}" "${program[@]}" \
    copy in.jpg -o flushing/old.jpg >said 2>&1 || status=$?
  [ $status = 1 ] && [ "$(cat said)" = 'vxcam: error writing flushing/old.jpg: Input/output error' ] &&
    cmp -s flushing/old.jpg grey.jpg && ! compgen -G 'flushing/.vxcam.*' >/dev/null ||
    { echo "vxcam copy in.jpg -o flushing/old.jpg, its named draft's flush failed: status $status," \
      "and: $(cat said)"; exit 1; }
fi

# A folder that may be written but not read cannot be opened to be flushed: its whole file system
# is, through the picture's own file, and a failure of that is said as any flush's. (Root reads
# any folder, so the runs are an ordinary user's.)
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && getent group nogroup >/dev/null; then
  chmod 755 "$folder"
  mkdir unread
  chmod 733 unread
  for out in old new; do
    rm -f unread/*
    [ $out = new ] || { cp grey.jpg unread/$out.jpg && chown nobody:nogroup unread/$out.jpg; }
    case $out in
      old) after='after a power cut it may hold the old' ;;
      new) after='after a power cut it may be gone' ;;
    esac
    run="$(reported syncfs:EIO '') setpriv --reuid=nobody --regid=nogroup --clear-groups" expect 3 \
      "cannot flush the folder of unread/$out.jpg: Input/output error; it shows the new content, but $after" \
      copy in.jpg -o unread/$out.jpg
    cmp unread/$out.jpg once.jpg
  done
  chmod 700 "$folder"
fi

# A draft that cannot be made beside an existing file is named as the step that failed, as where
# the folder has no inodes left.
if command -v strace >/dev/null && strace -qq -o /dev/null true; then
  mkdir full
  cp grey.jpg full/old.jpg
  run="strace -f -qq -o /dev/null -P $PWD/full -e trace=openat -e inject=openat:error=ENOSPC:when=1
    env LSAN_OPTIONS=detect_leaks=0" \
    expect 1 'cannot create a draft beside full/old.jpg: No space left on device' \
    copy in.jpg -o full/old.jpg
  cmp full/old.jpg grey.jpg
fi

# A file given as standard output is flushed to its disk, and its close checked, as a network
# filesystem reports a write-back that failed: where either fails, vxcam says what it may hold,
# with status 3.
for report in fdatasync:EIO close:EIO close:ESTALE; do
  status=0
  reporting "$report" /streamed.jpg copy in.jpg -o - >streamed.jpg 2>said || status=$?
  if [ $status != 3 ] || ! grep -qF 'standard output: ' said ||
    ! grep -qF 'it shows the new content, but its disk may hold only a part of it' said; then
    echo "vxcam copy in.jpg -o - >streamed.jpg, its $report reported: status $status, and: $(cat said)"
    exit 1
  fi
done

# A write into standard output's file that did its work, though it reported a failure, is said with
# what the file holds, found from where the file ends or stands against where the picture started,
# never as nothing written: a file sent to by > or >> ends with the part, and one of <> larger than
# the picture keeps the rest of what it held after it, also where the shell left it past its start.
# HOW ENDS, where a HOW of 1<>@1000 is 1<> standing at byte 1000
while read -r how ends; do
  head -c 200000 /dev/urandom >old
  cp old streamed.jpg
  status=0
  case $how in
    '>') reporting write:EIO /streamed.jpg copy in.jpg -o - >streamed.jpg 2>said || status=$? ;;
    '1<>') reporting write:EIO /streamed.jpg copy in.jpg -o - 1<>streamed.jpg 2>said || status=$? ;;
    '1<>@1000') { dd bs=1000 count=1 status=none of=/dev/null <&1 &&
      reporting write:EIO /streamed.jpg copy in.jpg -o -; } 1<>streamed.jpg 2>said || status=$? ;;
    '>>') reporting write:EIO /streamed.jpg copy in.jpg -o - >>streamed.jpg 2>said || status=$? ;;
  esac
  size=$(stat -c %s streamed.jpg)
  start=0
  case $how in
    '>>') start=200000 ;;
    *@*) start=${how#*@} ;;
  esac
  case $ends in
    part) part=$((size - start))
      line='it is left cut short' ;;
    rest) part=$(sed -n 's/.*its \(first \)\{0,1\}\([0-9]*\) bytes.*/\2/p' said)
      part=${part:-0}
      line="its first $part bytes are of the new content, and the rest is what it held"
      [ "$start" = 0 ] ||
        line="its $part bytes from byte $start are of the new content, and the rest is what it held" ;;
  esac
  # The file holds what it held up to the start, then the part, then, for <>, what it held past it.
  held=$({ head -c "$start" old && head -c "$part" once.jpg &&
    { [ $ends = part ] || tail -c +$((start + part + 1)) old; }; } |
    cmp -s - streamed.jpg && echo yes)
  line="vxcam: error writing standard output: Input/output error; $line"
  if [ $status != 3 ] || [ "$(cat said)" != "$line" ] || [ "${held:-}" != yes ] ||
    [ "$part" -le 0 ] || [ "$part" -ge "$(stat -c %s once.jpg)" ]; then
    echo "vxcam copy in.jpg -o - $how streamed.jpg, a write done though it reported EIO:" \
      "status $status, the file ${size} bytes${held:+ as said}, and: $(cat said)"
    exit 1
  fi
done <<'CASES'
> part
1<> rest
1<>@1000 rest
>> part
CASES

# What follows writes files in place, in a folder that keeps its names, which needs root.
if [ "$(id -u)" != 0 ] || ! mkdir kept || ! chattr +a kept 2>/dev/null; then
  echo "skipped files written in place: they need root, and chattr on this filesystem"
  exit 0
fi
# And one of a name of over 1 KiB, which the lines must find room for, as they do for a short one.
long=$(printf "%0200d/" {1..6})kept
mkdir -p "$long"
chattr +a "$long"
trap 'chattr -a "$folder/kept" "$folder/$long" 2>/dev/null; rm -rf "$folder"' EXIT
head -c 5000 /dev/urandom >old
cp old kept/out.jpg
# Such a file is not replaced whole at once, and the line says why it was written in place.
expect 0 'bytes) in place, as its folder keeps its names; the job took' copy in.jpg -o kept/out.jpg
cmp kept/out.jpg once.jpg
# It is flushed to its disk and its close checked: where either fails, it is not said as written.
# CALL:ERROR STEP
while read -r report step; do
  cp old kept/out.jpg
  run="$(reported "$report" /kept/out.jpg)" expect 3 \
    "$step kept/out.jpg: $(python3 -c 'import errno, os, sys; print(os.strerror(getattr(errno, sys.argv[1])))' "${report#*:}"); it shows the new content, but its disk may hold only a part of it" \
    copy in.jpg -o kept/out.jpg
done <<'CASES'
fdatasync:EIO cannot flush
close:EIO error closing
close:EDQUOT error closing
close:ENOSPC error closing
close:ESTALE error closing
CASES

# A write that did its work, though it reported a failure, leaves the file cut to what it took; a
# cut that reported success, though it cut nothing, leaves the file as its length shows it: the new
# picture before the old one's rest, where the old one was larger.
cp old kept/out.jpg
run="$(reported write:EIO /kept/out.jpg)" expect 3 \
  'error writing kept/out.jpg: Input/output error; it is left cut short' copy in.jpg -o kept/out.jpg
size=$(stat -c %s kept/out.jpg)
[ "$size" -gt 0 ] && [ "$size" -lt "$(stat -c %s once.jpg)" ]
cmp -n "$size" kept/out.jpg once.jpg
# Where it took the whole picture, the file shows it, though it may not be on its disk.
"${vxcam[@]}" copy small.jpg -o small_once.jpg >/dev/null 2>&1
cp old kept/out.jpg
run="$(reported write:EIO /kept/out.jpg)" expect 3 \
  'error writing kept/out.jpg: Input/output error; it shows the new content, but its disk may hold only a part of it' \
  copy small.jpg -o kept/out.jpg
cmp kept/out.jpg small_once.jpg
head -c $(($(stat -c %s once.jpg) + 5000)) /dev/urandom >larger
cp larger kept/out.jpg
run="$(reported ftruncate:0 /kept/out.jpg)" expect 3 \
  "cannot truncate kept/out.jpg: its file system reported it cut, but it was not; it holds the whole new content, and after it the rest of what it held" \
  copy in.jpg -o kept/out.jpg
cmp -n "$(stat -c %s once.jpg)" kept/out.jpg once.jpg
cmp -s -i "$(stat -c %s once.jpg)" kept/out.jpg larger

# A signal that ends the run as the picture is written acts within a piece of the write, not after
# the whole picture, and the run says what it left before the signal ends it: strace sends it as the
# first piece is written, in place or to standard output's file (which is never cut), or as the
# whole is flushed, or closed, or as a draft is flushed, before it is named.
# OUT CALL[@NTH] LEFT, where an OUT of - is standard output, sent to streamed.jpg
if command -v strace >/dev/null && strace -qq -o /dev/null true; then
  while read -r out call left; do
    file=$out
    [ "$out" != - ] || file=streamed.jpg
    cp old "$file"
    status=0
    nth=1
    [[ $call != *@* ]] || { nth=${call#*@} && call=${call%@*}; }
    # The subshell waits for it, so that it, and not this shell, tells of the signal.
    (strace -f -qq -o /dev/null $([ $call = fsync ] || echo -P "$PWD/$file") -e trace=$call \
      -e inject=$call:signal=TERM:when=$nth env --default-signal LSAN_OPTIONS=detect_leaks=0 \
      "${program[@]}" copy in.jpg \
      -o "$out" 2>said >"$([ "$out" = - ] && echo "$file" || echo said.out)" || exit) 2>/dev/null ||
      status=$?
    size=$(stat -c %s "$file")
    case $left in
      cut | part) cmp -s -n "$size" "$file" once.jpg && [ "$size" -gt 0 ] &&
        [ "$size" -lt "$(stat -c %s once.jpg)" ] ;;
      whole) cmp -s "$file" once.jpg ;;
      old) cmp -s "$file" old ;;
    esac || left="not $left"
    case $left in
      cut) line="as it wrote $out; it is left cut short" ;;
      part) line="as it wrote standard output; it may hold a part of the new content" ;;
      whole) line="as it wrote $out; it holds the new content, which may not be on its disk" ;;
      old) line="before $out was written; it is left as it was" ;;
    esac
    if [ $status != 143 ] || [ "$left" != "${left#not }" ] ||
      [ "$(cat said)" != "vxcam: ended by SIGTERM $line" ]; then
      echo "vxcam copy in.jpg -o $out, sent SIGTERM at its $call: status $status, the file $left" \
        "($size bytes), and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
kept/out.jpg write cut
- write part
kept/out.jpg fdatasync whole
kept/out.jpg close@2 whole
replaced.jpg fsync old
CASES
  # A new file's draft linked under its name holds the whole picture: a signal that comes as it is
  # linked, held until the link is recorded, says so.
  rm -f fresh.jpg
  status=0
  (strace -f -qq -o /dev/null -e trace=linkat -e inject=linkat:signal=TERM:when=1 \
    env --default-signal LSAN_OPTIONS=detect_leaks=0 "${program[@]}" copy in.jpg -o fresh.jpg \
    >said 2>&1 || exit) 2>/dev/null || status=$?
  [ $status = 143 ] && cmp -s fresh.jpg once.jpg && [ "$(cat said)" = "vxcam: ended by SIGTERM as it"\
" wrote fresh.jpg; it holds the new content, which may not be on its disk" ] ||
    { echo "vxcam copy in.jpg -o fresh.jpg, sent SIGTERM as it is linked: status $status, and: $(cat said)"; exit 1; }
  # A signal during the job, as its first thread starts, ends the run before anything is written,
  # and there is nothing to say of the output, which is as it was.
  cp old job.jpg
  status=0
  (strace -f -qq -o /dev/null -e trace=clone3 -e inject=clone3:signal=TERM:when=1 \
    env --default-signal LSAN_OPTIONS=detect_leaks=0 "${program[@]}" copy in.jpg -o job.jpg \
    >said 2>&1 || exit) 2>/dev/null || status=$?
  [ $status = 143 ] && [ ! -s said ] && cmp -s job.jpg old && ! compgen -G '.vxcam.*' >/dev/null ||
    { echo "vxcam copy in.jpg -o job.jpg, sent SIGTERM during the job: status $status, and: $(cat said)"; exit 1; }
  # What went to a reader, a FIFO's or a character device's, is told as the signal finds it: once a
  # piece has been counted, a part has gone to it; as the first is written, not yet counted, the
  # stream may hold a part.
  mkfifo to_reader
  # OUT NTH_WRITE LINE
  while read -r out nth line; do
    reader=
    [ "$out" != to_reader ] || { cat to_reader >/dev/null & reader=$!; }
    status=0
    (strace -f -qq -o /dev/null -P "$(realpath "$out")" -e trace=write \
      -e inject=write:signal=TERM:when="$nth" env --default-signal LSAN_OPTIONS=detect_leaks=0 \
      "${program[@]}" copy in.jpg -o "$out" 2>said >said.out || exit) 2>/dev/null || status=$?
    [ -z "$reader" ] || { kill "$reader" 2>/dev/null || true; wait "$reader" || true; }
    if [ $status != 143 ] || [ "$(cat said)" != "vxcam: ended by SIGTERM as it wrote $out; $line" ]; then
      echo "vxcam copy in.jpg -o $out, sent SIGTERM at its write $nth: status $status, and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
to_reader 1 it may hold a part of the new content
to_reader 2 a part of the new content has gone to its reader
/dev/null 2 a part of the new content has gone to its reader
CASES
fi

# Once a write has changed the file, a lack of memory is said with what the file holds, never as a
# job that wrote nothing: strace has the second piece find the disk full, after the first was
# written, and each of the run's last allocations fails in turn, after the write among them
# (sanitizers keep their own allocators).
if [ -z "$sanitizer" ] && command -v strace >/dev/null && strace -qq -o /dev/null true; then
  preload=$(dirname "$2")/failing_malloc.so
  # cut_short OUT N: one run into OUT with its Nth allocation failed (none for 0), counted in tally.
  cut_short() {
    cp old "$1"
    timeout --verbose -k 10 100 strace -f -qq -o /dev/null -P "$PWD/$1" -e trace=write \
      -e inject=write:error=ENOSPC:when=2 \
      env FAILING_MALLOC=@"$2" FAILING_MALLOC_TALLY=tally LD_PRELOAD="$preload" \
      "${program[@]}" copy in.jpg -o "$1" >said 2>&1
  }
  for out in kept/out.jpg "$long/out.jpg"; do
    status=0
    cut_short "$out" 0 || status=$?
    [ $status = 3 ] && grep -qF "error writing $out: No space left on device; it is left cut short" said ||
      { echo "vxcam copy in.jpg -o $out, cut short: status $status, and: $(cat said)"; exit 1; }
    total=$(cat tally)
    for ((n = total - 40; n <= total; ++n)); do
      status=0
      cut_short "$out" $n || status=$?
      if ! cmp -s "$out" old && { [ $status != 3 ] || ! grep -qF 'cut short' said; }; then
        echo "vxcam copy in.jpg -o ${out:0:40}..., cut short, allocation $n of $total failed:" \
          "status $status, and: $(cat said)"
        exit 1
      fi
    done
  done
fi
