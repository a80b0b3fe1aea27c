#!/bin/bash
# The listing pass on POSIX: a full compile run (annotated copy on) over a
# 100,000-line listing with one error line in a hundred, whose stand-in
# compiler cats it, against two copies of the same file: cp (inside the
# kernel, copy_file_range) and a plain read-and-write copy with 64 KB buffers
# (dd). The compiler step alone is the same command line run by the shell;
# the pass alone is the run less that step. Commands alternate round by
# round; the figures are medians. Then the peak memory from 1k to 1M lines.
# Goals: the run at most 2.5 times cp, the pass alone at most 1.5 times cp.
# Usage: bench/listing-pass.sh [build dir] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-31}
program="$build/zodadudi"
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

work=$(mktemp -d /tmp/zodadudi-benchXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nexec cat "$LISTING"\n' > "$work/bin/tpc"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/QMAC"
chmod +x "$work/bin/tpc" "$work/bin/QMAC"
cc -O2 -o "$work/peak" "$top/bench/peak.c"

# One error line in a hundred; the others about 70 characters.
make_listing() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      if (i % 100 == 0) printf "FOO.PAS(%d,%d) Error: Identifier not found \"something\"\n", i, i % 80 + 1;
      else printf "Compiling unit %06d: a line of ordinary compiler chatter that we copy\n", i;
  }' > "$2"
}

listing="$work/big.lst"
make_listing 100000 "$listing"
touch "$work/FOO.PAS"
echo "listing: 100000 lines, $(wc -c < "$listing") bytes; program: $(file -b "$program" | cut -d, -f1-2)"
cd "$work"
export PATH="$work/bin:/usr/bin:/bin" COMSPEC=/bin/sh LISTING="$listing"
python3 "$top/bench/timing.py" "$rounds" \
  "cp=cp $listing $work/copy.lst" \
  "read-and-write copy, 64 KB (dd)=dd if=$listing of=$work/copy2.lst bs=64k status=none" \
  "compiler step (the shell alone)=sh:tpc /q $work/FOO.PAS >./ERRORS.LST" \
  "zodadudi /W+ /P- FOO.PAS=$program /W+ /P- FOO.PAS" | tee "$work/times.txt"
awk '
  /^cp /                 { cp = $(NF - 3) }
  /^compiler step/       { step = $(NF - 3) }
  /^zodadudi/            { run = $(NF - 3) }
  END {
    printf "the run:        %.2f times cp\n", run / cp
    printf "the pass alone: %.2f times cp (%.3f ms)\n", (run - step) / cp, run - step
  }' "$work/times.txt"

for n in 1000 10000 100000 1000000; do
  make_listing "$n" "$work/m.lst"
  kb=$(LISTING="$work/m.lst" "$work/peak" "$program" /W+ /P- FOO.PAS 2>&1 >/dev/null </dev/null | tail -1 || true)
  echo "peak memory, $n lines: $kb KB (the largest process: zodadudi or the stand-in)"
done
