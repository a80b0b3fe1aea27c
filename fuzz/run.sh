#!/bin/bash
# Runs every fuzz target for SECONDS (default 30) each, starting from its seed
# corpus in fuzz/corpus/, and prints the executions each reached. The corpus
# in the repository is not changed; inputs that fail are kept under
# <build dir>/artifacts/.
# Usage: fuzz/run.sh [SECONDS] [build dir]; FUZZ_PARALLEL=1 runs the targets
# side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
out=${2:-$top/build-fuzz}
bash "$top/fuzz/build.sh" "$out"
work=$(mktemp -d /tmp/zodadudi-fuzzXXXXXX)
artifacts=$out/artifacts
mkdir -p "$artifacts"
run_one() {
  local t=$1
  mkdir -p "$work/$t"
  cp "$top/fuzz/corpus/${t%_posix}/"* "$work/$t/" 2>/dev/null || true
  local log="$work/$t.log"
  if (cd "$work" && "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$t-" "$work/$t" >"$log" 2>&1); then
    local execs rss
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    rss=$(awk '/stat::peak_rss_mb/ {print $2}' "$log")
    echo "fuzz_$t: clean, $execs executions in $seconds s, peak RSS $rss MB"
  else
    echo "fuzz_$t: FAILED, see $log"
    grep -E "SUMMARY|property failed|ERROR:|runtime error" "$log" | head -5
    return 1
  fi
}
targets=(match expand cmdline textfile path pass installer match_posix pass_posix)
status=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  # All targets at once, one core each; the results in target order.
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" >"$work/$t.result" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for t in "${targets[@]}"; do cat "$work/$t.result"; done
else
  for t in "${targets[@]}"; do run_one "$t" || status=1; done
fi
[ $status -eq 0 ] && rm -rf "$work"
exit $status
