#!/usr/bin/env bash
# example_host_test.sh [EMULATOR] VXCAM: it writes a whole file, or says in one line why not.
set -euo pipefail
vxcam=("$@")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
cp /usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg in.jpg
head -c 20000 in.jpg >cut.jpg

# refuses TEXT ARGUMENT...
refuses() {
  if "${vxcam[@]}" "${@:2}" 2>errors || [ "$(grep -c '^vxcam: ' errors)" != 1 ] ||
    ! grep -qF -- "$1" errors || compgen -G 'bad.jpg*'; then
    echo "vxcam ${*:2}: expected \"$1\", got: $(cat errors)"
    exit 1
  fi
}

[[ $("${vxcam[@]}" --help) == *'vxcam copy'* ]]
[[ $("${vxcam[@]}" copy in.jpg -o once.jpg 2>&1) == 'Wrote once.jpg'*' ms.' ]]
"${vxcam[@]}" copy once.jpg -o twice.jpg
"${vxcam[@]}" burst --upscale 2 in.jpg once.jpg -o merged.jpg

refuses 'no command'
refuses 'unknown command' frob
refuses 'usage' copy in.jpg
refuses 'too many' copy in.jpg in.jpg -o bad.jpg
refuses 'unknown option --level' copy --level 3 in.jpg -o bad.jpg
refuses 'cannot read none.jpg' copy none.jpg -o bad.jpg
refuses 'cannot read cut.jpg' copy cut.jpg -o bad.jpg
refuses 'cannot write' copy in.jpg -o none/bad.jpg

# In the encoder's streams, byte 163 is the high byte of the height.
printf '\1' | dd of=twice.jpg bs=1 seek=163 conv=notrunc status=none
refuses 'twice.jpg is not the size of in.jpg' hdr in.jpg twice.jpg -o bad.jpg

export VXCAM_DEVICE_ROOT=$folder/device
refuses 'cannot start' copy in.jpg -o bad.jpg
cp -r "$(dirname "${vxcam[-1]}")/device" .
echo 2 >device/sys/class/power_supply/battery/capacity
refuses 'refused the job' copy in.jpg -o bad.jpg
