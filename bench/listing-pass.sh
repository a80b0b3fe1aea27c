#!/bin/bash
# Times a full compile run with the annotated copy on against cp of the same
# listing, and prints the peak memory for listings of growing size.
# Usage: bench/listing-pass.sh [build dir] [runs]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-7}
program="$build/zodadudi"
[ -x "$program" ] || { echo "build the program first: $program" >&2; exit 1; }

work=$(mktemp -d /tmp/zodadudi-benchXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\ncat "$LISTING"\n' > "$work/bin/tpc"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/QMAC"
chmod +x "$work/bin/tpc" "$work/bin/QMAC"

# One error line in a hundred; the others about 70 characters.
make_listing() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      if (i % 100 == 0) printf "FOO.PAS(%d,%d) Error: Identifier not found \"something\"\n", i, i % 80 + 1;
      else printf "Compiling unit %06d: a line of ordinary compiler chatter that we copy\n", i;
  }' > "$2"
}

now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

run_program() {
  (cd "$work" && PATH="$work/bin:/usr/bin:/bin" COMSPEC=/bin/sh LISTING="$1" \
     "$program" /W+ /P- FOO.PAS >/dev/null </dev/null) || [ $? -eq 1 ]
}

listing="$work/big.lst"
make_listing 100000 "$listing"
echo "listing: 100000 lines, $(wc -c < "$listing") bytes"

prog_times=() cp_times=()
for _ in $(seq "$runs"); do
  t0=$(now); run_program "$listing"; t1=$(now)
  prog_times+=("$(echo "$t1 - $t0" | bc -l)")
  t0=$(now); cp "$listing" "$work/copy.lst"; t1=$(now)
  cp_times+=("$(echo "$t1 - $t0" | bc -l)")
done
pm=$(printf '%s\n' "${prog_times[@]}" | median)
cm=$(printf '%s\n' "${cp_times[@]}" | median)
printf 'zodadudi median: %.4f s over %d runs\n' "$pm" "$runs"
printf 'cp median:       %.4f s over %d runs\n' "$cm" "$runs"
printf 'ratio:           %.2f\n' "$(echo "$pm / $cm" | bc -l)"

# Peak resident memory (GNU time: the largest of the program and its children).
for n in 10000 100000 1000000; do
  make_listing "$n" "$work/m.lst"
  kb=$(cd "$work" && PATH="$work/bin:/usr/bin:/bin" COMSPEC=/bin/sh LISTING="$work/m.lst" \
       /usr/bin/time -f %M "$program" /W+ /P- FOO.PAS 2>&1 >/dev/null </dev/null | tail -1 || true)
  echo "peak memory, $n lines: $kb KB"
done
