#!/bin/bash
# The error list of presets/posix.toml read by the real clients: real gcc,
# g++, fpc and make runs through the preset, then Vim's quickfix and Emacs's
# compilation-mode over errors.err, and the VS Code problem matcher of the
# guide (docs/guide.md) under node. Every entry must have the file, line, column and message
# that the compiler wrote, in whichever file; lines that are no error give no
# entry.
# Usage: editors_test.sh SOURCE-DIR PROGRAM-WITH-THE-PRESET
set -u
src=$1 program=$2
work=$(mktemp -d /tmp/zodadudi-editorsXXXXXX)
# No settings file of the user's is read.
export XDG_CONFIG_HOME=$work
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
for tool in vim emacs node gcc g++ fpc make; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed"; exit 1; }
done

# file|line|col|message start, as Vim's quickfix takes errors.err.
vim_entries() {
  vim -u NONE -N -es -q errors.err \
    -c 'redir! > vim.txt' \
    -c 'for e in getqflist() | if e.valid | echo fnamemodify(bufname(e.bufnr), ":p")."|".e.lnum."|".e.col."|".trim(e.text) | endif | endfor' \
    -c 'redir END' -c 'qa!' </dev/null >/dev/null 2>&1
  sed '/^$/d' vim.txt | awk 1
}

# file|line|col of every place M-g n (next-error) visits, from the first, in
# errors.err as Emacs opens it: no M-x, the mode from the list itself.
emacs_entries() {
  emacs -Q --batch --eval '
(progn
  (find-file "errors.err")
  (unless (eq major-mode (quote compilation-mode)) (princ "not in compilation-mode\n"))
  (let ((list (current-buffer)))
    (add-hook (quote next-error-hook)
              (lambda ()
                (let ((msg (with-current-buffer list
                             (get-text-property compilation-current-error (quote compilation-message)))))
                  (princ (format "%s|%s|%s\n" (buffer-file-name) (line-number-at-pos)
                                 (compilation--loc->col (compilation--message->loc msg)))))))
    (condition-case nil
        (while t (with-current-buffer list (next-error)))
      (error nil))))' 2>/dev/null
}

# The entries that the compiler's own lines call for, "file|line|col|message".
gnu_wanted() {  # FILE-AS-WRITTEN FULL-PATH < compiler output
  local written=$1 full=$2
  LC_ALL=C awk -v w="$written" -v f="$full" '
    index($0, w ":") == 1 {
      rest = substr($0, length(w) + 2)
      if (match(rest, /^[0-9]+:[0-9]+: /)) {
        split(substr(rest, 1, RLENGTH - 2), n, ":")
        print f "|" n[1] "|" n[2] "|" substr(rest, RLENGTH + 1)
      }
    }'
}
fpc_wanted() {  # FILE-AS-WRITTEN FULL-PATH < fpc output
  local written=$1 full=$2
  LC_ALL=C awk -v w="$written" -v f="$full" '
    index($0, w "(") == 1 {
      rest = substr($0, length(w) + 2)
      if (match(rest, /^[0-9]+,[0-9]+\) /)) {
        split(substr(rest, 1, RLENGTH - 2), n, ",")
        print f "|" n[1] "|" n[2] "|" substr(rest, RLENGTH + 1)
      }
    }'
}

check() {  # NAME WANTED-FILE
  local name=$1 wanted=$2
  [ -s "$wanted" ] || { fail "$name: the compiler reported no error line"; return; }
  vim_entries >vim.got
  cmp -s "$wanted" vim.got || fail "$name: Vim's entries differ:"$'\n'"$(diff "$wanted" vim.got)"
  # next-error steps over a second message at the same place (gcc's notes).
  cut -d'|' -f1-3 "$wanted" | uniq >emacs.want
  emacs_entries >emacs.got
  cmp -s emacs.want emacs.got || fail "$name: Emacs's next-error steps differ:"$'\n'"$(diff emacs.want emacs.got)"
  node "$src/tests/editors/problem_matcher.js" "$src/docs/guide.md" errors.err >node.got ||
    fail "$name: the guide's problem matcher did not run"
  cmp -s "$wanted" node.got || fail "$name: the problem matcher's matches differ:"$'\n'"$(diff "$wanted" node.got)"
  echo "$name: $(wc -l <"$wanted") entries in Vim, Emacs and the problem matcher"
}

