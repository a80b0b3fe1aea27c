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
for source in hello.pas hello.c; do
  echo
  echo "=== $demo\$ zodadudi-posix $source"
  status=0
  "$build/zodadudi-posix" "$source" </dev/null || status=$?
  echo "(exit code $status: 1 means errors were found and the error list was made)"
  echo "--- errors.lst, the compiler's messages"
  cat errors.lst
  echo "--- errors.err, the error list (vim -q errors.err)"
  cat errors.err
done
echo
echo "The files are in $demo; open the errors with: cd $demo && vim -q errors.err"
