#!/bin/bash
# Prints the size of ZODADUDI.COM and the memory it keeps while a child runs:
# the memory block it shrinks itself to (from the link map), and what a
# stand-in compiler finds free in DOSBox when started directly and when
# started through ZODADUDI (and ZCMD.COM, the COMSPEC adapter for DOSBox).
# Usage: bench/dos-memory.sh [build dir]
set -euo pipefail
build=$(realpath "${1:-build}")
com="$build/ZODADUDI.COM"
[ -f "$com" ] || { echo "build first: $com" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "needs dosbox" >&2; exit 1; }

size=$(stat -c %s "$com")
stack_top=$(awk '/__stack_top = /{print $1; exit}' "$build/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map")
block=$(( (stack_top + 15) / 16 * 16 ))
zcmd_top=$(awk '/__stack_top = /{print $1; exit}' "$build/dos-obj/ZCMD.COM/ZCMD.COM.map")
zcmd_block=$(( (zcmd_top + 15) / 16 * 16 ))

c=$(mktemp -d /tmp/zodadudi-dosbenchXXXXXX)
trap 'rm -rf "$c"' EXIT
mkdir -p "$c/BIN" "$c/A" "$c/B"
cp "$com" "$build/ZCMD.COM" "$c/"
cp "$build/TPC.COM" "$build/QMAC.COM" "$c/BIN/"
printf 'program foo;\r\n' > "$c/B/FOO.PAS"
cat > "$c/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=max
[autoexec]
mount c $c
c:
SET COMSPEC=C:\\ZCMD.COM
SET PATH=C:\\BIN;Z:\\
CD \\A
C:\\BIN\\TPC.COM > NUL
CD \\B
C:\\ZODADUDI.COM /Q- FOO.PAS > NUL
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 dosbox -conf "$c/dosbox.conf" -exit >/dev/null 2>&1
direct=$(cat "$c/A/MEM.TXT")
through=$(cat "$c/B/MEM.TXT")

echo "ZODADUDI.COM size:                       $size bytes ($(( (size + 1023) / 1024 )) KB)"
echo "memory block kept while a child runs:    $block bytes ($(( (block + 1023) / 1024 )) KB: PSP, image, globals, 4 KB stack)"
echo "ZCMD.COM block (DOSBox adapter):         $zcmd_block bytes"
echo "free memory, compiler started directly:  $direct KB"
echo "free memory, compiler under ZODADUDI:    $through KB"
echo "difference (ZODADUDI, ZCMD, the second shell and their environments): $(( direct - through )) KB"
