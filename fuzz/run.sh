#!/bin/bash
# Runs every fuzz target for SECONDS (default 30) each, starting from its seed
# corpus in fuzz/corpus/, and prints the executions each reached. The corpus
# in the repository is not changed; findings are left in the work folder.
# Usage: fuzz/run.sh [SECONDS] [build dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
out=${2:-$top/build-fuzz}
bash "$top/fuzz/build.sh" "$out"
work=$(mktemp -d /tmp/zodadudi-fuzzXXXXXX)
status=0
for t in match expand cmdline textfile path pass installer; do
  mkdir -p "$work/$t"
  cp "$top/fuzz/corpus/$t/"* "$work/$t/" 2>/dev/null || true
  log="$work/$t.log"
  if (cd "$work" && "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/$t-" "$work/$t" >"$log" 2>&1); then
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "fuzz_$t: clean, $execs executions in $seconds s"
  else
    echo "fuzz_$t: FAILED, see $log"
    tail -30 "$log"
    status=1
  fi
done
[ $status -eq 0 ] && rm -rf "$work"
exit $status
