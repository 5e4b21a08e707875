#!/usr/bin/env bash
# users_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: other users' files, which are replaced or
# written in place, races into one file, locks, a full disk and the limit on a file's size for a
# file written in place.
source "$(dirname "$0")/common.sh"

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
    # As a network file system may be: it makes no file without a name (here /proc, through which
    # one would be named, is hidden, which a sanitizer cannot run without), and a file that the
    # user makes there is the server's, which the user may not remove from a sticky folder.
    if [[ $(ldd "$1") != *lib[at]san* ]]; then
      as_user_of_server() {
        unshare -m sh -c 'mount -t tmpfs none /proc && exec "$@"' sh setpriv --reuid=nobody \
          --regid=nogroup --groups=users strace -f -qq -o /dev/null -e trace=unlinkat \
          -e inject=unlinkat:error=EPERM "$@"
      }
    fi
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
as_user own nobody:nogroup 444 - 1 not cannot open out.jpg: Permission denied
as_user own nobody:users 640 - 0 whole Wrote out.jpg
as_user own nobody:users 640 user.origin=camera 0 whole Wrote out.jpg
as_user own nobody:users 640 security.origin=camera 0 in_place Wrote out.jpg
as_user own root:users 664 - 0 in_place Wrote out.jpg
as_user theirs nobody:nogroup 644 - 0 in_place Wrote out.jpg
as_user sticky root:root 666 - 0 in_place Wrote out.jpg
as_user_of_server sticky root:root 666 - 0 in_place Wrote out.jpg
as_root own nobody:nogroup 600 security.origin=camera 0 whole Wrote out.jpg
ignoring_chown own nobody:nogroup 644 - 0 in_place Wrote out.jpg
ignoring_chown own root:nogroup 644 - 0 in_place Wrote out.jpg
ignoring_chmod own root:root 644 - 0 in_place Wrote out.jpg
refusing_chmod own root:root 644 - 0 in_place Wrote out.jpg
refusing_rename own root:root 644 - 0 in_place in place, as its folder would not let a draft be renamed over it;
in_append_only own nobody:users 640 - 0 in_place Wrote out.jpg
in_immutable own nobody:users 640 - 0 in_place Wrote out.jpg
CASES
  # A file to be written in place is opened before the job but cut only as it is written, so a run
  # whose picture cannot be read leaves it as it was.
  damaged 19490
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
  # A file written in place that another program holds locked is waited for, and vxcam says so while
  # it waits; a signal still ends the wait, and leaves the file as it was. (ThreadSanitizer holds a
  # signal until the program's next call that it watches, which a wait for a lock is not.) The line
  # is waited for as long as a busy machine may take to start vxcam.
  soon=60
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
none 1 vxcam: cannot allocate room for out.jpg: No space left on device
unset 3 vxcam: error writing out.jpg: No space left on device; it is left cut short
standard 3 vxcam: error writing standard output: No space left on device; it is left cut short
full 1 vxcam: error writing standard output: No space left on device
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
