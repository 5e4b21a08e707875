#!/usr/bin/env bash
# allocations_test.sh VXCAM FLAT_JPEG RECODE_JPEG [EMULATOR...]: one allocation that fails alone,
# at each point of a run of each command in turn, ends the run in one of the ways that vxcam says.
source "$(dirname "$0")/common.sh"

# failing_malloc.so fails the Nth allocation of any kind as FAILING_MALLOC=@N asks (sanitizers
# keep their own allocators, and an emulator would preload it into itself).
if [ $# != 3 ] || [[ $(ldd "$1") == *lib[at]san* ]]; then
  echo "skipped: failing allocations need a build without sanitizers or an emulator"
  exit 0
fi
preload=$(dirname "$2")/failing_malloc.so
"${flat_jpeg[@]}" 64 64 128 flat.jpg
"${flat_jpeg[@]}" 64 64 100 darker.jpg
for gain in 0.6 1.3; do "${recode_jpeg[@]}" in.jpg "gain$gain.jpg" "gain:$gain"; done
"${vxcam[@]}" copy gain0.6.jpg -o gain0.6-once.jpg >/dev/null
head -c 5000 /dev/urandom >old

# sweep NAME FIRST STRIDE AS_IT_CAME OUTPUT COMMAND...: runs COMMAND with its Nth allocation failed,
# for N from FIRST on in steps of STRIDE, past the count that a whole run makes, in a folder NAME of
# its own, into OUTPUT: out.jpg, to be replaced; kept/out.jpg, in an append-only folder, to be
# written in place; or -, standard output sent to out.jpg by the shell. The file holds the bytes of
# `old` before each run. Each run writes the picture that a run with nothing failed writes (of
# beautify, any whole picture: the library may retouch less, and says nothing of it), or says in
# its one line that memory ran short and leaves the old file as it was (status 1), writes the
# picture AS_IT_CAME (status 2), or leaves the file cut short (status 3). It leaves no draft.
sweep() {
  local name=$1 first=$2 stride=$3 as_it_came=$4 output=$5 total n status file
  shift 5
  # Where no other sweep's draft is seen.
  mkdir "$name"
  cd "$name"
  [ "$output" = "${output#kept/}" ] || { mkdir kept && chattr +a kept; }
  file=$output
  [ "$output" != - ] || file=out.jpg
  # run N: one run, its Nth allocation failed, or with N of 0 none, counting them in tally. Only
  # vxcam is given the allocator that fails, not the program that limits its time.
  run() {
    cp ../old "$file"
    local failing=(timeout --verbose -k 10 100 env FAILING_MALLOC=@$1 FAILING_MALLOC_TALLY=tally
      LD_PRELOAD="$preload" "${program[@]}")
    if [ "$output" = - ]; then
      "${failing[@]}" "${@:2}" -o - 2>said >"$file"
    else
      "${failing[@]}" "${@:2}" -o "$output" >said 2>&1
    fi
  }
  run 0 "$@"
  cp "$file" done.jpg
  total=$(cat tally)
  for ((n = first; n <= total + stride; n += stride)); do
    ! sweeps_stopped || return 0
    status=0
    run $n "$@" || status=$?
    local held=other
    if cmp -s "$file" done.jpg; then
      held=done
    elif cmp -s "$file" ../old || { [ "$output" = - ] && [ ! -s "$file" ]; }; then
      held=old
    elif [ "$as_it_came" != - ] && cmp -s "$file" "../$as_it_came"; then
      held=input
    elif [ "$(head -c 2 "$file" | od -An -tx1)" = ' ff d8' ] &&
      [ "$(tail -c 2 "$file" | od -An -tx1)" = ' ff d9' ]; then
      held=whole
    fi
    local ended=no
    case $status/$held in
      0/done) ended=yes ;;
      0/whole) [ "$1" != beautify ] || ended=yes ;;
      1/old | 2/input) grep -q 'not enough memory' said && ended=yes ;;
      3/*) grep -q 'not enough memory.*cut short' said && ended=yes ;;
    esac
    if [ $ended = no ] || [ "$(wc -l <said)" != 1 ] || compgen -G '.vxcam.*' ||
      compgen -G 'kept/.vxcam.*'; then
      echo "vxcam $* -o $output, allocation $n of $total failed: status $status," \
        "the output $held, and: $(cat said)"
      stop_sweeps
      return 1
    fi
  done
  [ ! -d kept ] || chattr -a kept
}

# Where a folder can be made append-only, a file in it is written in place.
outputs="out.jpg -"
if [ "$(id -u)" = 0 ] && mkdir kept && chattr +a kept 2>/dev/null && chattr -a kept; then
  outputs+=" kept/out.jpg"
else
  echo "skipped a file written in place: it needs root, and chattr on this filesystem"
fi
sweepers=()
# NAME SWEEPERS AS_IT_CAME COMMAND...: the command's points shared among SWEEPERS that run at once.
# Every command writes its output in the same way, so only copy is swept with each kind of output.
while read -r name count as_it_came command; do
  for ((first = 1; first <= count; ++first)); do
    for output in $([ "$name" = copy ] && echo "$outputs" || echo out.jpg); do
      sweep "$name-$first-${output//[\/.]/_}" $first $count $as_it_came "$output" $command &
      sweepers+=($!)
    done
  done
done <<'CASES'
copy 1 - copy ../flat.jpg
hdr 2 gain0.6-once.jpg hdr ../gain0.6.jpg ../gain1.3.jpg
burst 2 - burst ../flat.jpg ../darker.jpg
beautify 4 once.jpg beautify ../in.jpg
CASES
# A name of some 4 KB, which the line that says that memory ran short cannot hold whole, still gives
# that line, with its reason.
sweep long_name 1 1 - out.jpg copy "$(printf './%.0s' $(seq 2040))../flat.jpg" &
sweepers+=($!)
wait_for_sweeps "${sweepers[@]}"
