#!/bin/bash
# Runs every fuzz target once over each input of its stored corpus in
# fuzz/corpus/<target>/ and nothing more: a deterministic regression run, the
# one CI makes. Usage: fuzz/regress.sh [build dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-fuzz}
bash "$top/fuzz/build.sh" "$out"
artifacts=$out/artifacts
mkdir -p "$artifacts"
status=0
for t in match expand cmdline textfile path pass installer match_posix pass_posix; do
  log=$out/regress-$t.log
  if (cd "$out" && "./fuzz_$t" -runs=0 -artifact_prefix="$artifacts/$t-" \
        "$top/fuzz/corpus/${t%_posix}" >"$log" 2>&1); then
    n=$(find "$top/fuzz/corpus/${t%_posix}" -type f | wc -l)
    echo "fuzz_$t: $n stored inputs, clean"
  else
    echo "fuzz_$t: FAILED, see $log"
    grep -E "SUMMARY|property failed|ERROR:|runtime error" "$log" | head -5
    status=1
  fi
done
exit $status
