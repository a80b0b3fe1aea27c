#!/bin/bash
# Makes ZODADUDI.ZIP, the DOS package, from a build folder:
#   make-dist.sh SOURCE_DIR BUILD_DIR
# Text files get CR LF line ends; SETTINGS.TXT is what ZODAINST SHOW prints
# for the shipped ZODADUDI.COM.
set -euo pipefail
src=$1
build=$2
out=$build/dos-dist
rm -rf "$out" "$build/ZODADUDI.ZIP"
mkdir -p "$out/APPINFO"
for com in ZODADUDI.COM ZODAINST.COM ZCMD.COM; do cp "$build/$com" "$out/$com"; done
(cd "$out" && "$build/zodadudi-install" show ZODADUDI.COM --dos >SETTINGS.TXT)
crlf() { sed 's/$/\r/' "$1"; }
crlf "$src/dos/dist/ZODADUDI.TXT" >"$out/ZODADUDI.TXT"
crlf "$src/dos/dist/ZODADUDI.LSM" | sed "s/@DATE@/$(date -u +%Y-%m-%d)/" >"$out/APPINFO/ZODADUDI.LSM"
if awk 'length > 81 { bad = 1 } END { exit !bad }' "$out/ZODADUDI.TXT"; then
  echo "ZODADUDI.TXT has lines over 80 columns" >&2
  exit 1
fi
(cd "$out" && zip -q -X "$build/ZODADUDI.ZIP" ZODADUDI.COM ZODAINST.COM ZCMD.COM SETTINGS.TXT \
  ZODADUDI.TXT APPINFO/ZODADUDI.LSM)