cd "$work"
cp "$src/examples/hello.c" "$src/examples/hello.pas" "$src/tests/editors/"*.c \
   "$src/tests/editors/"*.cpp .

for f in hello.c errors.c read_v2.c arrays.cpp; do
  compiler=gcc; [ "${f##*.}" = cpp ] && compiler=g++
  "$program" "$f" </dev/null >run.out; rc=$?
  [ $rc = 1 ] || fail "$f: exit code $rc"
  "$compiler" -fsyntax-only "$work/$f" 2>raw.txt
  gnu_wanted "$work/$f" "$work/$f" <raw.txt >wanted.txt
  check "$f ($compiler)" wanted.txt
done
# 15 distinct error lines give entries on 15 lines (notes add their own).
"$program" errors.c </dev/null >/dev/null
lines=$(sed 1d errors.err | cut -d: -f2 | sort -un | wc -l)
[ "$lines" = 15 ] || fail "errors.c: entries on $lines distinct lines, not 15"

"$program" hello.pas </dev/null >run.out; rc=$?
[ $rc = 1 ] || fail "hello.pas: exit code $rc"
fpc -vew "$work/hello.pas" >raw.txt
fpc_wanted hello.pas "$work/hello.pas" <raw.txt >wanted.txt
check "hello.pas (fpc)" wanted.txt

# make echoes its command line; only the compiler's lines are entries.
mkdir mk && cd mk
printf 'int main(void) {\n  return x;\n}\n' >lab3.c
printf 'lab3: lab3.c\n\tgcc lab3.c -o lab3 -std=c99\n' >Makefile
"$program" /1 lab3.c </dev/null >run.out; rc=$?
[ $rc = 1 ] || fail "make: exit code $rc"
gcc -fsyntax-only lab3.c -std=c99 2>raw.txt
gnu_wanted lab3.c "$PWD/lab3.c" <raw.txt >wanted.txt
check "lab3.c (make)" wanted.txt
grep -q 'std=c99' errors.err && fail "make: its echoed command line became an entry"

# Errors in other files: a header that m.c includes, and the file of a
# folder that make -C entered; each entry names its own file.
cd "$work" && mkdir hdr && cd hdr
printf 'struct s { int a; };\nint bad = ;\n' >defs.h
printf '#include "defs.h"\nint main(void) { return 0; }\n' >m.c
"$program" m.c </dev/null >run.out; rc=$?
[ $rc = 1 ] || fail "header: exit code $rc"
gcc -fsyntax-only "$PWD/m.c" 2>raw.txt
gnu_wanted "$PWD/defs.h" "$PWD/defs.h" <raw.txt >wanted.txt
check "defs.h through m.c (gcc)" wanted.txt
cd "$work" && mkdir -p top/sub && cd top
printf 'int f(void) {\n  return missing;\n}\n' >sub/x.c
printf 'int fine(void) { return 0; }\n' >x.c
printf 'all:\n\t$(MAKE) -C sub\n' >Makefile
printf 'x.o: x.c\n\tgcc -c x.c\n' >sub/Makefile
"$program" /1 x.c </dev/null >run.out; rc=$?
[ $rc = 1 ] || fail "make -C sub: exit code $rc"
(cd sub && gcc -c x.c -o /dev/null 2>../raw.txt)
gnu_wanted x.c "$PWD/sub/x.c" <raw.txt >wanted.txt
check "sub/x.c (make -C sub)" wanted.txt

exit $status
