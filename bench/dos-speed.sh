#!/bin/bash
# The listing pass of ZODADUDI.COM in DOSBox at fixed cycles, against plain
# copies of the same listing by DCOPY.COM (bench/dcopy.cc: read and write
# through one buffer, nothing else), with 512-byte buffers and with buffers
# of the size the pass picks (half the room behind the program's block, in
# whole sectors, at most ZODADUDI_PASS_BUFFER). The listing is a realistic
# one: 2,000 CR LF lines of a Pascal build whose ordinary lines name other
# units (Compiling UNIT0001.PAS, UNIT0001.PAS(12,5) Hint: ...), one error line
# of FOO.PAS in a hundred. Each figure is a whole headless DOSBox run of a
# batch that repeats one command REPS times, less a run of an empty batch;
# at fixed cycles the emulated time follows the wall clock. Rounds alternate
# the batches; min, median and max a command, in microseconds.
#   copy:   DCOPY.COM LISTING.IN OUT.LST BYTES
#   run:    ZODADUDI /P- FOO.PAS    (compile run with the pass and QMAC)
#   nopass: ZODADUDI /P- /Q- FOO.PAS (the same without the pass)
#   qmac:   ZCMD /C QMAC.COM ...     (what the run's QMAC step costs)
# The pass is run less nopass less qmac, medians. Goal: at most 1.6 times
# the copy.
# Usage: bench/dos-speed.sh [build dir] [rounds] [reps]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
rounds=${2:-7}
reps=${3:-10}
command -v dosbox >/dev/null || { echo "needs dosbox" >&2; exit 1; }
c=$(mktemp -d /tmp/zodadudi-dosspeedXXXXXX)
trap 'rm -rf "$c"' EXIT
mkdir "$c/BIN" "$c/RUN"
cp "$build/ZODADUDI.COM" "$build/ZCMD.COM" "$c/"
cp "$build/TPC.COM" "$build/QMAC.COM" "$build/DCOPY.COM" "$c/BIN/"
awk 'BEGIN {
  for (i = 1; i <= 2000; i++) {
    u = int(i / 5) + 1
    if (i % 100 == 0) printf "FOO.PAS(%d,%d) Error: Identifier not found \"something\"\r\n", i, i % 80 + 1
    else if (i % 5 == 1) printf "Compiling UNIT%04d.PAS\r\n", u
    else if (i % 5 == 2) printf "UNIT%04d.PAS(%d,%d) Hint: Local variable \"I\" does not seem to be initialized\r\n", u, i, i % 40 + 1
    else if (i % 5 == 3) printf "UNIT%04d.PAS(%d,%d) Note: Local variable \"COUNT\" not used\r\n", u, i + 7, 3
    else if (i % 5 == 4) printf "Assembling unit%04d\r\n", u
    else printf "%d lines compiled, 0.1 sec\r\n", i * 13
  } }' > "$c/RUN/LISTING.IN"
printf 'program foo;\r\n' > "$c/RUN/FOO.PAS"
# The pass buffers DOSBox leaves room for (nothing lies behind the program).
top_of=$(awk '/__stack_top = /{print $1; exit}' "$build/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map")
most=$(awk -F= '/^ZODADUDI_PASS_BUFFER:/{print $2}' "$build/CMakeCache.txt")
half=$(( (0x0FFF - ($top_of + 15) / 16) * 16 / 2 ))
fill=$(( half >= most ? most : half / 512 * 512 ))
echo "listing: 2000 lines, $(stat -c %s "$c/RUN/LISTING.IN") bytes; ZODADUDI.COM $(stat -c %s "$c/ZODADUDI.COM") bytes; pass buffers $fill bytes each"

batch() {  # NAME COMMAND: a DOSBox config that runs COMMAND reps times
  local name=$1 cmd=$2 body=""
  for _ in $(seq "$reps"); do body+="$cmd"$'\n'; done
  [ -z "$cmd" ] && body=""
  printf '[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=fixed 20000\n[autoexec]\nmount c %s\nc:\nSET COMSPEC=C:\\ZCMD.COM\nSET PATH=C:\\BIN;Z:\\\nCD \\RUN\n%sexit\n' \
    "$c" "$body" > "$c/$name.conf"
}
names=(empty copy512 copy run nopass qmac)
batch empty ""
batch copy512 "C:\\BIN\\DCOPY.COM LISTING.IN OUT.LST 512"
batch copy "C:\\BIN\\DCOPY.COM LISTING.IN OUT.LST $fill"
batch run "C:\\ZODADUDI.COM /P- FOO.PAS > NUL"
batch nopass "C:\\ZODADUDI.COM /P- /Q- FOO.PAS > NUL"
batch qmac "C:\\ZCMD.COM QMAC.COM .\\ERRORS.MAC \$TEV\$.TMP B N > NUL"

one() {
  local t0 t1
  t0=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$c/$1.conf" -exit >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
declare -A times
for _ in $(seq "$rounds"); do
  for b in "${names[@]}"; do times[$b]+="$(one "$b") "; done
done
# Once more, to see that the run found the errors and the copy is whole.
reps=1 batch check "C:\\ZODADUDI.COM /P- FOO.PAS > OUT.TXT"
one check >/dev/null
grep -q "Macro file created" "$c/RUN/OUT.TXT" || { echo "the run found no errors" >&2; exit 1; }
[ "$(grep -c $'\r$' "$c/RUN/ERRORS.LST")" = 2000 ] || { echo "the copy is not whole" >&2; exit 1; }
python3 - "$reps" "${times[empty]}" "${times[copy512]}" "${times[copy]}" "${times[run]}" \
  "${times[nopass]}" "${times[qmac]}" <<'PY'
import statistics, sys
reps = int(sys.argv[1])
runs = [list(map(int, a.split())) for a in sys.argv[2:]]
empty = statistics.median(runs[0])
per = [[(t - empty) / reps for t in r] for r in runs[1:]]
names = ["copy, 512-byte buffer", "copy, the pass's buffer", "run", "nopass", "qmac"]
for n, v in zip(names, per):
    print(f"{n:26s} min {min(v):9.0f}  median {statistics.median(v):9.0f}  max {max(v):9.0f} us a command")
m = [statistics.median(v) for v in per]
passed = m[2] - m[3] - m[4]
print(f"the pass (run - nopass - qmac): {passed:.0f} us: {passed / m[1]:.2f} times the copy with the pass's buffer, "
      f"{passed / m[0]:.2f} times the 512-byte copy; with QMAC: {(m[2] - m[3]) / m[1]:.2f} and {(m[2] - m[3]) / m[0]:.2f}")
PY
