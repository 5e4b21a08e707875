#!/usr/bin/env bash
# memory_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: a lack of memory, said in words,
# wherever it runs short.
source "$(dirname "$0")/common.sh"

# Where there is no memory for a picture, as it is read or for the result, vxcam says so in its one
# line (sanitizers and emulators take more address space than these limits). Two frames of
# large.jpg fit in the second, but not the merge beside them.
if [ $# = 3 ] && [[ $(ldd "$1") != *lib[at]san* ]]; then
  # within KB COMMAND...: runs COMMAND under ulimit -v KB.
  within() { (ulimit -v "$1" && "${@:2}"); }
  "${flat_jpeg[@]}" 8192 8194 128 large.jpg
  for gain in 0.6 1.3; do "${recode_jpeg[@]}" in.jpg "gain$gain.jpg" "gain:$gain"; done
  within 60000 expect 1 'cannot read large.jpg: there is not enough memory for its 8192x8194 picture' \
    copy large.jpg -o bad.jpg
  within 330000 expect 1 'there is not enough memory for the job' hdr large.jpg large.jpg -o bad.jpg
  # A command that runs under a limit runs under every larger one: the allocator's arena of each
  # thread that allocates, which would take 64 MB of address space, and as many as the threads'
  # timing makes, is not let take the room that the job needs (a burst starts the most threads).
  # The limits go up from where the burst's four frames fit.
  "${flat_jpeg[@]}" 720 1080 100 tall.jpg
  ran=
  for ((limit = 30000; limit <= 400000; limit += 8000)); do
    status=0
    (ulimit -v $limit && exec "${vxcam[@]}" burst tall.jpg tall.jpg tall.jpg tall.jpg -o burst.jpg) \
      >said 2>&1 || status=$?
    if [ $status = 0 ]; then
      ran=${ran:-$limit}
    elif [ -n "$ran" ] || ! grep -q 'not enough memory' said; then
      echo "vxcam burst of four frames under ulimit -v $limit${ran:+, having run under $ran}:" \
        "status $status, and: $(cat said)"
      exit 1
    fi
  done
  [ -n "$ran" ] || { echo "vxcam burst of four frames fails under ulimit -v 400000"; exit 1; }
  # And where the library has not memory enough, for its threads, for a job beside the frame, or
  # for the HDR engine beside the frames that it merges.
  within 16000 expect 1 'there is not enough memory to start the service' copy in.jpg -o bad.jpg
  # Where the encoder is missing, that is said, under a limit that the service's threads fit too.
  run="env VXCAM_DEVICE_ROOT=$folder/no_device" within 60000 \
    expect 1 'the service cannot start; is the JPEG encoder in place?' copy in.jpg -o bad.jpg
  within 170000 expect 1 'there is not enough memory for the job' copy large.jpg -o bad.jpg
  within 800000 expect 2 'it shows large.jpg as it came; there was not enough memory for the merge.' \
    hdr large.jpg large.jpg -o h.jpg
  # At the least limits the loader cannot map vxcam's libraries, or make its own records for them,
  # and says so (127), or faults as it sets up a thread's storage (139), before any code of vxcam's
  # runs: vxcam without arguments, which makes nothing but its usage line, shows up to where. From a
  # step past the first limit at which that runs, what runs short is what the program makes before
  # its first line, and then its first allocations.
  loaded=
  for ((limit = 11000; limit <= 12500; limit += 50)); do
    if [ -z "$loaded" ]; then
      status=0
      (ulimit -v $limit && exec "${vxcam[@]}") >said 2>&1 || status=$?
      case $status in 127 | 139) continue ;; esac
      if [ $status != 1 ]; then
        echo "vxcam under ulimit -v $limit: status $status, and: $(cat said)"
        exit 1
      fi
      loaded=$limit
      continue
    fi
    status=0
    (ulimit -v $limit && exec "${vxcam[@]}" copy in.jpg -o bad.jpg) >said 2>&1 || status=$?
    if ! { [ $status = 1 ] && grep -qx 'vxcam: .*not enough memory.*' said && [ ! -e bad.jpg ]; }; then
      echo "vxcam copy in.jpg under ulimit -v $limit: status $status, and: $(cat said)"
      exit 1
    fi
  done
  [ -n "$loaded" ] || { echo "vxcam does not start under ulimit -v 12500"; exit 1; }
  # The main thread's stack holds no large block: every command works with one of 32 KB.
  for command in 'copy in.jpg' 'hdr gain0.6.jpg gain1.3.jpg' 'burst in.jpg once.jpg' 'beautify in.jpg'; do
    (ulimit -s 32 && expect 0 'Wrote' $command -o stacked.jpg)
  done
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
  # it is made; and the service's record of the job, which refuses the job, with memory to spare or
  # under a limit close to what the run takes.
  failing="env LD_PRELOAD=$(dirname "$2")/failing_malloc.so MALLOC_ARENA_MAX=1 FAILING_MALLOC"
  run="$failing=codec" expect 1 'cannot read in.jpg: there is not enough memory to read it' \
    copy in.jpg -o bad.jpg
  # So is the upright copy of a picture that is stored turned: the second of its size.
  run="$failing=$((62 * 62 * 3 / 2))@2" expect 1 \
    'cannot read upside_down.jpg: there is not enough memory for its 63x63 picture' \
    copy upside_down.jpg -o bad.jpg
  run="$failing=job" expect 1 'there is not enough memory for the job' copy in.jpg -o bad.jpg
  # Where the service refuses the job once for want of memory for its record, or the connection
  # to it fails for want of memory that has passed, the line says so and the job is not run again
  # to learn it: such a run makes fewer allocations than a whole run. The first allocation whose
  # failure fails the connection is found from the start of a run.
  "${vxcam[@]:0:5}" $failing=@0 FAILING_MALLOC_TALLY=whole_run "${program[@]}" copy in.jpg \
    -o sized.jpg >/dev/null
  connection=
  for ((n = 1; n <= $(cat whole_run); ++n)); do
    "${vxcam[@]:0:5}" $failing=@$n "${program[@]}" copy in.jpg -o scanned.jpg >said 2>&1 || true
    if grep -q 'to start the service' said; then connection=@$n && break; fi
  done
  [ -n "$connection" ] || { echo "no allocation's failure fails the connection to the service"; exit 1; }
  # FAILING_MALLOC LINE
  while read -r one line; do
    status=0
    "${vxcam[@]:0:5}" $failing=$one FAILING_MALLOC_TALLY=lost_run "${program[@]}" copy in.jpg \
      -o bad.jpg >said 2>&1 || status=$?
    if [ $status != 1 ] || [ "$(cat said)" != "vxcam: $line" ] || [ -e bad.jpg ] ||
      [ "$(cat lost_run)" -ge "$(cat whole_run)" ]; then
      echo "vxcam copy in.jpg, allocation $one failing: status $status, $(cat lost_run)" \
        "allocations where a whole run makes $(cat whole_run), and: $(cat said)"
      exit 1
    fi
  done <<CASES
