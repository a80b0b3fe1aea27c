#!/bin/bash
# The manual pages render through groff and man without a single warning
# (every kind: -ww), have a whatis line and the usual sections, and describe
# every switch and command line that the programs' own usage texts name.
# Usage: man_lint.sh MANDIR ZODADUDI ZODADUDI-INSTALL
set -euo pipefail
mandir=$1 zodadudi=$2 installer=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The text of one section of a rendered page, its lines with blanks collapsed.
section() {
  awk -v want="$2" '/^[A-Z]/ { on = ($0 == want); next } on' <<<"$1" | tr -s ' '
}

for page in zodadudi.1 zodadudi-install.1; do
  file=$mandir/$page
  [ -s "$file" ] || { fail "$file missing"; continue; }
  warnings=$(groff -man -ww -z -Tutf8 "$file" 2>&1)
  [ -z "$warnings" ] || fail "groff -ww on $page:"$'\n'"$warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l on $page:"$'\n'"$warnings"
  lexgrog "$file" >/dev/null || fail "$page: no whatis line that lexgrog reads"
  text=$(groff -man -Tutf8 -P-cbou "$file" 2>/dev/null)
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -qx "$heading" <<<"$text" || fail "$page: no section $heading"
  done
done
[ "$failed" = 0 ] || exit 1

# Every switch of the usage screen has an entry in OPTIONS.
text=$(groff -man -Tutf8 -P-cbou "$mandir/zodadudi.1")
options=$(section "$text" OPTIONS)
usage=$("$zodadudi" </dev/null)
switches=$(grep -o '^/[^ ]' <<<"$usage" | sort -u)
[ -n "$switches" ] || fail "no switch found on the usage screen"
for s in $switches; do
  [ "$s" = "/#" ] && s=/1
  grep -q "^ $s" <<<"$options" || fail "zodadudi.1: switch $s of the usage screen missing in OPTIONS"
done

# Every usage line of zodadudi-install is in SYNOPSIS.
text=$(groff -man -Tutf8 -P-cbou "$mandir/zodadudi-install.1")
synopsis=$(section "$text" SYNOPSIS)
status=0
usage=$("$installer" 2>&1) || status=$?
[ "$status" = 2 ] || fail "zodadudi-install without arguments: exit code $status, not 2"
while read -r line; do
  line=$(sed 's/^usage: *//' <<<"$line" | tr -s ' ')
  [ -n "$line" ] || continue
  grep -qxF " $line" <<<"$synopsis" || fail "zodadudi-install.1: usage line '$line' missing in SYNOPSIS"
done <<<"$usage"
[ "$failed" = 0 ] || exit 1
echo "manual pages: no warnings, all sections, every switch and usage line"
