#!/bin/bash
# The manual page and the DOS manual name every placeholder that the program
# fills in, and the DOS manual names the working files of the shipped
# settings. The placeholders are found by running the program: a jump macro
# that shows each character's expansion, for an error line with a column.
# Usage: manuals_test.sh MANPAGE DOS-MANUAL ZODADUDI ZODADUDI-INSTALL
set -euo pipefail
manpage=$1 dosmanual=$2 program=$3 installer=$4
work=$(mktemp -d /tmp/zodadudi-manualsXXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

codes=({A..Z} {0..9} '$')
template=
# Each as <C=value>; the label $ is written $$.
for c in "${codes[@]}"; do template+="<${c/\$/\$\$}=\$$c>"; done
cat >"$work/table.toml" <<EOF
temp_file = "./m.tmp"
error_listing = "./e.lst"
macro_file = "./e.mac"
qmac_command = "cp \$T macros.txt"
[flags]
Q = true
P = false
B = false
W = false
[macros.jump_to_error]
line1 = "$template"
line2 = ""
[[extensions]]
extension = "pas"
command = "echo 'foo.pas(12,5) Error: unknown' >\$O"
EOF
"$installer" apply "$program" "$work/table.toml" --output "$work/zodadudi" >/dev/null
mkdir "$work/src"
: >"$work/src/foo.pas"
(cd "$work/src" && "$work/zodadudi" foo.pas 1 2 3 4 5 6 7 8 9 </dev/null >"$work/out" 2>&1) || true
[ -s "$work/src/macros.txt" ] || { echo "FAIL: no macro source: $(cat "$work/out")" >&2; exit 1; }

# The codes that gave a value.
known=()
for c in "${codes[@]}"; do
  value=$(LC_ALL=C grep -o "<$c=[^>]*>" "$work/src/macros.txt" | LC_ALL=C sed "s/^<.=//; s/>\$//" || true)
  [ -n "$value" ] && known+=("$c")
done
# The listing was read: the error's line and column were filled in.
grep -qF "<S=12><T=./m.tmp><U=FOO.PAS>" "$work/src/macros.txt" &&
  grep -qF "<C=5>" "$work/src/macros.txt" || fail "the macro source: $(cat "$work/src/macros.txt")"

# The text of a section of the manual page, and of the DOS manual (a title
# underlined with dashes, up to the next one).
section=$(groff -man -Tutf8 -P-cbou "$manpage" 2>/dev/null |
          awk '/^[A-Z]/ { on = ($0 == "PLACEHOLDERS"); next } on')
dos_section() { awk -v want="$1" 'prev == want && /^---/ { on = 1 } on && /^---/ && prev != want { exit }
                                  { if (on) print prev; prev = $0 }' "$dosmanual"; }
dos_placeholders=$(dos_section Placeholders)
dos_files=$(dos_section "Working files")
[ -n "$section" ] || fail "the manual page has no section PLACEHOLDERS"
[ -n "$dos_placeholders" ] || fail "the DOS manual has no section Placeholders"
[ -n "$dos_files" ] || fail "the DOS manual has no section Working files"

# An entry of a list: a line that begins, after blanks, with the name (or
# with "$U, $L" and so on, for a placeholder among others).
entry() { NAME=$2 awk '{ sub(/^ +/, "") } index($0, ENVIRON["NAME"] " ") == 1 || $0 == ENVIRON["NAME"] { f = 1 }
                       END { exit !f }' <<<"$1"; }
for c in "${known[@]}"; do
  case $c in
    # $1 to $9 as a range: "$1 ... $9", "$1..$9".
    1) pattern='^ +\$1[ .]+\$9( |$)' c='1 ... $9' ;;
    [2-9]) continue ;;
    '$') pattern='^ +\$\$( |$)' ;;
    *) pattern="^ +(\\\$[^ ,]+, )*\\\$$c([ ,.]|\$)" ;;
  esac
  grep -qE "$pattern" <<<"$section" || fail "zodadudi.1: PLACEHOLDERS has no entry for \$$c"
  grep -qE "$pattern" <<<"$dos_placeholders" || fail "ZODADUDI.TXT: Placeholders has no entry for \$$c"
done

# The working files of the shipped settings, the annotated copy beside the
# listing and the backup of the listing.
shown=$("$installer" show "$program")
value() { sed -n "s/^$1 = \"\\([^\"]*\\)\".*/\\1/p" <<<"$shown" | sed 's/\\\\/\\/g'; }
listing=$(value error_listing)
base=${listing%.*}
for name in "$(value temp_file)" "$listing" "$(value macro_file)" "$base.\$\$\$" "$base.\$\$B"; do
  [ -n "$name" ] || fail "a working file name is empty"
  entry "$dos_files" "$name" || fail "ZODADUDI.TXT: Working files has no entry for $name"
done
grep -qw TMP <<<"$dos_files" || fail "ZODADUDI.TXT: Working files does not tell of TMP"

[ "$failed" = 0 ] || exit 1
echo "manuals: every placeholder (${known[*]}) and working file named"
