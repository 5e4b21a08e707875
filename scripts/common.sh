# Shared by the scripts: package installation and builds. Leaves the shell at the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are missing.
require_packages() {
  local package missing=() installed
  installed=$(dpkg-query -W -f '${db:Status-Status} ${Package}:${Architecture}\n' |
    sed -n "s/:\(all\|$(dpkg --print-architecture)\)\$//; s/^installed //p")
  for package in "$@"; do
    grep -qxF "$package" <<<"$installed" || missing+=("$package")
  done
  [ ${#missing[@]} = 0 ] && return
  echo "Installing ${missing[*]}"
  [[ ${missing[*]} != *:armhf* ]] || as_root dpkg --add-architecture armhf
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build PRESET [TARGET...]: builds into build/PRESET.
build() {
  local preset=$1
  shift
  require_packages g++ cmake ninja-build ccache pkgconf python3 googletest libjpeg62-turbo-dev libhwy-dev python-matplotlib-data
  if [ "$preset" = arm ]; then
    require_packages g++-arm-linux-gnueabihf qemu-user libstdc++6:armhf libjpeg62-turbo-dev:armhf libhwy-dev:armhf
  elif [ "$preset" = fuzz ]; then
    require_packages clang-19 libclang-rt-19-dev llvm-19
  fi
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" ${1:+--target "$@"}
}
