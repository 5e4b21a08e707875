# Shared by the parts of vxcam's test, each a script run as PART VXCAM FLAT_JPEG RECODE_JPEG
# [EMULATOR...] that sources this first: it checks that vxcam writes a whole file, or says in one
# line why not, and that its status says which, and where the file went. This leaves the part in a
# new folder of its own, removed as the part ends, with the pictures that every part starts from.
set -euo pipefail
# A command that fails names its line. Each run of vxcam has a time limit of its own, past which
# it is ended and named, where a hang would show only as the test's own timeout; the program alone
# is what a signal is sent to.
trap 'echo "line $LINENO failed, with status $?: $BASH_COMMAND" >&2' ERR
program=("${@:4}" "$1")
vxcam=(timeout --verbose -k 10 100 "${program[@]}")
flat_jpeg=("${@:4}" "$2")
recode_jpeg=("${@:4}" "$3")
folder=$(mktemp -d)
trap 'rm -rf "$folder"; [ -z "${writer-}" ] || kill "$writer" 2>/dev/null || true' EXIT
cd "$folder"
cp /usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg in.jpg
head -c 20000 in.jpg >cut.jpg
"${flat_jpeg[@]}" 63 63 128 small.jpg
"${flat_jpeg[@]}" 640 480 128 grey.jpg
"${flat_jpeg[@]}" 63 63 128 upside_down.jpg 3
"${flat_jpeg[@]}" 63 62 128 sideways.jpg 6
for kind in rgb cmyk progressive scans; do "${recode_jpeg[@]}" in.jpg $kind.jpg $kind; done
"${recode_jpeg[@]}" in.jpg mono.jpg grey
# The picture that vxcam makes of in.jpg, to which the others are compared.
"${vxcam[@]}" copy in.jpg -o once.jpg >/dev/null

# expect STATUS TEXT ARGUMENT...: vxcam ends with STATUS and says TEXT, in one line beside those
# that name the edges an odd size loses. When it fails, that is its one line, and it writes no
# bad.jpg, nor leaves a draft. With run='on_terminal DESCRIPTORS', those are a terminal.
expect() {
  local status=0
  ${run-} "${vxcam[@]}" "${@:3}" >said 2>&1 || status=$?
  if [ "$status" != "$1" ] || ! grep -qF -- "$2" said ||
    [ "$(grep -cv ' is [0-9]*x[0-9]*: its .* left out' said)" != 1 ] || { [ "$1" = 1 ] && {
    [ "$(grep -c '^vxcam: ' said)" != 1 ] || compgen -G 'bad.jpg*' || compgen -G '.vxcam.*'
  }; }; then
    echo "vxcam ${*:3}: expected status $1 and \"$2\", got $status and: $(cat said)"
    exit 1
  fi
}
# Sweeps that run side by side, each a function started with &: one that fails calls stop_sweeps,
# and the others stop where they next ask sweeps_stopped. wait_for_sweeps PID... waits for every
# one, so that none runs on once the part's folder is removed, and fails where any failed.
stop_sweeps() { : >"$folder/sweeps_stopped"; }
sweeps_stopped() { [ -e "$folder/sweeps_stopped" ]; }
wait_for_sweeps() {
  local failed=0 sweeper
  for sweeper; do wait "$sweeper" || failed=1; done
  return $failed
}
# to_file HOW FILE COMMAND...: runs COMMAND with its standard output sent to FILE as the shell's >
# or >> sends it; for >, after the shell has written there what `ahead` holds.
to_file() {
  if [ "$1" = '>>' ]; then "${@:3}" >>"$2"; else { cat ahead && "${@:3}"; } >"$2"; fi
}
# on_terminal DESCRIPTORS COMMAND...: runs COMMAND with the descriptors listed (as 0,1) on a new
# terminal, and what it writes there on this one's standard output. A program that waits on the
# terminal, as one that reads it would, is ended after 60 s, and that said.
on_terminal() {
  python3 -c '
import os, pty, select, subprocess, sys, time
names = {0: "stdin", 1: "stdout", 2: "stderr"}
leader, terminal = pty.openpty()
given = {names[int(d)]: terminal for d in sys.argv[1].split(",")}
child = subprocess.Popen(sys.argv[2:], **given)
os.close(terminal)
deadline = time.monotonic() + 60
while child.poll() is None and time.monotonic() < deadline:
    if select.select([leader], [], [], 0.05)[0]:
        try:
            sys.stdout.buffer.write(os.read(leader, 65536))
        except OSError:  # the terminal has no writer left
            pass
while select.select([leader], [], [], 0)[0]:
    try:
        sys.stdout.buffer.write(os.read(leader, 65536))
    except OSError:
        break
if child.poll() is None:
    child.kill()
    print("waited 60 s on a terminal, as", sys.argv[1], "of:", *sys.argv[2:])
    sys.exit(124)
sys.exit(child.returncode)
' "$@"
}
# damaged AT: writes damaged.jpg, which is in.jpg with one bit of its byte AT changed.
damaged() {
  python3 -c '
import sys
picture = bytearray(open("in.jpg", "rb").read())
picture[int(sys.argv[1])] ^= 0x10
open("damaged.jpg", "wb").write(picture)
' "$1"
}
# closing DESCRIPTORS COMMAND...: runs COMMAND with the descriptors listed (as 0,1) closed.
closing() {
  python3 -c 'import os, sys
for descriptor in sys.argv[1].split(","):
    os.close(int(descriptor))
os.execvp(sys.argv[2], sys.argv[2:])' "$@"
}
