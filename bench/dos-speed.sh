#!/bin/bash
# The listing pass of ZODADUDI.COM in DOSBox at fixed cycles, against a
# plain read-and-write of the same listing by a tiny .COM (TPC.COM, the
# stand-in compiler, copying LISTING.IN to a file). Each figure is a whole
# headless DOSBox run of a batch that repeats one command REPS times, less a
# run of an empty batch; at fixed cycles the emulated time follows the wall
# clock. Rounds alternate the batches; the figures are medians.
#   copy:  TPC.COM > OUT.LST                      (the yardstick)
#   run:   ZODADUDI /P- FOO.PAS                   (compile run with the pass)
#   nopass: ZODADUDI /P- /Q- FOO.PAS              (the same without the pass)
# The pass alone is run less nopass. Goal: at most 2 times the copy.
# Usage: bench/dos-speed.sh [build dir] [rounds] [reps]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-5}
reps=${3:-10}
command -v dosbox >/dev/null || { echo "needs dosbox" >&2; exit 1; }
c=$(mktemp -d /tmp/zodadudi-dosspeedXXXXXX)
trap 'rm -rf "$c"' EXIT
mkdir "$c/BIN" "$c/RUN"
cp "$build/ZODADUDI.COM" "$build/ZCMD.COM" "$c/"
cp "$build/TPC.COM" "$build/QMAC.COM" "$c/BIN/"
# 2,000 lines, one error line in a hundred, CR LF.
awk 'BEGIN { for (i = 1; i <= 2000; i++)
  if (i % 100 == 0) printf "FOO.PAS(%d,%d) Error: Identifier not found \"something\"\r\n", i, i % 80 + 1;
  else printf "Compiling unit %06d: a line of ordinary compiler chatter that we copy\r\n", i; }' \
  > "$c/RUN/LISTING.IN"
printf 'program foo;\r\n' > "$c/RUN/FOO.PAS"
echo "listing: 2000 lines, $(stat -c %s "$c/RUN/LISTING.IN") bytes; ZODADUDI.COM $(stat -c %s "$c/ZODADUDI.COM") bytes"

batch() {  # NAME COMMAND: a DOSBox config that runs COMMAND reps times
  local name=$1 cmd=$2 body=""
  for _ in $(seq "$reps"); do body+="$cmd"$'\n'; done
  [ -z "$cmd" ] && body=""
  printf '[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=fixed 20000\n[autoexec]\nmount c %s\nc:\nSET COMSPEC=C:\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\nCD \\RUN\n%sexit\n' \
    "$c" "$body" > "$c/$name.conf"
}
batch empty ""
batch copy "TPC.COM > OUT.LST"
batch run "C:\\ZODADUDI.COM /P- FOO.PAS > NUL"
batch nopass "C:\\ZODADUDI.COM /P- /Q- FOO.PAS > NUL"

one() {
  local t0 t1
  t0=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$c/$1.conf" -exit >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
declare -A times
for _ in $(seq "$rounds"); do
  for b in empty copy run nopass; do times[$b]+="$(one $b) "; done
done
median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
e=$(echo "${times[empty]}" | median)
for b in copy run nopass; do
  m=$(echo "${times[$b]}" | median)
  per=$(( (m - e) / reps ))
  eval "per_$b=$per"
  printf '%-7s %7d us a command (median DOSBox run %d us, empty run %d us)\n' "$b" "$per" "$m" "$e"
done
pass=$(( per_run - per_nopass ))
awk -v p="$pass" -v k="$per_copy" 'BEGIN {
  printf "the pass alone: %d us, %.2f times the copy by a tiny .COM\n", p, p / k }'
grep -q "Macro file created" /dev/null || true
