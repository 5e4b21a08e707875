#!/usr/bin/env bash
# arm_shifts_test.sh OBJDUMP LIBRARY
# GCC 12 for ARMv7 can lose the count of a vector shift by a variable, and emits a shift by 0 in its
# place. No sound code has one. (engines/beauty/image/color_blend.cpp shows a way around it.)
set -euo pipefail
"$1" -dC "$2" | awk '/^[0-9a-f]+ </ { name = $0 } /\tvsh[lr]\.[isu][0-9]+\t.*#0$/ { print name; bad = 1 } END { exit bad }'
