#!/bin/bash
# Compiles the example sources, which hold real errors, with the build's
# zodadudi-posix (the program with presets/posix.toml installed), and shows
# what it made.
# Usage: examples/run-demo.sh [build dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
[ -x "$build/zodadudi-posix" ] || { echo "no $build/zodadudi-posix: build first" >&2; exit 1; }

demo=$(mktemp -d /tmp/zodadudi-demoXXXXXX)
cp "$top/examples/hello.pas" "$top/examples/hello.c" "$demo/"
cd "$demo"
export COMSPEC=/bin/sh
marker=$(printf '\xff')
for source in hello.pas hello.c; do
  echo
  echo "=== $demo\$ zodadudi-posix $source"
  status=0
  "$build/zodadudi-posix" "$source" </dev/null || status=$?
  echo "(exit code $status: 1 means errors were found and the macro file was made)"
  echo "--- errors.lst, the annotated listing (the marker byte FFh shown as »)"
  tr -d '\r' < errors.lst | LC_ALL=C sed "s/$marker/»/g"
  echo "--- errors.mac, the QEdit macro definitions"
  tr -d '\r' < errors.mac | LC_ALL=C sed "s/$marker/»/g"
done
echo
echo "The files are in $demo"