job there is not enough memory for the job
$connection there is not enough memory to start the service
CASES
  # Once every input is read, a lack of memory names none of them: here the room for the reason,
  # made after the job, 1,024 bytes beside the name and the path that it is written to.
  for command in 'copy in.jpg' 'burst in.jpg once.jpg'; do
    run="$failing=$((1024 + 2 * 7 + 1))" expect 1 'vxcam: there is not enough memory for the job' \
      $command -o bad.jpg
  done
  (ulimit -s 8192 -v 82000 && run="$failing=job" expect 1 'there is not enough memory for the job' \
    copy in.jpg -o bad.jpg)
  # And the small allocations of in.jpg's beautification, in the search for its eyes (a patch of
  # each size, and two of the hits found) and in its retouch (the reshaping's grid): where one
  # fails, the picture would be retouched in part, so it is refused and memory named.
  for size in 1888 14992 5136 10256 9744; do
    run="$failing=$size" expect 1 'there is not enough memory to beautify the picture' \
      beautify in.jpg -o bad.jpg
  done
  # And the stream of the result, as vxcam keeps what the encoder lends and as it puts the first
  # picture's colour profile in: where the first allocation of its size fails, each command says
  # so, without running its job again, which would make more allocations than a whole run; and
  # where a later one does, it writes the picture or says so, and ends in no other way.
  python3 -c '
