#!/bin/bash
# The bash completion under plain bash: the file is sourced, COMP_WORDS and
# COMP_CWORD set as bash sets them, the function called, and COMPREPLY (in
# sorted order, as bash shows it) and the completion options compared, in a
# folder with files of several extensions. The program asked for the table
# is ZODADUDI with a table of the test's own, on PATH as zodadudi.
# Usage: completion_test.sh COMPLETION-FILE ZODADUDI ZODADUDI-INSTALL
set -eo pipefail
completion=$(realpath "$1") program=$(realpath "$2") installer=$(realpath "$3")
work=$(mktemp -d /tmp/zodadudi-completionXXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The table: one-letter to four-letter extensions in either case, a row with
# a unique string (a second line on the screen), a special row.
mkdir -p "$work/bin" "$work/other" "$work/config" "$work/dir/sub"
cat >"$work/table.toml" <<'EOF'
[[extensions]]
extension = "c"
command = "cc $F"
[[extensions]]
extension = "PAS"
command = "fpc $F"
[[extensions]]
extension = "f90"
command = "gfortran $F"
[[extensions]]
extension = "java"
command = "javac $F"
[[extensions]]
extension = "mod"
command = "m2comp $F >$O"
unique = "File: $F"
lead_in = ", Line "
[[extensions]]
extension = "/1"
command = "make $1"
EOF
"$installer" apply "$program" "$work/table.toml" --output "$work/bin/zodadudi" >/dev/null
# Stand-ins: one that shows a table but refuses (as with a bad settings
# file), one that shows no table, one with more text around the table.
printf 'ZODADUDI Defaults:\n\nExtension   Command Line\n---------   ----\n     c      cc $F\n' >"$work/screen"
stand_in() { printf '#!/bin/sh\n%s\n' "$2" >"$work/other/$1"; chmod +x "$work/other/$1"; }
stand_in refusing "cat '$work/screen'; exit 129"
stand_in silent "echo zodadudi 0.0"
stand_in wordy "printf '\\n   pas      no row\\n\\n'; cat '$work/screen'; printf '\\n   txt      no row\\n'"

cd "$work/dir"
for f in hello.c Main.PAS data.tar.C orbit.f90 Prog.Java x.mod .hidden.c .c -odd.c "two words.c" \
         notes.txt README .profile x.Unique sub/x.c sub/y.txt; do
  : >"$f"
done

export PATH=$work/bin:$work/other:$PATH HOME=$work XDG_CONFIG_HOME=$work/config
unset ZODADUDI_SETTINGS
# Run as in a user's shell: no errexit.
set +e
# shellcheck source=/dev/null
source "$completion"
[ "$(complete -p zodadudi)" = "complete -F _zodadudi zodadudi" ] ||
  fail "registered as: $(complete -p zodadudi 2>&1)"

# Records the options that the function sets, outside a completion.
compopt() { options+=" $*"; }

# The entries of the root folder that begin with PREFIX and would be offered
# as FILE: folders, and files of the table's extensions. With PLAIN, as
# offered beside switches: folders end in "/".
rooted() {
  local e ext
  for e in "$1"*; do
    [ -e "$e" ] || [ -L "$e" ] || continue
    ext=${e##*/}; ext=${ext#.}
    if [ -d "$e" ]; then
      echo "$e${2:+/}"
    elif [[ $ext == *.* ]] && [[ " c pas f90 java mod " == *" ${ext##*.} "* ]]; then
      echo "$e"
    fi
  done
}

# check NAME OPTIONS WANT WORD...: completes the last WORD of the command
# line WORD...; WANT holds the completions, one a line, OPTIONS the
# options set ("" for none).
check() {
  local name=$1 want_options=$2 want=$3 got
  shift 3
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=(stale)
  options=
  _zodadudi
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  want=$(printf '%s' "$want" | LC_ALL=C sort)
  [ "$got" = "$want" ] || fail "$name: completions differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") || true)"
  [ "$options" = "$want_options" ] || fail "$name: options '$options', not '$want_options'"
}

