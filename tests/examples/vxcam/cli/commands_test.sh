#!/usr/bin/env bash
# commands_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: what each command does and says: its
# help, its result, the edges that an odd size loses, the sensors that beautify knows, and a service
# that cannot start or refuses the job, or whose threads the limit on them stops.
source "$(dirname "$0")/common.sh"

help=$("${vxcam[@]}" --help)
[[ $help == *'vxcam copy'* && $help == *'of more, only the darkest and the brightest'* ]]
[[ $help == *'hdr and burst take up to 10 pictures'* ]]
# Exit status 3 is for any file left cut short, one that standard output has open among them.
joined=$(tr '\n' ' ' <<<"$help")
[[ $joined == *'3 when OUT.jpg was left cut short: a file written in place, or a regular file that'* ]]
# A command's help opens with its own usage, which the whole help lists, and goes on with its own
# part of the whole, unindented, and what every command does, without the others'.
# COMMAND OPTION OWN (lines of the command's own help, in their order, between *s) OTHER (a line of
# another's)
while read -r command option own other; do
  own=${own//_/ } other=${other//_/ }
  said=$("${vxcam[@]}" $command $option)
  usage=$(grep -m1 "^  vxcam $command " <<<"$help")
  if [[ $(head -n1 <<<"$said") != "Usage: ${usage#  }" || $said != *$own*'Exit status: 0'* ||
    $said == *"$other"* ]] ||
    grep -vxFf <(sed 's/^      //' <<<"$help") <(tail -n +2 <<<"$said") >/dev/null; then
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

expect 0 'small.jpg is 63x63: its rightmost column and bottom row are left out, so it is read as 62x62' \
  copy small.jpg -o even.jpg
expect 0 'upside_down.jpg is 63x63: its leftmost column and top row are left out' \
  copy upside_down.jpg -o even.jpg
expect 0 'sideways.jpg is 62x63: its bottom row is left out, so' copy sideways.jpg -o even.jpg

read -ra sensors < <("${vxcam[@]}" --help | sed -n 's/.*--sensor is one of \(.*\)\.$/\1/p' | tr -d ,)
[ ${#sensors[@]} -gt 1 ]
for sensor in "${sensors[@]}"; do
  expect 2 'no face was retouched' beautify --sensor "$sensor" --level 4 grey.jpg -o b.jpg
done

export VXCAM_DEVICE_ROOT=$folder/device
expect 1 'cannot start' copy in.jpg -o bad.jpg
cp -r "$(dirname "$1")/device" .
echo 2 >device/sys/class/power_supply/battery/capacity
refused='the service refused the job: the battery is low, or its charge cannot be read'
expect 1 "$refused" copy in.jpg -o bad.jpg
# Where memory then runs short, for that very line, the line names no picture: all were read.
# (failing_malloc.so fails the first allocation of the line's size; sanitizers keep their own
# allocators, and an emulator would preload it into itself.)
if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]]; then
  status=0
  "${vxcam[@]:0:5}" env LD_PRELOAD="$(dirname "$2")/failing_malloc.so" \
    FAILING_MALLOC=$((${#refused} + 1)) "${program[@]}" copy in.jpg -o bad.jpg >said 2>&1 || status=$?
  [ $status = 1 ] && [ "$(cat said)" = 'vxcam: there is not enough memory for the job' ] ||
    { echo "vxcam copy in.jpg, short of memory for why the job was refused: status $status, $(cat said)"; exit 1; }
fi
unset VXCAM_DEVICE_ROOT

# A limit on processes and threads is said as that, not as a want of memory. It binds only a user
# other than root, here one that no account has, so that no other program counts against it.
# (Sanitizers and emulators start threads of their own, which it would stop.)
if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]] && [ "$(id -u)" = 0 ] &&
  command -v setpriv >/dev/null; then
  unlisted=$((4000000 + $$ % 100000))
  chmod 755 "$folder"
  mkdir -m 777 limited
  # Every limit below the least at which a command runs, up to the exact one, is said as the limit.
  # COMMAND...
  while read -r command; do
    for limit in $(seq 1 40); do
      status=0
      timeout --verbose -k 10 100 setpriv --reuid=$unlisted --regid=$unlisted --clear-groups \
        bash -c "ulimit -u $limit && exec \"\$@\"" limited "${program[@]}" $command \
        -o limited/out.jpg >said 2>&1 || status=$?
      [ $status != 0 ] || break
      [ $status = 1 ] && grep -q '^vxcam: .*the limit on processes and threads (ulimit -u) is reached$' said ||
        { echo "vxcam $command under ulimit -u $limit: status $status, and: $(cat said)"; exit 1; }
    done
    [ $status = 0 ] || { echo "vxcam $command did not run under ulimit -u 40: $(cat said)"; exit 1; }
    [ "$command" != 'copy in.jpg' ] || copy_runs=$limit
  done <<'CASES'
copy in.jpg
hdr in.jpg once.jpg
beautify in.jpg
burst in.jpg once.jpg
burst in.jpg once.jpg in.jpg once.jpg
CASES
  # A job that memory fails, under a limit on threads at which a copy runs, is said as the want of
  # memory: the client's copy threads, which it can do without, and the encoder's, which still runs,
  # are not asked for again.
  "${flat_jpeg[@]}" 8192 8194 128 large.jpg
  chmod 644 large.jpg
  for ((limit = copy_runs; limit < copy_runs + 4; ++limit)); do
    status=0
    timeout --verbose -k 10 100 setpriv --reuid=$unlisted --regid=$unlisted --clear-groups \
      bash -c "ulimit -u $limit -v 170000 && exec \"\$@\"" limited "${program[@]}" copy large.jpg \
      -o limited/out.jpg >said 2>&1 || status=$?
    [ $status = 1 ] && [ "$(cat said)" = 'vxcam: there is not enough memory for the job' ] ||
      { echo "vxcam copy large.jpg under ulimit -u $limit -v 170000: status $status, and: $(cat said)"; exit 1; }
  done
else
  echo "skipped a limit on processes and threads: that needs root, setpriv, and a build that runs" \
    "without a sanitizer or an emulator"
fi
