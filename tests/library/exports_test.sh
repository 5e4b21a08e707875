#!/usr/bin/env bash
# exports_test.sh NM LIBRARY HEADERS: nothing that a header declares is left hidden in the library,
# as happens to a definition inside a namespace, and nothing of ours leaks out under a C++ name.
set -euo pipefail
nm=$1 library=$2 headers=$3

declared=$(cat "$headers"/*.h | sed 's|//.*||; /^#/d' | tr '\n' ' ' |
  grep -oP 'VXCAM_EXPORT[^;(\[]*?\K\w+(?=\s*[;(\[])' | sort -u)
hidden=$("$nm" "$library" | awk '$2 ~ /^[tdbr]$/ { print $3 }' | sort -u)
wrong=$(
  comm -12 <(echo "$declared") <(echo "$hidden") | sed 's/^/not exported: /'
  "$nm" -DC --defined-only "$library" | sed -n 's/^\w* \w \(vxcam::\|std::\)/exported: \1/p'
)
echo "$wrong"
[ -z "$wrong" ]
