#!/usr/bin/env bash
# installation_test.sh CMAKE BUILD LIBDIR CC HOST.c: a host builds and runs with nothing but an
# installation, even one that has been moved since.
set -euo pipefail
cmake=$1 build=$2 libdir=$3 cc=$4 host=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/installed" >/dev/null
mv "$scratch/installed" "$scratch/moved"
lib=$scratch/moved/$libdir
"$cc" "$host" -I"$scratch/moved/include" -L"$lib" -Wl,-rpath,"$lib" -lvxcamera_native_modules \
  -o "$scratch/host"
"$scratch/host" | grep '^JPEG of [1-9]'