picture = open("in.jpg", "rb").read()
chunk = b"ICC_PROFILE\0\1\1" + (3020).to_bytes(4, "big") + bytes(12) + b"RGB " + bytes(3000)
at = 4 + int.from_bytes(picture[4:6], "big")
segment = b"\xff\xe2" + (len(chunk) + 2).to_bytes(2, "big") + chunk
open("profiled.jpg", "wb").write(picture[:at] + segment + picture[at:])
'
  # COMMAND INPUTS...
  while read -r command inputs; do
    # (Only vxcam counts, not the program that limits its time.)
    "${vxcam[@]:0:5}" $failing=@0 FAILING_MALLOC_TALLY=whole_run "${program[@]}" $command $inputs \
      -o sized.jpg >/dev/null
    size=$(stat -c %s sized.jpg)
    status=0
    "${vxcam[@]:0:5}" $failing=$size FAILING_MALLOC_TALLY=lost_run "${program[@]}" $command $inputs \
      -o bad.jpg >said 2>&1 || status=$?
    if [ $status != 1 ] || [ "$(cat said)" != 'vxcam: there is not enough memory for the job' ] ||
      [ -e bad.jpg ] || [ "$(cat lost_run)" -ge "$(cat whole_run)" ]; then
      echo "vxcam $command $inputs, its stream's first allocation failing: status $status," \
        "$(cat lost_run) allocations where a whole run makes $(cat whole_run), and: $(cat said)"
      exit 1
    fi
    status=0
    $failing=$size@2 "${vxcam[@]}" $command $inputs -o later.jpg >said 2>&1 || status=$?
    if ! { [ $status = 0 ] && cmp -s later.jpg sized.jpg; } &&
      ! { [ $status = 1 ] && grep -qx 'vxcam: there is not enough memory for the job' said; }; then
      echo "vxcam $command $inputs, a second allocation of its stream's size failing:" \
        "status $status, and: $(cat said)"
      exit 1
    fi
  done <<'CASES'
copy in.jpg
hdr in.jpg once.jpg
burst in.jpg once.jpg
beautify in.jpg
copy profiled.jpg
CASES
  # Whatever runs short, each run that fails names memory, from 30 MB up to the least limit at
  # which the command does its work. A step of 1.5 MB meets each stretch of limits in which one of
  # the library's threads or blocks is what runs short; the last step is gone over again in steps
  # of 16 KB, where only the smallest blocks, the last to be asked for, run short. The commands are
  # swept at once.
  # sweep NUMBER COMMAND...
  sweep() {
    local limit status step=1500 end=400000
    for ((limit = 30000; limit <= end; limit += step)); do
      ! sweeps_stopped || return 0
      status=0
      # A run that a lost request would leave waiting for good is ended, and named.
      (ulimit -v $limit && exec timeout 60 "${vxcam[@]}" "${@:2}" -o "swept$1.jpg") >"swept$1" 2>&1 ||
        status=$?
      if [ $status = 124 ]; then
        echo "vxcam ${*:2} under ulimit -v $limit has not ended within 60 s"
        stop_sweeps
        return 1
      elif [ $status = 0 ] && [ $step = 1500 ]; then
        [ $limit -gt 30000 ] || return 0
        end=$limit step=16 limit=$((limit - 1500))
      elif [ $status -gt 2 ] || { [ $status != 0 ] && ! grep -q 'not enough memory' "swept$1"; }; then
        echo "vxcam ${*:2} under ulimit -v $limit: status $status, and: $(cat "swept$1")"
        stop_sweeps
        return 1
      fi
    done
    [ $step = 16 ] || { echo "vxcam ${*:2} fails under ulimit -v $end"; stop_sweeps; return 1; }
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
  wait_for_sweeps "${sweepers[@]}"
fi
