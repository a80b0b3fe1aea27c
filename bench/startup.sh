#!/bin/bash
# Start-up: `zodadudi /S /Q-` (the defaults screen, nothing compiled) against
# /bin/true, alternating, medians of ROUNDS runs. Goal: at most 1.0.
# Usage: bench/startup.sh [build dir] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-200}
echo "zodadudi: $(file -b "$build/zodadudi" | cut -d, -f1-2,5)"
python3 "$top/bench/timing.py" "$rounds" \
  "/bin/true=/bin/true" \
  "zodadudi /S /Q-=$build/zodadudi /S /Q-"
