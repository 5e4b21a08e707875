#!/usr/bin/env bash
# drafts_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: the draft that replaces a regular file,
# and what the file keeps.
source "$(dirname "$0")/common.sh"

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
  expect 1 "cannot stat ${deep%/*}/$out: File name too long" copy in.jpg -o "${deep%/*}/$out"
done
(cd "${deep%/*}" && [ -L past_limit.jpg ] && [ "$(stat -c %a own.jpg)" = 600 ] &&
  cmp -s own.jpg "$folder/kept" && [ -z "$(compgen -G '.vxcam.*')" ]) ||
  { echo "vxcam wrote over what a path past the system's limit names"; exit 1; }
# A short path in such a folder is written, also where it is a link, which is written through.
(cd "${deep%/*}" && cp "$folder/kept" target.jpg && ln -s target.jpg link.jpg &&
  expect 0 'Wrote link.jpg (' copy "$folder/in.jpg" -o link.jpg && [ -L link.jpg ] &&
  cmp target.jpg "$folder/once.jpg")
chmod 600 beside_file.jpg
"${vxcam[@]}" copy in.jpg -o beside_file.jpg >/dev/null
(umask 022 && "${vxcam[@]}" copy in.jpg -o public.jpg >/dev/null)
[ "$(stat -c %a beside_file.jpg public.jpg)" = $'600\n644' ]
# Nor does a file need /proc: where it hides the umask (status), a new file is made as the umask
# says; where it shows no descriptors (fd), through which a file without a name is given one, the
# draft is named as it is written, and a new file and a replaced one come out whole. vxcam runs as
# the process whose entries are hidden, and not under timeout, which would run it as another.
if [ "$(id -u)" = 0 ] && : >no_status && mkdir no_descriptors &&
  unshare -m mount --bind no_status /proc/self/status 2>/dev/null; then
  # ENTRY HIDDEN_BY OUT
  while read -r entry hidden_by out; do
    rm -f unseen.jpg
    [ "$out" = new ] || { cp grey.jpg unseen.jpg && chmod 640 unseen.jpg && ln -f unseen.jpg seen.jpg; }
    status=0
    (umask 022 && unshare -m sh -c 'mount --bind "$0" /proc/$$/"$1" && shift && exec "$@"' \
      "$hidden_by" "$entry" "${program[@]}" copy in.jpg -o unseen.jpg) >said 2>&1 || status=$?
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
# Where the folder's file system makes no file without a name (strace has it so), a folder that
# may not be written is still found before the job, which here would fail to read its picture, as
# cp finds it before it copies. (Root may write any folder, so the run is an ordinary user's.)
if [ "$(id -u)" = 0 ] && [ $# = 3 ] && command -v setpriv >/dev/null && command -v strace >/dev/null &&
  getent group nogroup >/dev/null && strace -qq -o /dev/null true; then
  chmod 755 "$folder"
  mkdir unwritable
  damaged 19490
  run="setpriv --reuid=nobody --regid=nogroup --clear-groups strace -f -qq -o /dev/null
    -P $PWD/unwritable -e trace=openat -e inject=openat:error=EOPNOTSUPP:when=1
    env LSAN_OPTIONS=detect_leaks=0" expect 1 'cannot create unwritable/new.jpg: Permission denied' \
    copy damaged.jpg -o unwritable/new.jpg
  chmod 700 "$folder"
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
