#!/usr/bin/env bash
# installation_test.sh CMAKE GENERATOR BUILD LIBDIR CC HOST.c: a host builds and runs with nothing but
# an installation, even one that has been moved since, whether its build names the folders itself or
# finds them through pkg-config or the CMake package; and the installed vxcam runs.
set -euo pipefail
cmake=$1 generator=$2 build=$3 libdir=$4 cc=$5 host=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/installed" >/dev/null
mv "$scratch/installed" "$scratch/moved"
installed=$scratch/moved
lib=$installed/$libdir
runs() { "$1" | grep '^JPEG of [1-9]'; }

"$cc" "$host" -I"$installed/include" -L"$lib" -Wl,-rpath,"$lib" -lvxcamera_native_modules \
  -o "$scratch/named"
runs "$scratch/named"

read -ra flags < <(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs vxcamera_native_modules)
"$cc" "$host" "${flags[@]}" -Wl,-rpath,"$lib" -o "$scratch/pkg_config"
runs "$scratch/pkg_config"

mkdir "$scratch/project"
cp "$host" "$scratch/project/host.c"
cat >"$scratch/project/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.21)
project(host C)
find_package(vxcamera_native_modules 1.0 REQUIRED)
add_executable(host host.c)
target_link_libraries(host PRIVATE vxcam::vxcamera_native_modules)
END
"$cmake" -S "$scratch/project" -B "$scratch/project/build" -G "$generator" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$installed" >/dev/null
"$cmake" --build "$scratch/project/build" >/dev/null
runs "$scratch/project/build/host"

"$installed/bin/vxcam" copy /usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg \
  -o "$scratch/copy.jpg" | grep '^Wrote '
