#!/bin/bash
# The listing pass on POSIX, with the shipped DOS table (row PAS runs
# "tpc /q $F >$O") and the annotated copy on (/W+). The stand-in tpc links a
# prepared listing into the listing's place (ln -f), so that the compiler
# step costs next to nothing; "the pass" is what a run adds to that step run
# alone by /bin/sh, round by round. Next to it the same listing copied by cp
# (copy_file_range, inside the kernel) and by rwcopy (bench/rwcopy.c: read,
# write and rename through one buffer of 32752 bytes, the program's own).
# The listings have lines of about 70 bytes ending in LF, as gcc writes them:
#   clean  no error line (the listing stays; no copy replaces it)
#   last   the only error line is the last one
#   some   one error line in a hundred
# With BASELINE set to another zodadudi (an older build), it runs in the
# same rounds, for a before and after. Each command works in a folder of its
# own, so that each removes only its own output of the round before (as cp
# overwrites its copy). Commands alternate round by round;
# min, median and max of each, in ms. Then the peak memory from 1k to 1M
# lines. Goals: the pass over "clean" at most 0.4 of cp; with errors, no
# slower than the baseline at any size.
# Usage: [BASELINE=old/zodadudi] bench/listing-pass.sh [build dir] [rounds] [line counts]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-21}
sizes=${3:-"1000 100000 1000000"}
program="$build/zodadudi"
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }
baseline=${BASELINE:-}

work=$(mktemp -d /tmp/zodadudi-benchXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run" "$work/step" "$work/base"
printf '#!/bin/sh\nexec ln -f "$LISTING" ERRORS.LST\n' > "$work/bin/tpc"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/QMAC"
chmod +x "$work/bin/tpc" "$work/bin/QMAC"
cc -O2 -o "$work/peak" "$top/bench/peak.c"
cc -O2 -o "$work/rwcopy" "$top/bench/rwcopy.c"

# LINES PATTERN FILE: lines of chatter; error lines as the pattern says.
make_listing() {
  awk -v n="$1" -v p="$2" 'BEGIN {
    for (i = 1; i <= n; i++)
      if ((p == "last" && i == n) || (p == "some" && i % 100 == 0))
        printf "FOO.PAS(%d,%d) Error: Identifier not found \"something\"\n", i, i % 80 + 1;
      else
        printf "Compiling unit %06d: a line of ordinary compiler chatter that we copy\n", i;
  }' > "$3"
  chmod 444 "$3"
}

touch "$work/run/FOO.PAS" "$work/step/FOO.PAS" "$work/base/FOO.PAS"
echo "program: $(file -b "$program" | cut -d, -f1-2)${baseline:+; baseline: $baseline}"
cd "$work/run"
export PATH="$work/bin:/usr/bin:/bin" COMSPEC=/bin/sh

bench() {  # PATTERN LINES
  local listing="$work/$1-$2.lst"
  make_listing "$2" "$1" "$listing"
  echo
  echo "== $1, $2 lines, $(wc -c < "$listing") bytes"
  local against="cp,rwcopy"
  local commands=(
    "cp=cp $listing $work/copy.lst"
    "rwcopy=$work/rwcopy $listing $work/copy2.lst"
    "step=@$work/step sh:tpc /q FOO.PAS >./STEP.LST"
    "run=@$work/run $program /W+ /P- FOO.PAS")
  local passes=(--pass "pass=run-step:$against")
  if [ -n "$baseline" ]; then
    commands+=("baseline run=@$work/base $baseline /W+ /P- FOO.PAS")
    passes+=(--pass "baseline pass=baseline run-step:$against")
  fi
  LISTING="$listing" python3 "$top/bench/timing.py" "${passes[@]}" "$rounds" "${commands[@]}"
  rm -f "$listing"
}

bench clean 100000
for n in $sizes; do
  bench last "$n"
  bench some "$n"
done

echo
for n in 1000 10000 100000 1000000; do
  make_listing "$n" some "$work/m.lst"
  kb=$(LISTING="$work/m.lst" "$work/peak" "$program" /W+ /P- FOO.PAS 2>&1 >/dev/null </dev/null | tail -1 || true)
  echo "peak memory, $n lines: $kb KB (the largest process: zodadudi or the stand-in)"
  rm -f "$work/m.lst"
done