sources=$'.hidden.c\n-odd.c\nMain.PAS\ndata.tar.C\nhello.c\norbit.f90\nProg.Java\nsub\ntwo words.c\nx.mod'
everything=$sources$'\n.c\nnotes.txt\nREADME\n.profile\nx.Unique'
fo=" -o filenames"

check "FILE: the table's extensions in any case, and folders" "$fo" "$sources" zodadudi ""
check "FILE begun" "$fo" hello.c zodadudi h
check "FILE in a folder" "$fo" sub/x.c zodadudi sub/
check "FILE after switches" "$fo" "$sources" zodadudi /Q- -w+ /Ox.lst /I7 ""
check "FILE with /S" "$fo" "$sources" zodadudi /S ""
check "an absolute FILE" "$fo" "$work/dir/hello.c" zodadudi /Q- "$work/dir/h"
check "a special row takes any file" "$fo" "$everything" zodadudi /1 ""
check "a special row with -" "$fo" "$everything" zodadudi -G- -2 ""
check "options after FILE: any file" "$fo" "$everything" zodadudi hello.c -Wall ""
check "options after an absolute FILE" "$fo" notes.txt zodadudi "$work/dir/hello.c" n
check "options after a FILE that begins with -" "$fo" sub zodadudi -- -odd.c s
check "-- ends the switches" "$fo" -odd.c zodadudi -- -
check "the word after -- is FILE, whatever it is" "$fo" "$sources" zodadudi -- ""
check "a word with - is a switch before --" "" \
  $'-S\n-G+\n-G-\n-Q+\n-Q-\n-B+\n-B-\n-W+\n-W-\n-P+\n-P-\n-I\n-O\n-M\n-1\n-2\n-3\n-4\n-5\n-6\n-7\n-8\n-9\n--help\n--version\n--' \
  zodadudi -
check "the long words" "" $'--help\n--version\n--' zodadudi --
check "--v" "" --version zodadudi /S --v
check "a switch in the case typed" "" $'-w+\n-w-' zodadudi -w
check "switches with /" "" "$(printf '%s\n' /G+ /G- ; rooted /G plain)" zodadudi /G
check "lower case, and root entries" "" "$(printf '%s\n' /b+ /b- ; rooted /b plain)" zodadudi /b
check "a special row switch" "" "$(printf '%s\n' /7 ; rooted /7 plain)" zodadudi /7
check "a root folder, no switch" "$fo" "$(rooted /tm)" zodadudi /tm
check "a value follows /O: no blank" " -o nospace" /O zodadudi /O
check "a value follows -I: no blank" " -o nospace" -I zodadudi -I
check "a file behind /O" "" /Ohello.c zodadudi /Q- /Ohe
check "a file behind /O, quoted" "" '/Otwo\ words.c' zodadudi /Otw
check "a folder behind -M: no blank" " -o nospace" -Msub/ zodadudi -Msu
check "a file in a folder behind /M" "" $'/Msub/x.c\n/Msub/y.txt' zodadudi /Msub/

# When the program cannot tell its table: any file.
check "the program refuses" "$fo" "$everything" refusing ""
check "the program shows no table" "$fo" "$everything" silent ""
check "the rows: from the head to the empty line" "$fo" $'.hidden.c\n-odd.c\ndata.tar.C\nhello.c\nsub\ntwo words.c' wordy ""
check "no such program" "$fo" "$everything" "$work/none/zodadudi" ""
# A table without a row of its own for FILE's extensions: any file.
printf 'extensions = []\n' >"$work/empty.toml"
"$installer" apply "$program" "$work/empty.toml" --output "$work/other/emptytable" >/dev/null
check "an empty table" "$fo" "$everything" emptytable ""
# The program named by a path, ~ for the home folder.
cp "$work/bin/zodadudi" "$work/zoda"
check "the program by ~/" "$fo" hello.c "~/zoda" h

[ "$failed" = 0 ] || exit 1
echo "bash completion: every case as expected"
