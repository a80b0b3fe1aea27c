#!/bin/bash
# Prints the size of ZODADUDI.COM and the memory it keeps while a child runs,
# with swapping (extension bit 4) off and on: the memory block it keeps (from
# the link map), and the largest block that a stand-in compiler can allocate
# in DOSBox when started through ZCMD.COM (the COMSPEC adapter for DOSBox)
# directly and through ZODADUDI. What ZODADUDI keeps is the difference: its
# block, its environment and their two memory control blocks.
# Usage: bench/dos-memory.sh [build dir]
set -euo pipefail
build=$(realpath "${1:-build}")
com="$build/ZODADUDI.COM"
[ -f "$com" ] || { echo "build first: $com" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "needs dosbox" >&2; exit 1; }

size=$(stat -c %s "$com")
map="$build/dos-obj/ZODADUDI.COM/ZODADUDI.COM.map"
symbol() { printf '%d' "$(awk -v s="$1" '$2 == s && $3 == "=" {print $1; exit}' "$map")"; }
block=$(( ($(symbol __stack_top) + 15) / 16 * 16 ))
resident=$(symbol __resident_end)

c=$(mktemp -d /tmp/zodadudi-dosbenchXXXXXX)
trap 'rm -rf "$c"' EXIT
mkdir -p "$c/BIN" "$c/A" "$c/B" "$c/S"
cp "$com" "$build/ZCMD.COM" "$c/"
printf 'swap = true\n' > "$c/swap.toml"
"$build/zodadudi-install" apply "$com" "$c/swap.toml" --output "$c/ZS.COM" >/dev/null
cp "$build/TPC.COM" "$build/QMAC.COM" "$c/BIN/"
for d in B S; do printf 'program foo;\r\n' > "$c/$d/FOO.PAS"; done
cat > "$c/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
cycles=max
[dos]
xms=false
[autoexec]
mount c $c
c:
SET COMSPEC=C:\\ZCMD.COM
SET PATH=C:\\BIN;Z:\\
CD \\A
C:\\ZCMD.COM /C C:\\BIN\\TPC.COM > NUL
CD \\B
C:\\ZODADUDI.COM /Q- FOO.PAS > NUL
CD \\S
C:\\ZS.COM /Q- FOO.PAS > NUL
exit
CONF
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 dosbox -conf "$c/dosbox.conf" -exit >/dev/null 2>&1
free() { echo $(( $(cat "$c/$1/PARAS.TXT") * 16 )); }
direct=$(free A)
off=$(free B)
on=$(free S)

echo "ZODADUDI.COM size:                        $size bytes"
echo "block kept, swapping off:                 $block bytes (PSP, image, globals, 4 KB stack)"
echo "block kept, swapping on:                  $resident bytes (PSP and the resident part)"
echo "largest free block, compiler through ZCMD directly:  $direct bytes"
echo "largest free block, through ZODADUDI, swapping off:  $off bytes: ZODADUDI keeps $(( direct - off )) bytes"
echo "largest free block, through ZODADUDI, swapping on:   $on bytes: ZODADUDI keeps $(( direct - on )) bytes"
